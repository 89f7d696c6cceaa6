#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/fonts.h"
#include "display/lcd.h"
#include "display/lcd_text.h"
#include "support/frame_check.h"
#include "ui/menu_furniture.h"
#include "ui/screens.h"

namespace {

std::string chars_of(const LcdTextEntry& e)
{
    return std::string(lcd_text_layer.chars + e.first, e.length);
}

class LcdTextTest : public ::testing::Test {
protected:
    void SetUp() override { firmware_test_reset(); }
};

TEST_F(LcdTextTest, EveryFontNotesItsTextWherePositionAndFontSay)
{
    font5_text(85, 40, "V1", TEXT_NOT_INVERTED);
    font8_text_centred(57, 0, " MAIN MENU ", 0, 1, 0);
    font8_text(3, 20, "UP", 1, 1, 0);
    digits18_text(25, 2, "  -40");
    digits22_text(3, 17, "1.25");
    ASSERT_EQ(lcd_text_layer.count, 5);
    const struct {
        uint8_t font, x, y;
        const char* text;
    } expected[] = {
        {LCD_TEXT_FONT5, 85, 40, "V1"},
        {LCD_TEXT_FONT8, 13, 0, " MAIN MENU "},
        {LCD_TEXT_FONT8_TALL, 3, 20, "UP"},
        {LCD_TEXT_DIGITS18, 25, 2, "  -40"},
        {LCD_TEXT_DIGITS22, 3, 17, "1.25"},
    };
    for (int i = 0; i < 5; ++i) {
        const LcdTextEntry& e = lcd_text_layer.entries[i];
        EXPECT_EQ(e.font, expected[i].font) << i;
        EXPECT_EQ(e.x, expected[i].x) << i;
        EXPECT_EQ(e.y, expected[i].y) << i;
        EXPECT_EQ(chars_of(e), expected[i].text) << i;
    }
}

TEST_F(LcdTextTest, InvertedCharactersAreNotedAsTheyAreDrawn)
{
    font8_text(0, 8, "OK", 0, 1, 1);     // whole cells inverted
    font8_text(0, 16, "NO", 0, 1, 100);  // only 1 inverts
    font8_text(0, 24, "TALL", 1, 1, 1);  // the tall form ignores inverse
    font5_text(0, 40, "ABC", 1);         // inverted from the second character on
    ASSERT_EQ(lcd_text_layer.count, 4);
    EXPECT_EQ(lcd_text_layer.entries[0].inverted_from, 0);
    EXPECT_GE(lcd_text_layer.entries[1].inverted_from, lcd_text_layer.entries[1].length);
    EXPECT_GE(lcd_text_layer.entries[2].inverted_from, lcd_text_layer.entries[2].length);
    EXPECT_EQ(lcd_text_layer.entries[3].inverted_from, 1);
}

TEST_F(LcdTextTest, ATallTextThatDrawsNothingOrErasesIsNotNoted)
{
    font8_text(0, 8, "GONE", 1, 0, 0);
    font8_text(0, 8, "NONE", 1, 2, 0);
    font8_text(0, 8, "", 0, 1, 0);
    EXPECT_EQ(lcd_text_layer.count, 0);
}

TEST_F(LcdTextTest, ClearingTheFrameClearsTheLayer)
{
    font8_text(0, 8, "ALT", 0, 1, 0);
    ui_menu_scrollbar(1, 5);
    ASSERT_EQ(lcd_text_layer.count, 2);
    lcd_clear();
    EXPECT_EQ(lcd_text_layer.count, 0);
    EXPECT_EQ(lcd_text_layer.used, 0);
    EXPECT_EQ(lcd_text_layer.dropped, 0);
}

// Thirty-two short texts fill the entries; every text past them is dropped whole and counted, and
// so is one longer than the characters left. The frame is drawn all the same.
TEST_F(LcdTextTest, WhatDoesNotFitIsDroppedAndCountedWhileThePixelsAreDrawn)
{
    font8_text(0, 48, "LATE", 0, 1, 0);
    const LcdFrame alone = lcd_frame;
    lcd_clear();
    for (int i = 0; i < LCD_TEXT_ENTRIES; ++i) {
        font8_text(0, 8, "A", 0, 1, 0);
    }
    ASSERT_EQ(lcd_text_layer.count, LCD_TEXT_ENTRIES);
    font8_text(0, 48, "LATE", 0, 1, 0);
    font8_text(0, 56, "LATER", 0, 1, 0);
    EXPECT_EQ(lcd_text_layer.count, LCD_TEXT_ENTRIES);
    EXPECT_EQ(lcd_text_layer.dropped, 2);
    const int page6 = LCD_WIDTH * 6;  // rows 48..55, where "LATE" is
    EXPECT_EQ(std::memcmp(lcd_frame.bytes + page6, alone.bytes + page6, LCD_WIDTH), 0);

    lcd_clear();
    char long_text[200];
    std::memset(long_text, 'W', sizeof long_text - 1);
    long_text[sizeof long_text - 1] = '\0';
    font8_text(0, 8, long_text, 0, 1, 0);
    font8_text(0, 8, long_text, 0, 1, 0);  // 398 characters would pass the 384 held
    EXPECT_EQ(lcd_text_layer.count, 1);
    EXPECT_EQ(lcd_text_layer.used, sizeof long_text - 1);
    EXPECT_EQ(lcd_text_layer.dropped, 1);
}

TEST_F(LcdTextTest, TheCursorsRowIsMarkedSelectedAndNoOtherIs)
{
    menu_cursor = 2;
    menu_editing = 1;  // editing keeps the row selected, though its label is no longer inverted
    ui_menu_row(0, 1, "ALT UNIT: ", "ft");
    ui_menu_row(0, 2, "BACKLIGHT: ", "ON");
    ASSERT_EQ(lcd_text_layer.count, 4);
    EXPECT_EQ(lcd_text_layer.entries[0].selected, 0);
    EXPECT_EQ(lcd_text_layer.entries[1].selected, 0);
    EXPECT_EQ(lcd_text_layer.entries[2].selected, 1);
    EXPECT_EQ(lcd_text_layer.entries[3].selected, 1);
    EXPECT_GE(lcd_text_layer.entries[2].inverted_from, lcd_text_layer.entries[2].length);
    EXPECT_EQ(lcd_text_layer.entries[3].inverted_from, 0);
}

TEST_F(LcdTextTest, TheMenuPositionIsNamedAtTheTracksFoot)
{
    ui_menu_scrollbar(2, 7);
    ASSERT_EQ(lcd_text_layer.count, 1);
    const LcdTextEntry& e = lcd_text_layer.entries[0];
    EXPECT_EQ(e.font, LCD_TEXT_SIGN);
    EXPECT_EQ(chars_of(e), "item 3 of 7");
    EXPECT_EQ(e.y, 63);
}

}  // namespace
