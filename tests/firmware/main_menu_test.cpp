#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "device/hooks.h"
#include "display/lcd.h"
#include "menu_test_driver.h"
#include "support/frame_check.h"
#include "ui/flight_pages.h"
#include "ui/panel_state.h"
#include "ui/screens.h"

namespace {

using namespace menu_test;

class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override { firmware_test_reset(); }

    static void open_menu(uint8_t item, uint8_t calibrate)
    {
        calibrate_enabled = calibrate;
        enter(screen_main_menu, item);
    }
};

// --- frames ---

struct ItemFrame {
    uint8_t item;
    uint8_t calibrate;
    const char* reference;
};

void PrintTo(const ItemFrame& c, std::ostream* os)
{
    *os << c.reference;
}


class MainMenuFrameTest : public MainMenuTest, public ::testing::WithParamInterface<ItemFrame> {};

TEST_P(MainMenuFrameTest, ShowsTheItemWithItsIconNameAndPosition)
{
    const ItemFrame& c = GetParam();
    open_menu(c.item, c.calibrate);
    draw();
    EXPECT_TRUE(frame_matches_reference(c.reference));
}

INSTANTIATE_TEST_SUITE_P(
    Items, MainMenuFrameTest,
    ::testing::Values(ItemFrame{0, 0, "menu_item0_of5"}, ItemFrame{1, 0, "menu_item1_of5"},
                      ItemFrame{2, 0, "menu_item2_of5"}, ItemFrame{3, 0, "menu_item3_of5"},
                      ItemFrame{4, 0, "menu_item4_of5"},
                      ItemFrame{0, 1, "menu_item0_of7"}, ItemFrame{1, 1, "menu_item1_of7"},
                      ItemFrame{2, 1, "menu_item2_of7"}, ItemFrame{3, 1, "menu_item3_of7"},
                      ItemFrame{4, 1, "menu_item4_of7"}, ItemFrame{5, 1, "menu_item5_of7"},
                      ItemFrame{6, 1, "menu_item6_of7"},
                      // "Calibrate" unchecked on a service item: the thumb falls below the display
                      ItemFrame{6, 0, "menu_item6_of5"}),
    [](const ::testing::TestParamInfo<ItemFrame>& info) { return std::string(info.param.reference); });

// The service items' names and icons differ from the user items', so one look at the name area
// tells which item is drawn.
TEST_F(MainMenuTest, ItemShownFollowsTheCursorNotTheBox)
{
    open_menu(5, 0);
    draw();
    const auto unchecked = frame_bytes();
    open_menu(5, 1);
    draw();
    // Only the indicator differs between the two frames.
    const auto checked = frame_bytes();
    for (int x = 0; x < 109; ++x) {
        for (int page = 0; page < LCD_PAGES; ++page) {
            ASSERT_EQ(unchecked[LCD_WIDTH * page + x], checked[LCD_WIDTH * page + x]) << x << "," << page;
        }
    }
    EXPECT_NE(unchecked, checked);
}

// --- cursor ---

struct CursorCase {
    uint8_t calibrate;
    uint8_t start;
    Keys keys;
    uint8_t expected;
};

class MainMenuCursorTest : public MainMenuTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(MainMenuCursorTest, StepsWithinTheReachableItemsWithoutWrapping)
{
    const CursorCase& c = GetParam();
    open_menu(c.start, c.calibrate);
    press(c.keys);
    EXPECT_EQ(menu_cursor, c.expected) << "calibrate " << int(c.calibrate) << ", from " << int(c.start) << ": "
                                       << key_names(c.keys);
    EXPECT_EQ(current_screen, screen_main_menu);
    EXPECT_EQ(hook_calls.commit_settings, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MainMenuCursorTest,
    ::testing::Values(CursorCase{0, 0, {CW, CW, CW, CW}, 4}, CursorCase{0, 0, {F2, F2, F2, F2, F2, F2}, 4},
                      CursorCase{0, 4, {CW}, 4}, CursorCase{0, 4, {F2}, 4},
                      CursorCase{1, 4, {CW}, 5}, CursorCase{1, 4, {CW, F2}, 6}, CursorCase{1, 6, {CW}, 6},
                      CursorCase{1, 6, {F2}, 6}, CursorCase{1, 0, {F2, F2, F2, F2, F2, F2, F2, F2}, 6},
                      CursorCase{0, 0, {CCW}, 0}, CursorCase{0, 0, {F1}, 0}, CursorCase{1, 6, {CCW, F1}, 4},
                      CursorCase{0, 3, {F1, CCW, F1, F1}, 0},
                      // a service item left over after unchecking: forward stops, back steps
                      CursorCase{0, 6, {CW}, 6}, CursorCase{0, 6, {F2}, 6}, CursorCase{0, 6, {CCW}, 5},
                      CursorCase{0, 5, {F1}, 4}, CursorCase{0, 5, {F1, CW}, 4}),
    [](const ::testing::TestParamInfo<CursorCase>& info) {
        const CursorCase& c = info.param;
        return std::string(c.calibrate != 0 ? "Calibrate" : "Plain") + "From" + std::to_string(c.start) +
               keys_name(c.keys) + "To" + std::to_string(c.expected);
    });

TEST_F(MainMenuTest, CalibrateBoxIsReadInEveryCycle)
{
    open_menu(4, 0);
    cycle(CW);
    EXPECT_EQ(menu_cursor, 4);
    calibrate_enabled = 1;
    cycle(CW);
    EXPECT_EQ(menu_cursor, 5);
    calibrate_enabled = 0;
    cycle(CW);
    EXPECT_EQ(menu_cursor, 5);
}

// --- entering the items ---

struct EnterCase {
    uint8_t item;
    uint8_t calibrate;
    ScreenHandler expected;
    uint32_t commits;
};

class MainMenuEnterTest : public MainMenuTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(MainMenuEnterTest, SelectOpensTheItemsScreenAtItsFirstRow)
{
    const EnterCase& c = GetParam();
    open_menu(c.item, c.calibrate);
    menu_editing = 1;
    cycle(SEL);
    EXPECT_EQ(current_screen, c.expected) << "item " << int(c.item) << " opened " << screen_name(current_screen);
    EXPECT_EQ(menu_cursor, 0);
    EXPECT_EQ(menu_editing, 0);
    EXPECT_EQ(hook_calls.commit_settings, c.commits);
}

INSTANTIATE_TEST_SUITE_P(
    Items, MainMenuEnterTest,
    ::testing::Values(EnterCase{0, 1, screen_flight, 1}, EnterCase{1, 1, screen_max_min, 0},
                      EnterCase{2, 1, screen_display_setup, 0}, EnterCase{3, 1, screen_altitude_setup, 0},
                      EnterCase{4, 1, screen_vsi_setup, 0}, EnterCase{5, 1, screen_adc_values, 0},
                      EnterCase{6, 1, screen_calibrate, 0}, EnterCase{0, 0, screen_flight, 1},
                      // still shown after unchecking the box, so still entered
                      EnterCase{5, 0, screen_adc_values, 0}, EnterCase{6, 0, screen_calibrate, 0}),
    [](const ::testing::TestParamInfo<EnterCase>& info) {
        const EnterCase& c = info.param;
        return "Item" + std::to_string(c.item) + (c.calibrate != 0 ? "Calibrate" : "Plain") + "Opens" +
               screen_test_name(c.expected);
    });

TEST_F(MainMenuTest, ExitReturnsToThePageThatWasShown)
{
    flight_page = 3;
    open_menu(0, 0);
    cycle(SEL);
    EXPECT_EQ(current_screen, screen_flight);
    EXPECT_EQ(flight_page, 3);
}

// --- round trips: each item screen comes back with the cursor on its own item ---

struct RoundTrip {
    uint8_t item;
    ScreenHandler screen;
    uint32_t commits_on_leaving;
};

class MainMenuRoundTripTest : public MainMenuTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(MainMenuRoundTripTest, LeavingFromDoneShowsTheSameItemAgain)
{
    const RoundTrip& c = GetParam();
    open_menu(0, 1);
    for (uint8_t i = 0; i < c.item; ++i) {
        cycle(CW);
    }
    cycle(SEL);
    ASSERT_EQ(current_screen, c.screen);
    cycle(SEL);  // row 0, "*** DONE ***"
    EXPECT_EQ(current_screen, screen_main_menu);
    EXPECT_EQ(menu_cursor, c.item);
    EXPECT_EQ(menu_editing, 0);
    EXPECT_EQ(hook_calls.commit_settings, c.commits_on_leaving);
    EXPECT_EQ(hook_calls.apply_contrast, 0u);
    EXPECT_EQ(hook_calls.backlight_on + hook_calls.backlight_off, 0u);
    EXPECT_EQ(hook_calls.commit_max_min, 0u);

    cycle(SEL);  // and straight back in
    EXPECT_EQ(current_screen, c.screen);
}

INSTANTIATE_TEST_SUITE_P(Screens, MainMenuRoundTripTest,
                         ::testing::Values(RoundTrip{1, screen_max_min, 0}, RoundTrip{2, screen_display_setup, 0},
                                           RoundTrip{3, screen_altitude_setup, 0},
                                           RoundTrip{4, screen_vsi_setup, 0}, RoundTrip{5, screen_adc_values, 0},
                                           RoundTrip{6, screen_calibrate, 1}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) {
        return "Item" + std::to_string(info.param.item) + screen_test_name(info.param.screen);
    });

// --- a cursor past the item table ---

TEST_F(MainMenuTest, CursorPastTheItemsDrawsNoItem)
{
    for (uint8_t cursor : {uint8_t{7}, uint8_t{100}, uint8_t{255}}) {
        open_menu(cursor, 1);
        draw();
        EXPECT_EQ(lit_pixels(0, 8, 108, 63), 0) << "cursor " << int(cursor);
        EXPECT_GT(lit_pixels(0, 0, 113, 7), 0) << "title";
    }
}

TEST_F(MainMenuTest, CursorPastTheItemsKeepsTheKeyRules)
{
    open_menu(9, 1);
    cycle(CW);
    EXPECT_EQ(menu_cursor, 9);
    cycle(F2);
    EXPECT_EQ(menu_cursor, 9);
    cycle(SEL);  // no item to enter
    EXPECT_EQ(current_screen, screen_main_menu);
    EXPECT_EQ(menu_cursor, 9);
    EXPECT_EQ(hook_calls.commit_settings, 0u);
    press({CCW, F1});
    EXPECT_EQ(menu_cursor, 7);
    cycle(CCW);
    EXPECT_EQ(menu_cursor, 6);
    cycle(SEL);
    EXPECT_EQ(current_screen, screen_calibrate);
}

}  // namespace
