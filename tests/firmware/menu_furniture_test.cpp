#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/pictures/frame_image.h"
#include "display/fonts.h"
#include "display/lcd.h"
#include "menu_test_driver.h"
#include "support/frame_check.h"
#include "ui/menu_furniture.h"
#include "ui/screens.h"

namespace {

using menu_test::frame_bytes;

class MenuFurnitureTest : public ::testing::Test {
protected:
    void SetUp() override { firmware_test_reset(); }
};

bool lit(int x, int y)
{
    return lcd_frame_pixel(lcd_frame, x, y);
}

// --- ui_title ---

struct TitleCase {
    const char* text;
    int text_x;      // first column of the text
    int left_end;    // the left rule covers 0..left_end of row 4
    int right_start; // the right rule covers right_start..113 of row 4
};

class TitleTest : public MenuFurnitureTest, public ::testing::WithParamInterface<TitleCase> {};

// Everything outside row 4 must be the text alone at text_x; row 4 is the rules plus the text.
TEST_P(TitleTest, CentresTheTextAndRulesItsSides)
{
    const TitleCase& c = GetParam();
    font8_text(static_cast<uint8_t>(c.text_x), 0, c.text, 0, 1, 0);
    const std::vector<uint8_t> text_only = frame_bytes();
    LcdFrame text_frame{};
    std::memcpy(text_frame.bytes, text_only.data(), LCD_FRAME_BYTES);

    lcd_clear();
    ui_title(c.text);
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        for (int x = 0; x < LCD_WIDTH; ++x) {
            const bool rule = y == 4 && (x <= c.left_end || x >= c.right_start);
            const bool expected = rule || lcd_frame_pixel(text_frame, x, y);
            ASSERT_EQ(lit(x, y), expected) << "pixel (" << x << ", " << y << ")\n" << frame_to_text(lcd_frame);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Titles, TitleTest,
                         ::testing::Values(TitleCase{" MAIN MENU ", 13, 15, 99},
                                           TitleCase{" MESSAGE ", 21, 23, 91},
                                           TitleCase{" DISP SETUP ", 9, 11, 103}),
    [](const ::testing::TestParamInfo<TitleCase>& info) { return camel_name(info.param.text); });

TEST_F(MenuFurnitureTest, MainMenuTitleTextSpansColumns13To100)
{
    ui_title(" MAIN MENU ");
    EXPECT_GT(lit_pixels(21, 0, 92, 7), 0);  // the letters M .. U
    for (int x : {0, 12, 101, 113}) {
        for (int y = 0; y < 8; ++y) {
            EXPECT_EQ(lit(x, y), y == 4) << x << "," << y;
        }
    }
}

// --- ui_text_row ---

TEST_F(MenuFurnitureTest, TextRowNeverDrawsIntoTheTitleBand)
{
    ui_text_row(0, 7, "ABC", 1);
    ui_text_row(0, 0, "ABC", 0);
    EXPECT_EQ(lit_pixels(0, 0, 113, 63), 0);
}

TEST_F(MenuFurnitureTest, TextRowInvertsOnlyForFlagOne)
{
    font8_text(0, 8, "ABC", 0, 1, 0);
    const std::vector<uint8_t> normal = frame_bytes();
    lcd_clear();
    font8_text(0, 8, "ABC", 0, 1, 1);
    const std::vector<uint8_t> inverse = frame_bytes();
    ASSERT_NE(normal, inverse);

    for (uint8_t flag : {uint8_t{0}, uint8_t{100}, uint8_t{2}}) {
        lcd_clear();
        ui_text_row(0, 8, "ABC", flag);
        EXPECT_EQ(frame_bytes(), normal) << "flag " << int(flag);
    }
    lcd_clear();
    ui_text_row(0, 8, "ABC", 1);
    EXPECT_EQ(frame_bytes(), inverse);
}

// --- ui_menu_row ---

struct MenuRowCase {
    uint8_t cursor;
    uint8_t editing;
    uint8_t row;
    bool label_inverse;
    bool value_inverse;
};

class MenuRowTest : public MenuFurnitureTest, public ::testing::WithParamInterface<MenuRowCase> {};

TEST_P(MenuRowTest, MarksTheSelectedRowAndTheEditedValue)
{
    const MenuRowCase& c = GetParam();
    const uint8_t y = static_cast<uint8_t>(8 * c.row + 8);
    font8_text(0, y, "BACKLIGHT: ", 0, 1, c.label_inverse ? 1 : 0);
    font8_text(88, y, "ON", 0, 1, c.value_inverse ? 1 : 0);  // 11 label characters
    const std::vector<uint8_t> expected = frame_bytes();

    lcd_clear();
    menu_cursor = c.cursor;
    menu_editing = c.editing;
    ui_menu_row(0, c.row, "BACKLIGHT: ", "ON");
    EXPECT_EQ(frame_bytes(), expected) << frame_to_text(lcd_frame);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MenuRowTest,
    ::testing::Values(MenuRowCase{2, 0, 2, true, true},    // selected: whole row inverse
                      MenuRowCase{2, 1, 2, false, true},   // editing: only the value
                      MenuRowCase{3, 0, 2, false, false},  // cursor elsewhere
                      MenuRowCase{3, 1, 2, false, false},
                      MenuRowCase{0, 0, 0, true, true},
                      // past the seventh item the highlight rests on row 6
                      MenuRowCase{9, 0, 6, true, true},
                      MenuRowCase{9, 1, 6, false, true},
                      MenuRowCase{7, 0, 6, true, true},
                      MenuRowCase{6, 0, 6, true, true},
                      MenuRowCase{7, 0, 1, false, false}),
    [](const ::testing::TestParamInfo<MenuRowCase>& info) {
        const MenuRowCase& c = info.param;
        return "Cursor" + std::to_string(c.cursor) + (c.editing != 0 ? "Editing" : "Selecting") + "Row" +
               std::to_string(c.row);
    });

TEST_F(MenuFurnitureTest, RowPastTheHighlightLimitIsDrawnBelowTheDisplay)
{
    menu_cursor = 9;
    ui_menu_row(0, 9, "BACKLIGHT: ", "ON");
    ui_menu_row(0, 7, "BACKLIGHT: ", "ON");
    EXPECT_EQ(lit_pixels(0, 0, 113, 63), 0);
}

TEST_F(MenuFurnitureTest, ValueFollowsTheLabelWhateverItsLength)
{
    menu_cursor = 5;  // nothing selected
    ui_menu_row(0, 4, "SP:", "NSTAR/GRMIN");
    const std::vector<uint8_t> drawn = frame_bytes();
    lcd_clear();
    font8_text(0, 40, "SP:", 0, 1, 0);
    font8_text(24, 40, "NSTAR/GRMIN", 0, 1, 0);
    EXPECT_EQ(drawn, frame_bytes());
}

TEST_F(MenuFurnitureTest, AllThreeFormsDrawTheSamePixels)
{
    menu_cursor = 1;
    char label[] = "VSI CAL: ";
    char value[] = "100%";
    ui_menu_row(0, 1, label, value);
    const std::vector<uint8_t> buffers = frame_bytes();
    ASSERT_GT(lit_pixels(0, 16, 113, 23), 0);

    lcd_clear();
    ui_menu_row(0, 1, "VSI CAL: ", value);
    EXPECT_EQ(frame_bytes(), buffers);
    lcd_clear();
    ui_menu_row(0, 1, "VSI CAL: ", "100%");
    EXPECT_EQ(frame_bytes(), buffers);
}

// --- ui_menu_scrollbar ---

struct ThumbCase {
    uint8_t cursor;
    uint8_t count;
    int top;
    int bottom;  // inclusive, before clipping at row 63
};

class ScrollbarTest : public MenuFurnitureTest, public ::testing::WithParamInterface<ThumbCase> {};

TEST_P(ScrollbarTest, ThumbCoversItsRowsAndTheTrackRunsFullLength)
{
    const ThumbCase& c = GetParam();
    ui_menu_scrollbar(c.cursor, c.count);
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        const bool thumb = y >= c.top && y <= c.bottom;
        const bool track = y >= 8;
        for (int x = 109; x <= 113; ++x) {
            ASSERT_EQ(lit(x, y), thumb || (x == 111 && track)) << "pixel (" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(lit_pixels(0, 0, 108, 63), 0);
}

INSTANTIATE_TEST_SUITE_P(
    FiveAndSevenItems, ScrollbarTest,
    ::testing::Values(ThumbCase{0, 5, 8, 19}, ThumbCase{1, 5, 19, 30}, ThumbCase{2, 5, 30, 41},
                      ThumbCase{3, 5, 41, 52}, ThumbCase{4, 5, 52, 64},
                      ThumbCase{0, 7, 8, 16}, ThumbCase{1, 7, 16, 24}, ThumbCase{2, 7, 24, 32},
                      ThumbCase{3, 7, 32, 40}, ThumbCase{4, 7, 40, 48}, ThumbCase{5, 7, 48, 56},
                      ThumbCase{6, 7, 56, 64},
                      // an item left over from a wider menu puts the thumb below the display
                      ThumbCase{5, 5, 64, 75}, ThumbCase{6, 5, 75, 86},
                      ThumbCase{0, 1, 8, 64}),
    [](const ::testing::TestParamInfo<ThumbCase>& info) {
        return "Item" + std::to_string(info.param.cursor) + "Of" + std::to_string(info.param.count);
    });

TEST_F(MenuFurnitureTest, ScrollbarWithNoItemsDrawsTheTrackOnly)
{
    ui_menu_scrollbar(0, 0);
    ui_menu_scrollbar(3, 0);
    EXPECT_EQ(lit_pixels(111, 8, 111, 63), 56);
    EXPECT_EQ(lit_pixels(0, 0, 113, 63), 56);
}

// The thumb position is 8-bit: far past the items it wraps instead of reading or writing wild.
TEST_F(MenuFurnitureTest, ScrollbarWithAHugeCursorStaysInsideTheFrame)
{
    key_pending = KEY_F2;
    ui_menu_scrollbar(255, 1);
    ui_menu_scrollbar(255, 255);
    EXPECT_EQ(key_pending, KEY_F2);
    EXPECT_EQ(lit_pixels(0, 0, 108, 63), 0);
}

}  // namespace
