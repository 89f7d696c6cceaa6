// The setup screens under the knob: the cursor's stops, the edited values, the way out of each
// menu and whole key paths with the hooks they call.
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

// --- cursor ---

struct CursorCase {
    ScreenHandler screen;
    uint8_t start;
    Keys keys;
    uint8_t expected;
};

class SetupCursorTest : public SetupScreensTest, public ::testing::WithParamInterface<CursorCase> {};

// Keys that would pass the first or last row are ignored, and moving the cursor neither leaves the
// screen nor starts editing.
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

// The last row is 3 on the display menu and 5 on the other two. From 0 the keys CW, F2, CW, F2, CW
// visit 1, 2, 3, 3, 3: both keys step down and the extra ones are dropped. From 5 six steps up end
// at 0, one more than needed.
INSTANTIATE_TEST_SUITE_P(Rows,
                         SetupCursorTest,
                         ::testing::Values(CursorCase{screen_display_setup, 0, {CCW}, 0},
                                           CursorCase{screen_display_setup, 0, {F1}, 0},
                                           CursorCase{screen_display_setup, 0, {CW, F2, CW, F2, CW}, 3},
                                           CursorCase{screen_display_setup, 3, {CW}, 3},
                                           CursorCase{screen_display_setup, 3, {F2}, 3},
                                           CursorCase{screen_display_setup, 3, {CCW, F1}, 1},
                                           CursorCase{screen_altitude_setup, 0, {CCW}, 0},
                                           CursorCase{screen_altitude_setup, 0, {F1}, 0},
                                           CursorCase{screen_altitude_setup, 0, {CW, CW, CW, CW, CW, CW, CW}, 5},
                                           CursorCase{screen_altitude_setup, 5, {CW}, 5},
                                           CursorCase{screen_altitude_setup, 5, {F2}, 5},
                                           CursorCase{screen_altitude_setup, 5, {F1, CCW, F1, CCW, F1, CCW}, 0},
                                           CursorCase{screen_vsi_setup, 0, {F1}, 0},
                                           CursorCase{screen_vsi_setup, 0, {F2, F2, F2, F2, F2, F2}, 5},
                                           CursorCase{screen_vsi_setup, 5, {CW}, 5},
                                           CursorCase{screen_vsi_setup, 2, {CCW}, 1}),
                         [](const ::testing::TestParamInfo<CursorCase>& info) {
                             const CursorCase& c = info.param;
                             // The screen has to be part of the name: row 5 with CW occurs for two
                             // menus, and names must be unique within an instantiation.
                             return screen_test_name(c.screen) + "From" + std::to_string(c.start) + keys_name(c.keys) +
                                    "To" + std::to_string(c.expected);
                         });

// --- editing ---

// The formats' wrap follows their table: the last one steps on to the first.
constexpr uint8_t LAST_FORMAT = SERIAL_PROTOCOL_COUNT - 1;
// Lies beyond the last valid index, SERIAL_PROTOCOL_COUNT - 1. The cases using it expect one step
// to bring the value back into the table, to the first format with CW and to the last with CCW.
constexpr uint8_t NO_FORMAT = SERIAL_PROTOCOL_COUNT + 3;

// One value edit: the field begins at start, the keys are pressed while row is being edited, and
// the field must end at expected.
struct EditCase {
    ScreenHandler screen;
    uint8_t row;
    // Only uint8_t fields fit this type, so the signed calibration offsets cannot be tested
    // through it.
    uint8_t Settings::*field;
    uint8_t start;
    Keys keys;
    uint8_t expected;
};

// The setting is a member pointer without a name: its screen and row say which one it is.
std::string edit_case_name(const ::testing::TestParamInfo<EditCase>& info)
{
    // Start value and keys keep the cases of one row apart; two cases alike in screen, row, start,
    // keys and expected value would collide.
    const EditCase& c = info.param;
    return screen_test_name(c.screen) + "Row" + std::to_string(c.row) + "From" + std::to_string(c.start) +
           keys_name(c.keys) + "To" + std::to_string(c.expected);
}

class SetupEditTest : public SetupScreensTest, public ::testing::WithParamInterface<EditCase> {};

// The start value goes straight into settings, so it may lie outside the range the screen itself
// steps through. While editing is on the keys change the value and the cursor stays; the second
// SEL ends editing without leaving the screen.
TEST_P(SetupEditTest, StepsTheSelectedValueAndHoldsTheCursor)
{
    const EditCase& c = GetParam();
    settings.*c.field = c.start;
    enter(c.screen, c.row);
    cycle(SEL);
    // Stops here if the row did not open, since the keys would then move the cursor instead.
    ASSERT_EQ(menu_editing, 1);
    press(c.keys);
    EXPECT_EQ(settings.*c.field, c.expected)
        << screen_name(c.screen) << " row " << int(c.row) << " from " << int(c.start) << ": " << key_names(c.keys);
    EXPECT_EQ(menu_cursor, c.row);
    EXPECT_EQ(menu_editing, 1);
    cycle(SEL);
    EXPECT_EQ(menu_editing, 0);
    EXPECT_EQ(current_screen, c.screen);
}

// With two values both directions have the same effect, so CW turns 1 into 0 and F2 turns 0 into
// 1. F1 followed by CCW passes through 0 and comes back to 1.
INSTANTIATE_TEST_SUITE_P(Display,
                         SetupEditTest,
                         ::testing::Values(EditCase{screen_display_setup, 2, &Settings::backlight_on, 1, {CW}, 0},
                                           EditCase{screen_display_setup, 2, &Settings::backlight_on, 0, {F2}, 1},
                                           EditCase{screen_display_setup, 2, &Settings::backlight_on, 1, {F1, CCW}, 1},
                                           EditCase{screen_display_setup, 3, &Settings::temp_unit_f, 0, {CCW}, 1},
                                           EditCase{screen_display_setup, 3, &Settings::temp_unit_f, 1, {F1}, 0}),
                         edit_case_name);

// Selections wrap. CW and F1 go forward, CCW and F2 back, so the last format steps on to 0 and 0
// steps back to the last. SERIAL_PROTOCOL_COUNT presses of CW go once round and end where they
// began. The resolution has the values 0 to 3, and a CW step from 200, far outside, lands on 0.
INSTANTIATE_TEST_SUITE_P(
    Altitude,
    SetupEditTest,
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
                      EditCase{
                          screen_altitude_setup, 4, &Settings::serial_protocol, 0, Keys(SERIAL_PROTOCOL_COUNT, CW), 0},
                      EditCase{screen_altitude_setup, 4, &Settings::serial_protocol, NO_FORMAT, {CW}, 0},
                      EditCase{screen_altitude_setup, 4, &Settings::serial_protocol, NO_FORMAT, {CCW}, LAST_FORMAT},
                      EditCase{screen_altitude_setup, 5, &Settings::serial_resolution, 3, {CW}, 0},
                      EditCase{screen_altitude_setup, 5, &Settings::serial_resolution, 0, {CCW}, 3},
                      EditCase{screen_altitude_setup, 5, &Settings::serial_resolution, 1, {F1}, 2},
                      EditCase{screen_altitude_setup, 5, &Settings::serial_resolution, 2, {F2}, 1},
                      EditCase{screen_altitude_setup, 5, &Settings::serial_resolution, 200, {CW}, 0}),
    edit_case_name);

// The calibration percentage stops at 50 and 150, unlike the filter, which wraps over 0 to 2. From
// 149 the keys F1, CW, F1 give 150 three times; from 51 three steps down give 50 each time.
INSTANTIATE_TEST_SUITE_P(
    Vsi,
    SetupEditTest,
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
    // Row of the main menu that the screen returns to.
    uint8_t item;
};

class SetupLeaveTest : public SetupScreensTest, public ::testing::WithParamInterface<LeaveCase> {};

// Leaving these menus calls no hook at all, not even commit_settings, whereas the calibration
// screen commits on its way out. The cursor lands on the item of the menu just left rather than on
// row 0.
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

INSTANTIATE_TEST_SUITE_P(Menus,
                         SetupLeaveTest,
                         ::testing::Values(LeaveCase{screen_display_setup, 2},
                                           LeaveCase{screen_altitude_setup, 3},
                                           LeaveCase{screen_vsi_setup, 4}),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) {
                             // Each screen appears once here, so its name alone is unique.
                             return screen_test_name(info.param.screen);
                         });

// --- paths through contrast, zero VSI and message ---

struct PathCase {
    // Serves as failure text and, through camel_name, as the test name, so it has to differ from
    // case to case.
    const char* what;
    ScreenHandler start;
    Keys keys;
    ScreenHandler expected;
    uint8_t cursor;
    // Exact count of commit_settings calls over the whole path, so a second commit also fails the
    // case.
    uint32_t commits;
    uint32_t contrast_applied;
};

// GoogleTest finds this by argument-dependent lookup, which is why it sits in the namespace of
// PathCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.what;
}

class SetupPathTest : public SetupScreensTest, public ::testing::WithParamInterface<PathCase> {};

// Paths start at row 0 and are judged by where they end and by the hook counts gathered on the
// way. The cursor check covers the row restored when a sub-screen closes.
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

// In the adjusted path CW and SEL open the contrast screen, five steps apply the contrast five
// times, and the last SEL returns to row 1 with one commit. That commit also happens when no step
// was made. On the zero screen F1 alone confirms and commits; the other four keys go back without
// a commit. Any of the five keys leaves the message. The last path ends with SEL, F1, SEL: back to
// row 1, up to Done, out to the main menu.
INSTANTIATE_TEST_SUITE_P(
    Paths,
    SetupPathTest,
    ::testing::Values(
        PathCase{"open contrast", screen_display_setup, {CW, SEL}, screen_contrast, 0, 0, 0},
        PathCase{"contrast back", screen_display_setup, {CW, SEL, SEL}, screen_display_setup, 1, 1, 0},
        PathCase{"contrast adjusted",
                 screen_display_setup,
                 {CW, SEL, CW, F1, CCW, F2, F2, SEL},
                 screen_display_setup,
                 1,
                 1,
                 5},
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
}  // namespace
