// The one reading of the LCD: lines from the text layer, in the order and words the rules give.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "core/instrument/lcd_reading.h"
#include "display/fonts.h"
#include "display/lcd.h"
#include "display/lcd_text.h"
#include "support/frame_check.h"

namespace {

struct ReadingCase {
    const char* name;
    void (*draw)();
    const char* reading;
};

void PrintTo(const ReadingCase& c, std::ostream* os)
{
    *os << c.name;
}

char buffer[64];

// The buffer form of font8_text, as the screens call it with texts they formatted.
void text8(uint8_t x, uint8_t y, const char* text, uint8_t tall = 0, uint8_t inverse = 0)
{
    std::snprintf(buffer, sizeof buffer, "%s", text);
    font8_text(x, y, buffer, tall, 1, inverse);
}

const ReadingCase reading_cases[] = {
    {"BlankScreenReadsNothing", [] {}, ""},
    {"LinesGoTopToBottomAndLeftToRight",
     [] {
         text8(60, 8, "RIGHT");
         text8(0, 8, "LEFT");
         text8(0, 0, "TOP");
         text8(0, 56, "FOOT");
     },
     "TOP / LEFT RIGHT / FOOT"},
    {"TextsOverlappingInTheirMiddleRowsShareALine",
     [] {
         text8(38, 35, "+798", 1);  // rows 35..50
         text8(82, 42, "ft/m");     // rows 42..49
         text8(0, 57, "1013mB");
     },
     "+798 ft/m / 1013 mB"},
    {"UnitUnderALargeNumberReadsWithIt",
     [] {
         digits22_text(3, 17, " 1416");
         font8_text_centred(100, 50, "ft", 0, 1, 0);
         text8(0, 49, "1013mB");  // left of the number: a line of its own
     },
     "1416 ft / 1013 mB"},
    // FLY DOWN stands where the large number would; its unit label is still drawn.
    {"AUnitLabelWithoutItsNumberDoesNotRepeatTheUnitBesideIt",
     [] {
         text8(0, 49, "2000ft");
         font8_text_centred(100, 50, "ft", 0, 1, 0);
     },
     "2000 ft"},
    {"AUnitLabelWithoutItsNumberStaysBesideAnotherUnit",
     [] {
         text8(0, 49, "920mB");
         font8_text_centred(100, 50, "ft", 0, 1, 0);
     },
     "920 mB ft"},
    {"SignOverOrUnderALargeNumberLeadsIt",
     [] {
         text8(92, 0, "VSI", 1);
         text8(32, 50, "-", 1);
         digits22_text(27, 17, " 740");
         text8(67, 50, "ft/min", 1);
     },
     "VSI / -740 ft/min"},
    {"PictureGlyphsReadAsWords",
     [] {
         text8(0, 8, "USE { } OR ~");
         text8(0, 16, "MIN:+20|C");
         text8(0, 24, "29.92\"Hg");
         text8(0, 32, "ALT: -40ft");
     },
     "USE up down OR knob / MIN: +20 °C / 29.92 inHg / ALT: -40 ft"},
    {"SpacesAreCollapsedAndTrimmed", [] { font8_text_centred(57, 0, " MAIN   MENU ", 0, 1, 0); }, "MAIN MENU"},
    {"RunsOfStarsOnlyDecorate",
     [] {
         text8(0, 8, "*** DONE ***");
         text8(0, 16, "2*3");
     },
     "DONE / 2*3"},
    {"OnlyTheVisibleCharactersAreRead",
     [] {
         text8(250, 0, "AB");   // A starts off the left edge, B at column 2
         text8(104, 8, "CDE");  // D starts at 112, E at 120, past the right edge
         text8(0, 64, "LOW");   // below the LCD
     },
     "B / CD"},
    {"NamedPicturesReadOnLinesOfTheirOwn",
     [] {
         digits18_text(25, 2, " 1416");
         lcd_text_sign(0, 32, "climbing");
         text8(38, 32, "+798", 1);
     },
     "1416 / +798 / climbing"},
    {"TheSelectedItemIsOneLineLedByAMark",
     [] {
         text8(0, 0, "MENU");
         const uint8_t mark = lcd_text_mark();
         text8(50, 18, "VSI", 1);
         text8(50, 36, "SETUP", 1);
         lcd_text_select_since(mark);
         lcd_text_sign(109, 63, "item 5 of 5");
     },
     "MENU / > VSI SETUP / item 5 of 5"},
    {"TextsThatFoundNoRoomAreCounted",
     [] {
         for (int i = 0; i < LCD_TEXT_ENTRIES + 2; ++i) {
             text8(0, 8, "A");
         }
     },
     nullptr},
};

class LcdReadingTest : public ::testing::TestWithParam<ReadingCase> {
protected:
    void SetUp() override { firmware_test_reset(); }
};

TEST_P(LcdReadingTest, ReadsAsTheRulesSay)
{
    const ReadingCase& c = GetParam();
    c.draw();
    if (c.reading != nullptr) {
        EXPECT_EQ(lcd_reading(), c.reading);
        return;
    }
    const std::string reading = lcd_reading();
    EXPECT_NE(reading.find("(2 texts not read)"), std::string::npos) << reading;
}

INSTANTIATE_TEST_SUITE_P(Rules,
                         LcdReadingTest,
                         ::testing::ValuesIn(reading_cases),
                         [](const ::testing::TestParamInfo<ReadingCase>& info) {
                             return std::string(info.param.name);
                         });

class LcdSelectedLineTest : public ::testing::Test {
protected:
    void SetUp() override { firmware_test_reset(); }
};

TEST_F(LcdSelectedLineTest, GivesTheSelectedLineWithoutItsMark)
{
    text8(0, 8, "DONE");
    const uint8_t mark = lcd_text_mark();
    text8(0, 16, "ZERO VSI", 0, 1);
    lcd_text_select_since(mark);
    text8(0, 24, "VSI DISP: ON");
    EXPECT_EQ(lcd_selected_line(), "ZERO VSI");
    EXPECT_EQ(lcd_reading(), "DONE / > ZERO VSI / VSI DISP: ON");
}

TEST_F(LcdSelectedLineTest, IsEmptyWithoutASelectedItem)
{
    text8(0, 56, " OK ", 0, 1);  // inverted, but a soft key's label, not a menu's row
    EXPECT_EQ(lcd_selected_line(), "");
    EXPECT_EQ(lcd_reading(), "OK");
}

TEST_F(LcdSelectedLineTest, ClearingTheFrameClearsTheReading)
{
    text8(0, 8, "DONE");
    lcd_clear();
    EXPECT_EQ(lcd_reading(), "");
}

}  // namespace
