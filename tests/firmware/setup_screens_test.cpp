#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "device/hooks.h"
#include "device/settings.h"
#include "measure/measurements.h"
#include "menu_test_driver.h"
#include "serial/sentences.h"
#include "support/frame_check.h"
#include "ui/screens.h"

namespace {

using namespace menu_test;

class SetupScreensTest : public MenuScreensTest {};

// --- frames ---

void factory() {}

class SetupFrameTest : public SetupScreensTest, public ::testing::WithParamInterface<ScreenFrame> {};

TEST_P(SetupFrameTest, MatchesReference)
{
    expect_frame(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Display, SetupFrameTest,
    ::testing::Values(
        ScreenFrame{"setup_disp_done", screen_display_setup, 0, 0, factory},
        ScreenFrame{"setup_disp_contrast_row", screen_display_setup, 1, 0, factory},
        ScreenFrame{"setup_disp_backlight_on", screen_display_setup, 2, 0, factory},
        ScreenFrame{"setup_disp_backlight_off", screen_display_setup, 2, 0, [] { settings.backlight_on = 0; }},
        ScreenFrame{"setup_disp_backlight_off_editing", screen_display_setup, 2, 1,
                    [] { settings.backlight_on = 0; }},
        ScreenFrame{"setup_disp_temp_c", screen_display_setup, 3, 0, factory},
        ScreenFrame{"setup_disp_temp_f", screen_display_setup, 3, 0, [] { settings.temp_unit_f = 1; }},
        ScreenFrame{"setup_disp_temp_f_editing", screen_display_setup, 3, 1, [] { settings.temp_unit_f = 1; }}),
    frame_name);

void alt_all_changed()
{
    settings.alt_unit_m = 1;
    settings.qnh_unit_inhg = 1;
    settings.barometer_on = 1;
    settings.serial_protocol = 5;
    settings.serial_resolution = 3;
}

INSTANTIATE_TEST_SUITE_P(
    Altitude, SetupFrameTest,
    ::testing::Values(
        ScreenFrame{"setup_alt_done", screen_altitude_setup, 0, 0, factory},
        ScreenFrame{"setup_alt_done_changed", screen_altitude_setup, 0, 0, alt_all_changed},
        ScreenFrame{"setup_alt_unit_ft", screen_altitude_setup, 1, 0, factory},
        ScreenFrame{"setup_alt_unit_m", screen_altitude_setup, 1, 0, [] { settings.alt_unit_m = 1; }},
        ScreenFrame{"setup_alt_unit_m_editing", screen_altitude_setup, 1, 1, [] { settings.alt_unit_m = 1; }},
        ScreenFrame{"setup_alt_qnh_mb", screen_altitude_setup, 2, 0, factory},
        ScreenFrame{"setup_alt_qnh_inhg", screen_altitude_setup, 2, 0, [] { settings.qnh_unit_inhg = 1; }},
        ScreenFrame{"setup_alt_baro_off", screen_altitude_setup, 3, 0, factory},
        ScreenFrame{"setup_alt_baro_on", screen_altitude_setup, 3, 0, [] { settings.barometer_on = 1; }},
        ScreenFrame{"setup_alt_baro_on_editing", screen_altitude_setup, 3, 1, [] { settings.barometer_on = 1; }},
        ScreenFrame{"setup_alt_protocol0", screen_altitude_setup, 4, 0, factory},
        ScreenFrame{"setup_alt_protocol1", screen_altitude_setup, 4, 0, [] { settings.serial_protocol = 1; }},
        ScreenFrame{"setup_alt_protocol2", screen_altitude_setup, 4, 0, [] { settings.serial_protocol = 2; }},
        ScreenFrame{"setup_alt_protocol3", screen_altitude_setup, 4, 0, [] { settings.serial_protocol = 3; }},
        ScreenFrame{"setup_alt_protocol4", screen_altitude_setup, 4, 0, [] { settings.serial_protocol = 4; }},
        ScreenFrame{"setup_alt_protocol5", screen_altitude_setup, 4, 0, [] { settings.serial_protocol = 5; }},
        ScreenFrame{"setup_alt_protocol2_editing", screen_altitude_setup, 4, 1, [] { settings.serial_protocol = 2; }},
        ScreenFrame{"setup_alt_protocol4_editing", screen_altitude_setup, 4, 1, [] { settings.serial_protocol = 4; }},
        ScreenFrame{"setup_alt_res0", screen_altitude_setup, 5, 0, factory},
        ScreenFrame{"setup_alt_res1", screen_altitude_setup, 5, 0, [] { settings.serial_resolution = 1; }},
        ScreenFrame{"setup_alt_res2", screen_altitude_setup, 5, 0, [] { settings.serial_resolution = 2; }},
        ScreenFrame{"setup_alt_res3", screen_altitude_setup, 5, 0, [] { settings.serial_resolution = 3; }},
        ScreenFrame{"setup_alt_res3_editing", screen_altitude_setup, 5, 1, [] { settings.serial_resolution = 3; }}),
    frame_name);

void vsi_all_changed()
{
    settings.vsi_display_on = 0;
    settings.vsi_unit_ms = 1;
    settings.vsi_cal_percent = 50;
    settings.vsi_filter = 2;
}

INSTANTIATE_TEST_SUITE_P(
    Vsi, SetupFrameTest,
    ::testing::Values(
        ScreenFrame{"setup_vsi_done", screen_vsi_setup, 0, 0, factory},
        ScreenFrame{"setup_vsi_done_changed", screen_vsi_setup, 0, 0, vsi_all_changed},
        ScreenFrame{"setup_vsi_zero_row", screen_vsi_setup, 1, 0, factory},
        ScreenFrame{"setup_vsi_disp_on", screen_vsi_setup, 2, 0, factory},
        ScreenFrame{"setup_vsi_disp_off", screen_vsi_setup, 2, 0, [] { settings.vsi_display_on = 0; }},
        ScreenFrame{"setup_vsi_disp_off_editing", screen_vsi_setup, 2, 1, [] { settings.vsi_display_on = 0; }},
        ScreenFrame{"setup_vsi_unit_ftm", screen_vsi_setup, 3, 0, factory},
        ScreenFrame{"setup_vsi_unit_ms", screen_vsi_setup, 3, 0, [] { settings.vsi_unit_ms = 1; }},
        ScreenFrame{"setup_vsi_cal50", screen_vsi_setup, 4, 0, [] { settings.vsi_cal_percent = 50; }},
        ScreenFrame{"setup_vsi_cal100", screen_vsi_setup, 4, 0, factory},
        ScreenFrame{"setup_vsi_cal150", screen_vsi_setup, 4, 0, [] { settings.vsi_cal_percent = 150; }},
        ScreenFrame{"setup_vsi_cal150_editing", screen_vsi_setup, 4, 1, [] { settings.vsi_cal_percent = 150; }},
        ScreenFrame{"setup_vsi_filt0", screen_vsi_setup, 5, 0, factory},
        ScreenFrame{"setup_vsi_filt1", screen_vsi_setup, 5, 0, [] { settings.vsi_filter = 1; }},
        ScreenFrame{"setup_vsi_filt2", screen_vsi_setup, 5, 0, [] { settings.vsi_filter = 2; }},
        ScreenFrame{"setup_vsi_filt2_editing", screen_vsi_setup, 5, 1, [] { settings.vsi_filter = 2; }}),
    frame_name);

INSTANTIATE_TEST_SUITE_P(
    Others, SetupFrameTest,
    ::testing::Values(ScreenFrame{"setup_contrast0", screen_contrast, 0, 0, [] { settings.contrast = 0; }},
                      ScreenFrame{"setup_contrast37", screen_contrast, 0, 0, factory},
                      ScreenFrame{"setup_contrast57", screen_contrast, 0, 0, [] { settings.contrast = 57; }},
                      ScreenFrame{"setup_zero_vsi", screen_zero_vsi, 1, 0, factory},
                      ScreenFrame{"setup_message", screen_message, 1, 0, factory}),
    frame_name);

// A value outside its table must draw no text from beyond the table; the row keeps its label.
TEST_F(SetupScreensTest, ValuesOutsideTheirTablesDrawNoValue)
{
    settings.serial_protocol = SERIAL_PROTOCOL_COUNT;
    settings.serial_resolution = 255;
    enter(screen_altitude_setup, 0);
    draw();
    EXPECT_GT(lit_pixels(0, 40, 31, 55), 0);      // "SP: " and "SP RES: " labels
    EXPECT_EQ(lit_pixels(32, 40, 113, 47), 0);    // no protocol name after "SP: "
    EXPECT_EQ(lit_pixels(64, 48, 113, 55), 0);    // no resolution after "SP RES: "

    settings.vsi_filter = 3;
    enter(screen_vsi_setup, 0);
    draw();
    EXPECT_EQ(lit_pixels(80, 48, 113, 55), 0);    // no filter name after "VSI FILT: "
}

// --- cursor ---

struct CursorCase {
    ScreenHandler screen;
    uint8_t start;
    Keys keys;
    uint8_t expected;
};

class SetupCursorTest : public SetupScreensTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(SetupCursorTest, StopsAtTheFirstAndLastRow)
{
    const CursorCase& c = GetParam();
    enter(c.screen, c.start);
    press(c.keys);
    EXPECT_EQ(menu_cursor, c.expected) << screen_name(c.screen) << " from " << int(c.start) << ": "
                                       << key_names(c.keys);
    EXPECT_EQ(current_screen, c.screen);
    EXPECT_EQ(menu_editing, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SetupCursorTest,
    ::testing::Values(
        CursorCase{screen_display_setup, 0, {CCW}, 0}, CursorCase{screen_display_setup, 0, {F1}, 0},
        CursorCase{screen_display_setup, 0, {CW, F2, CW, F2, CW}, 3}, CursorCase{screen_display_setup, 3, {CW}, 3},
        CursorCase{screen_display_setup, 3, {F2}, 3}, CursorCase{screen_display_setup, 3, {CCW, F1}, 1},
        CursorCase{screen_altitude_setup, 0, {CCW}, 0}, CursorCase{screen_altitude_setup, 0, {F1}, 0},
        CursorCase{screen_altitude_setup, 0, {CW, CW, CW, CW, CW, CW, CW}, 5},
        CursorCase{screen_altitude_setup, 5, {CW}, 5}, CursorCase{screen_altitude_setup, 5, {F2}, 5},
        CursorCase{screen_altitude_setup, 5, {F1, CCW, F1, CCW, F1, CCW}, 0},
        CursorCase{screen_vsi_setup, 0, {F1}, 0}, CursorCase{screen_vsi_setup, 0, {F2, F2, F2, F2, F2, F2}, 5},
        CursorCase{screen_vsi_setup, 5, {CW}, 5}, CursorCase{screen_vsi_setup, 2, {CCW}, 1}),
    [](const ::testing::TestParamInfo<CursorCase>& info) {
        const CursorCase& c = info.param;
        return screen_test_name(c.screen) + "From" + std::to_string(c.start) + keys_name(c.keys) + "To" +
               std::to_string(c.expected);
    });

// --- editing ---

// The formats' wrap follows their table: the last one steps on to the first.
constexpr uint8_t LAST_FORMAT = SERIAL_PROTOCOL_COUNT - 1;
constexpr uint8_t NO_FORMAT = SERIAL_PROTOCOL_COUNT + 3;

struct EditCase {
    ScreenHandler screen;
    uint8_t row;
    uint8_t Settings::*field;
    uint8_t start;
    Keys keys;
    uint8_t expected;
};

// The setting is a member pointer without a name: its screen and row say which one it is.
std::string edit_case_name(const ::testing::TestParamInfo<EditCase>& info)
{
    const EditCase& c = info.param;
    return screen_test_name(c.screen) + "Row" + std::to_string(c.row) + "From" + std::to_string(c.start) +
           keys_name(c.keys) + "To" + std::to_string(c.expected);
}

class SetupEditTest : public SetupScreensTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(SetupEditTest, StepsTheSelectedValueAndHoldsTheCursor)
{
    const EditCase& c = GetParam();
    settings.*c.field = c.start;
    enter(c.screen, c.row);
    cycle(SEL);
    ASSERT_EQ(menu_editing, 1);
    press(c.keys);
    EXPECT_EQ(settings.*c.field, c.expected) << screen_name(c.screen) << " row " << int(c.row) << " from "
                                             << int(c.start) << ": " << key_names(c.keys);
    EXPECT_EQ(menu_cursor, c.row);
    EXPECT_EQ(menu_editing, 1);
    cycle(SEL);
    EXPECT_EQ(menu_editing, 0);
    EXPECT_EQ(current_screen, c.screen);
}

INSTANTIATE_TEST_SUITE_P(
    Display, SetupEditTest,
    ::testing::Values(EditCase{screen_display_setup, 2, &Settings::backlight_on, 1, {CW}, 0},
                      EditCase{screen_display_setup, 2, &Settings::backlight_on, 0, {F2}, 1},
                      EditCase{screen_display_setup, 2, &Settings::backlight_on, 1, {F1, CCW}, 1},
                      EditCase{screen_display_setup, 3, &Settings::temp_unit_f, 0, {CCW}, 1},
                      EditCase{screen_display_setup, 3, &Settings::temp_unit_f, 1, {F1}, 0}),
    edit_case_name);

INSTANTIATE_TEST_SUITE_P(
    Altitude, SetupEditTest,
    ::testing::Values(EditCase{screen_altitude_setup, 1, &Settings::alt_unit_m, 0, {CW}, 1},
                      EditCase{screen_altitude_setup, 1, &Settings::alt_unit_m, 1, {F2}, 0},
                      EditCase{screen_altitude_setup, 1, &Settings::alt_unit_m, 0, {CW, CCW}, 0},
                      EditCase{screen_altitude_setup, 2, &Settings::qnh_unit_inhg, 0, {F1}, 1},
                      EditCase{screen_altitude_setup, 3, &Settings::barometer_on, 0, {CCW}, 1},
                      EditCase{screen_altitude_setup, 3, &Settings::barometer_on, 1, {F2}, 0},
                      EditCase{screen_altitude_setup, 4, &Settings::serial_protocol, LAST_FORMAT, {CW}, 0},
                      EditCase{screen_altitude_setup, 4, &Settings::serial_protocol, LAST_FORMAT, {F1}, 0},
                      EditCase{screen_altitude_setup, 4, &Settings::serial_protocol, 0, {CCW}, LAST_FORMAT},
                      EditCase{screen_altitude_setup, 4, &Settings::serial_protocol, 0, {F2}, LAST_FORMAT},
                      EditCase{screen_altitude_setup, 4, &Settings::serial_protocol, 2, {CW}, 3},
                      EditCase{screen_altitude_setup, 4, &Settings::serial_protocol, 3, {F2}, 2},
                      EditCase{screen_altitude_setup, 4, &Settings::serial_protocol, 0, Keys(SERIAL_PROTOCOL_COUNT, CW), 0},
                      EditCase{screen_altitude_setup, 4, &Settings::serial_protocol, NO_FORMAT, {CW}, 0},
                      EditCase{screen_altitude_setup, 4, &Settings::serial_protocol, NO_FORMAT, {CCW}, LAST_FORMAT},
                      EditCase{screen_altitude_setup, 5, &Settings::serial_resolution, 3, {CW}, 0},
                      EditCase{screen_altitude_setup, 5, &Settings::serial_resolution, 0, {CCW}, 3},
                      EditCase{screen_altitude_setup, 5, &Settings::serial_resolution, 1, {F1}, 2},
                      EditCase{screen_altitude_setup, 5, &Settings::serial_resolution, 2, {F2}, 1},
                      EditCase{screen_altitude_setup, 5, &Settings::serial_resolution, 200, {CW}, 0}),
    edit_case_name);

INSTANTIATE_TEST_SUITE_P(
    Vsi, SetupEditTest,
    ::testing::Values(EditCase{screen_vsi_setup, 2, &Settings::vsi_display_on, 1, {CW}, 0},
                      EditCase{screen_vsi_setup, 2, &Settings::vsi_display_on, 0, {F1}, 1},
                      EditCase{screen_vsi_setup, 3, &Settings::vsi_unit_ms, 0, {F2}, 1},
                      EditCase{screen_vsi_setup, 3, &Settings::vsi_unit_ms, 1, {CCW}, 0},
                      EditCase{screen_vsi_setup, 4, &Settings::vsi_cal_percent, 150, {CW}, 150},
                      EditCase{screen_vsi_setup, 4, &Settings::vsi_cal_percent, 150, {F1}, 150},
                      EditCase{screen_vsi_setup, 4, &Settings::vsi_cal_percent, 50, {CCW}, 50},
                      EditCase{screen_vsi_setup, 4, &Settings::vsi_cal_percent, 50, {F2}, 50},
                      EditCase{screen_vsi_setup, 4, &Settings::vsi_cal_percent, 100, {CW}, 101},
                      EditCase{screen_vsi_setup, 4, &Settings::vsi_cal_percent, 100, {F2}, 99},
                      EditCase{screen_vsi_setup, 4, &Settings::vsi_cal_percent, 149, {F1, CW, F1}, 150},
                      EditCase{screen_vsi_setup, 4, &Settings::vsi_cal_percent, 51, {CCW, CCW, F2}, 50},
                      EditCase{screen_vsi_setup, 5, &Settings::vsi_filter, 2, {CW}, 0},
                      EditCase{screen_vsi_setup, 5, &Settings::vsi_filter, 0, {CCW}, 2},
                      EditCase{screen_vsi_setup, 5, &Settings::vsi_filter, 1, {F1}, 2},
                      EditCase{screen_vsi_setup, 5, &Settings::vsi_filter, 1, {F2}, 0}),
    edit_case_name);

// --- leaving the setup menus ---

struct LeaveCase {
    ScreenHandler screen;
    uint8_t item;
};

class SetupLeaveTest : public SetupScreensTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(SetupLeaveTest, DoneReturnsToTheOwnMainMenuItemWithoutHooks)
{
    const LeaveCase& c = GetParam();
    enter(c.screen, 2);
    press({F1, CCW, CCW});  // the extra step stops at row 0
    cycle(SEL);
    EXPECT_EQ(current_screen, screen_main_menu);
    EXPECT_EQ(menu_cursor, c.item);
    EXPECT_EQ(menu_editing, 0);
    const HookCalls none{};
    EXPECT_EQ(std::memcmp(&hook_calls, &none, sizeof none), 0);
}

INSTANTIATE_TEST_SUITE_P(Menus, SetupLeaveTest,
                         ::testing::Values(LeaveCase{screen_display_setup, 2}, LeaveCase{screen_altitude_setup, 3},
                                           LeaveCase{screen_vsi_setup, 4}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return screen_test_name(info.param.screen); });

// --- paths through contrast, zero VSI and message ---

struct PathCase {
    const char* what;
    ScreenHandler start;
    Keys keys;
    ScreenHandler expected;
    uint8_t cursor;
    uint32_t commits;
    uint32_t contrast_applied;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.what;
}


class SetupPathTest : public SetupScreensTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(SetupPathTest, EndsOnTheRightScreenAndRowWithTheRightHooks)
{
    const PathCase& c = GetParam();
    enter(c.start, 0);
    press(c.keys);
    EXPECT_EQ(current_screen, c.expected) << c.what << ": ended on " << screen_name(current_screen);
    EXPECT_EQ(menu_cursor, c.cursor) << c.what;
    EXPECT_EQ(menu_editing, 0) << c.what;
    EXPECT_EQ(hook_calls.commit_settings, c.commits) << c.what;
    EXPECT_EQ(hook_calls.apply_contrast, c.contrast_applied) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SetupPathTest,
    ::testing::Values(
        PathCase{"open contrast", screen_display_setup, {CW, SEL}, screen_contrast, 0, 0, 0},
        PathCase{"contrast back", screen_display_setup, {CW, SEL, SEL}, screen_display_setup, 1, 1, 0},
        PathCase{"contrast adjusted", screen_display_setup, {CW, SEL, CW, F1, CCW, F2, F2, SEL},
                 screen_display_setup, 1, 1, 5},
        PathCase{"contrast then main menu", screen_display_setup, {CW, SEL, SEL, CCW, SEL}, screen_main_menu, 2, 1, 0},
        PathCase{"open zero VSI", screen_vsi_setup, {CW, SEL}, screen_zero_vsi, 1, 0, 0},
        PathCase{"zero cancelled by SELECT", screen_vsi_setup, {CW, SEL, SEL}, screen_vsi_setup, 1, 0, 0},
        PathCase{"zero cancelled by CW", screen_vsi_setup, {F2, SEL, CW}, screen_vsi_setup, 1, 0, 0},
        PathCase{"zero cancelled by CCW", screen_vsi_setup, {CW, SEL, CCW}, screen_vsi_setup, 1, 0, 0},
        PathCase{"zero cancelled by F2", screen_vsi_setup, {CW, SEL, F2}, screen_vsi_setup, 1, 0, 0},
        PathCase{"zero confirmed", screen_vsi_setup, {CW, SEL, F1}, screen_message, 1, 1, 0},
        PathCase{"message left by SELECT", screen_vsi_setup, {CW, SEL, F1, SEL}, screen_vsi_setup, 1, 1, 0},
        PathCase{"message left by CW", screen_vsi_setup, {CW, SEL, F1, CW}, screen_vsi_setup, 1, 1, 0},
        PathCase{"message left by CCW", screen_vsi_setup, {CW, SEL, F1, CCW}, screen_vsi_setup, 1, 1, 0},
        PathCase{"message left by F1", screen_vsi_setup, {CW, SEL, F1, F1}, screen_vsi_setup, 1, 1, 0},
        PathCase{"message left by F2", screen_vsi_setup, {CW, SEL, F1, F2}, screen_vsi_setup, 1, 1, 0},
        PathCase{"zeroed then main menu", screen_vsi_setup, {CW, SEL, F1, SEL, CCW, SEL}, screen_main_menu, 4, 1, 0},
        PathCase{"cancelled then main menu", screen_vsi_setup, {CW, SEL, SEL, F1, SEL}, screen_main_menu, 4, 0, 0}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return camel_name(info.param.what); });

// --- contrast ---

struct ContrastCase {
    uint8_t start;
    KeyCode key;
    uint8_t expected;
};

class ContrastTest : public SetupScreensTest, public ::testing::WithParamInterface<ContrastCase> {};

TEST_P(ContrastTest, StepsWithinItsRangeAndAppliesEveryStep)
{
    const ContrastCase& c = GetParam();
    settings.contrast = c.start;
    enter(screen_contrast, 0);
    cycle(c.key);
    EXPECT_EQ(settings.contrast, c.expected) << int(c.start) << " " << key_names({c.key});
    EXPECT_EQ(hook_calls.apply_contrast, 1u);
    EXPECT_EQ(hook_calls.commit_settings, 0u);
    EXPECT_EQ(current_screen, screen_contrast);
}

INSTANTIATE_TEST_SUITE_P(Steps, ContrastTest,
                         ::testing::Values(ContrastCase{37, CW, 38}, ContrastCase{37, F1, 38},
                                           ContrastCase{37, CCW, 36}, ContrastCase{37, F2, 36},
                                           ContrastCase{57, CW, 57}, ContrastCase{57, F1, 57},
                                           ContrastCase{0, CCW, 0}, ContrastCase{0, F2, 0},
                                           ContrastCase{56, CW, 57}, ContrastCase{1, F2, 0}),
    [](const ::testing::TestParamInfo<ContrastCase>& info) {
        const ContrastCase& c = info.param;
        return "From" + std::to_string(c.start) + keys_name({c.key}) + "To" + std::to_string(c.expected);
    });

TEST_F(SetupScreensTest, ContrastBarWidthFollowsTheSetting)
{
    enter(screen_contrast, 0);
    settings.contrast = 57;
    draw();
    EXPECT_EQ(lit_pixels(0, 15, 113, 25), 114 * 11);
    settings.contrast = 0;
    draw();
    EXPECT_EQ(lit_pixels(0, 15, 113, 25), 2 * 114 + 2 * 9);  // the frame alone
    settings.contrast = 10;
    draw();
    EXPECT_EQ(lit_pixels(1, 16, 19, 24), 19 * 9);
    EXPECT_EQ(lit_pixels(20, 16, 112, 24), 0);
}

// --- effects of the setting changes ---

TEST_F(SetupScreensTest, BacklightSwitchCallsItsHook)
{
    enter(screen_display_setup, 2);
    cycle(SEL);
    cycle(CW);
    EXPECT_EQ(settings.backlight_on, 0);
    EXPECT_EQ(hook_calls.backlight_off, 1u);
    EXPECT_EQ(hook_calls.backlight_on, 0u);
    cycle(F2);
    EXPECT_EQ(settings.backlight_on, 1);
    EXPECT_EQ(hook_calls.backlight_on, 1u);
    EXPECT_EQ(hook_calls.backlight_off, 1u);
}

// The extremes must restart from the temperature in the new unit: the update runs first.
TEST_F(SetupScreensTest, TemperatureUnitChangeUpdatesThenRestartsTheExtremes)
{
    measurements.adc_input_oat = 2344;  // 20 C
    measurements.oat_shown = 20;
    measurements.oat_min = -50;
    measurements.oat_max = 90;
    measurements.altitude_shown = 1200;
    measurements.altitude_max = 5000;
    enter(screen_display_setup, 3);
    cycle(SEL);
    cycle(CW);
    EXPECT_EQ(settings.temp_unit_f, 1);
    EXPECT_EQ(measurements.oat_shown, 68);
    EXPECT_EQ(measurements.oat_min, 68);
    EXPECT_EQ(measurements.oat_max, 68);
    EXPECT_EQ(measurements.altitude_max, 1200);
    EXPECT_EQ(hook_calls.commit_max_min, 1u);
}

TEST_F(SetupScreensTest, QnhUnitChangeUpdatesTheAltitudeThenRestartsTheExtremes)
{
    measurements.adc_input_pressure = 3346;  // about sea level
    measurements.altitude_shown = 500;
    measurements.altitude_max = 99999;
    measurements.oat_shown = 15;
    measurements.oat_min = -40;
    enter(screen_altitude_setup, 2);
    cycle(SEL);
    cycle(F1);
    EXPECT_EQ(settings.qnh_unit_inhg, 1);
    EXPECT_NE(measurements.altitude_shown, 500) << "altitude_update did not run";
    EXPECT_EQ(measurements.altitude_max, measurements.altitude_shown);
    EXPECT_EQ(measurements.oat_min, 15);
    EXPECT_EQ(measurements.oat_max, 15);
    EXPECT_EQ(hook_calls.commit_max_min, 1u);
}

TEST_F(SetupScreensTest, AltitudeUnitChangeKeepsTheExtremes)
{
    measurements.altitude_shown = 500;
    measurements.altitude_max = 7000;
    enter(screen_altitude_setup, 1);
    press({SEL, CW});
    EXPECT_EQ(settings.alt_unit_m, 1);
    EXPECT_EQ(measurements.altitude_max, 7000);
    EXPECT_EQ(hook_calls.commit_max_min, 0u);
}

// Only the value steps have effects: SELECT in and out of editing changes nothing.
TEST_F(SetupScreensTest, EditingWithoutAStepChangesNothing)
{
    measurements.altitude_max = 7000;
    enter(screen_altitude_setup, 2);
    press({SEL, SEL});
    enter(screen_display_setup, 2);
    press({SEL, SEL});
    EXPECT_EQ(settings.qnh_unit_inhg, 0);
    EXPECT_EQ(settings.backlight_on, 1);
    EXPECT_EQ(measurements.altitude_max, 7000);
    const HookCalls none{};
    EXPECT_EQ(std::memcmp(&hook_calls, &none, sizeof none), 0);
}

TEST_F(SetupScreensTest, ActionRowsDoNotStartEditing)
{
    enter(screen_vsi_setup, 1);
    cycle(SEL);
    EXPECT_EQ(current_screen, screen_zero_vsi);
    EXPECT_EQ(menu_editing, 0);
    enter(screen_display_setup, 1);
    cycle(SEL);
    EXPECT_EQ(current_screen, screen_contrast);
    EXPECT_EQ(menu_editing, 0);
}

// --- zero VSI and message ---

TEST_F(SetupScreensTest, ZeroStoresTheCurrentRawCountAndRestartsTheDriftTrim)
{
    settings.vsi_zero_count = 1234;
    measurements.adc_vsi = 2051;
    measurements.vsi_drift = -37;
    enter(screen_zero_vsi, 1);
    cycle(F1);
    EXPECT_EQ(settings.vsi_zero_count, 2051u);
    EXPECT_EQ(measurements.vsi_drift, 0);
    EXPECT_EQ(return_screen, screen_vsi_setup);
    EXPECT_EQ(current_screen, screen_message);
    EXPECT_EQ(hook_calls.commit_settings, 1u);
}

TEST_F(SetupScreensTest, CancelledZeroKeepsTheStoredCount)
{
    for (KeyCode key : {SEL, CW, CCW, F2}) {
        settings.vsi_zero_count = 1234;
        measurements.adc_vsi = 2051;
        measurements.vsi_drift = -37;
        enter(screen_zero_vsi, 1);
        cycle(key);
        EXPECT_EQ(settings.vsi_zero_count, 1234u) << key_names({key});
        EXPECT_EQ(measurements.vsi_drift, -37) << key_names({key});
        EXPECT_EQ(current_screen, screen_vsi_setup);
    }
    EXPECT_EQ(hook_calls.commit_settings, 0u);
}

TEST_F(SetupScreensTest, MessageGoesToItsReturnScreen)
{
    return_screen = screen_altitude_setup;
    enter(screen_message, 3);
    draw();
    EXPECT_EQ(current_screen, screen_message);
    cycle(F2);
    EXPECT_EQ(current_screen, screen_altitude_setup);
    EXPECT_EQ(menu_cursor, 3);
}

TEST_F(SetupScreensTest, MessageWithoutReturnScreenStaysAndIgnoresUnknownCodes)
{
    return_screen = nullptr;
    enter(screen_message, 1);
    cycle(SEL);
    EXPECT_EQ(current_screen, screen_message);
    return_screen = screen_vsi_setup;
    cycle(9);
    EXPECT_EQ(current_screen, screen_message);
}

}  // namespace
