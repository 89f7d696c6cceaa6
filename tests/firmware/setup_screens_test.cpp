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
    Display,
    SetupFrameTest,
    ::testing::Values(
        ScreenFrame{"setup_disp_done", screen_display_setup, 0, 0, factory},
        ScreenFrame{"setup_disp_contrast_row", screen_display_setup, 1, 0, factory},
        ScreenFrame{"setup_disp_backlight_on", screen_display_setup, 2, 0, factory},
        ScreenFrame{"setup_disp_backlight_off", screen_display_setup, 2, 0, [] { settings.backlight_on = 0; }},
        ScreenFrame{"setup_disp_backlight_off_editing", screen_display_setup, 2, 1, [] { settings.backlight_on = 0; }},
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
    Altitude,
    SetupFrameTest,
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
    Vsi,
    SetupFrameTest,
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
    Others,
    SetupFrameTest,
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
    EXPECT_GT(lit_pixels(0, 40, 31, 55), 0);    // "SP: " and "SP RES: " labels
    EXPECT_EQ(lit_pixels(32, 40, 113, 47), 0);  // no protocol name after "SP: "
    EXPECT_EQ(lit_pixels(64, 48, 113, 55), 0);  // no resolution after "SP RES: "

    settings.vsi_filter = 3;
    enter(screen_vsi_setup, 0);
    draw();
    EXPECT_EQ(lit_pixels(80, 48, 113, 55), 0);  // no filter name after "VSI FILT: "
}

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

INSTANTIATE_TEST_SUITE_P(Steps,
                         ContrastTest,
                         ::testing::Values(ContrastCase{37, CW, 38},
                                           ContrastCase{37, F1, 38},
                                           ContrastCase{37, CCW, 36},
                                           ContrastCase{37, F2, 36},
                                           ContrastCase{57, CW, 57},
                                           ContrastCase{57, F1, 57},
                                           ContrastCase{0, CCW, 0},
                                           ContrastCase{0, F2, 0},
                                           ContrastCase{56, CW, 57},
                                           ContrastCase{1, F2, 0}),
                         [](const ::testing::TestParamInfo<ContrastCase>& info) {
                             const ContrastCase& c = info.param;
                             return "From" + std::to_string(c.start) + keys_name({c.key}) + "To" +
                                    std::to_string(c.expected);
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
