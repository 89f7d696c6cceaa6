#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/fonts.h"
#include "display/lcd.h"
#include "support/frame_check.h"
#include "tables/glyphs.h"

namespace {

bool font8_bit(char c, int column, int row)
{
    const int index = static_cast<uint8_t>(c) - FONT8_FIRST;
    return (font8_glyphs[8 * index + column] & (1u << row)) != 0;
}

bool font5_bit(char c, int column, int row_from_top)
{
    if (column == 5) {
        return false;
    }
    const int index = static_cast<uint8_t>(c) - FONT5_FIRST;
    return (font5_glyphs[5 * index + column] & (0x80u >> row_from_top)) != 0;
}

bool on(int x, int y)
{
    return lcd_frame_pixel(lcd_frame, x, y);
}

void fill_frame()
{
    std::memset(lcd_frame.bytes, 0xFF, sizeof lcd_frame.bytes);
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override { firmware_test_reset(); }
};

TEST_F(FontTest, EmptyTextDrawsNothingInAnyFont)
{
    font5_text(0, 10, "", 0);
    font8_text(0, 10, "", 0, 1, 1);
    font8_text(0, 10, "", 1, 1, 0);
    digits18_text(0, 10, "");
    digits22_text(0, 10, "");
    EXPECT_EQ(lit_pixels(0, 0, 113, 63), 0);
}

TEST_F(FontTest, Font8NormalSetsOnlyGlyphPixels)
{
    font8_text(10, 8, "A", 0, 1, 0);
    for (int k = 0; k < 8; ++k) {
        for (int r = 0; r < 8; ++r) {
            EXPECT_EQ(on(10 + k, 8 + r), font8_bit('A', k, r)) << k << "," << r;
        }
    }
    EXPECT_EQ(lit_pixels(0, 0, 113, 63), lit_pixels(10, 8, 17, 15));
}

TEST_F(FontTest, Font8InverseDefinesEveryPixelOfTheCell)
{
    fill_frame();
    font8_text(0, 8, "A", 0, 1, 1);
    for (int k = 0; k < 8; ++k) {
        for (int r = 0; r < 8; ++r) {
            EXPECT_EQ(on(k, 8 + r), !font8_bit('A', k, r)) << k << "," << r;
        }
    }
}

TEST_F(FontTest, Font8OnlyInverseOneInverts)
{
    font8_text(0, 8, "AB", 0, 1, 0);
    const std::string plain = [] {
        std::string s;
        for (uint8_t b : lcd_frame.bytes) s.push_back(static_cast<char>(b));
        return s;
    }();
    for (uint8_t inverse : {2, 100, 255}) {
        lcd_clear();
        font8_text(0, 8, "AB", 0, 1, inverse);
        EXPECT_EQ(std::memcmp(plain.data(), lcd_frame.bytes, sizeof lcd_frame.bytes), 0) << int(inverse);
    }
}

TEST_F(FontTest, Font8TallDoublesRowsOnATransparentGround)
{
    font8_text(20, 4, "A", 1, 1, 1);  // inverse is ignored in the tall form
    for (int k = 0; k < 8; ++k) {
        for (int r = 0; r < 8; ++r) {
            EXPECT_EQ(on(20 + k, 4 + 2 * r), font8_bit('A', k, r));
            EXPECT_EQ(on(20 + k, 5 + 2 * r), font8_bit('A', k, r));
        }
    }
    EXPECT_EQ(lit_pixels(0, 0, 113, 63), lit_pixels(20, 4, 27, 19));
}

TEST_F(FontTest, Font8TallInkZeroClearsGlyphPixelsAndOtherInksDrawNothing)
{
    fill_frame();
    font8_text(0, 0, "A", 1, 0, 0);
    for (int k = 0; k < 8; ++k) {
        for (int r = 0; r < 8; ++r) {
            EXPECT_EQ(on(k, 2 * r), !font8_bit('A', k, r));
        }
    }
    lcd_clear();
    font8_text(0, 0, "AA", 1, 2, 0);
    EXPECT_EQ(lit_pixels(0, 0, 113, 63), 0);
}

TEST_F(FontTest, Font8PositionsWrapModulo256)
{
    font8_text(250, 0, "AB", 0, 1, 0);
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(on(0, r), font8_bit('A', 6, r));
        EXPECT_EQ(on(1, r), font8_bit('A', 7, r));
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(on(2 + k, r), font8_bit('B', k, r));
        }
    }
    EXPECT_EQ(lit_pixels(10, 0, 113, 63), 0);
}

TEST_F(FontTest, TextRunningPastTheRightEdgeIsCut)
{
    font8_text(100, 8, "ABCDEFGH", 0, 1, 0);
    EXPECT_EQ(lit_pixels(0, 0, 99, 63), 0);
    EXPECT_GT(lit_pixels(100, 8, 113, 15), 0);
}

TEST_F(FontTest, CentringSubtractsHalfTheWidthModulo256)
{
    font8_text(13, 0, " MAIN MENU ", 0, 1, 0);
    const std::string expected(reinterpret_cast<char*>(lcd_frame.bytes), sizeof lcd_frame.bytes);
    lcd_clear();
    font8_text_centred(57, 0, " MAIN MENU ", 0, 1, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(lcd_frame.bytes), sizeof lcd_frame.bytes), expected);

    // centre 4 with three characters starts at 4 - 12 = 248: the text enters from the left edge
    lcd_clear();
    font8_text_centred(4, 0, "ABC", 0, 1, 0);
    for (int r = 0; r < 8; ++r) {
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(on(k, r), font8_bit('B', k, r));
        }
    }
}

TEST_F(FontTest, UnknownCodesDrawNothingButAdvance)
{
    char text[] = {'\x01', static_cast<char>(200), 'A', '\0'};
    font8_text(0, 8, text, 0, 1, 1);
    EXPECT_EQ(lit_pixels(0, 8, 15, 15), 0);
    for (int k = 0; k < 8; ++k) {
        for (int r = 0; r < 8; ++r) {
            EXPECT_EQ(on(16 + k, 8 + r), !font8_bit('A', k, r));
        }
    }
    lcd_clear();
    char small[] = {'\x05', static_cast<char>(250), '\0'};
    font5_text(0, 8, small, 0);  // inverted, yet nothing: no glyph, no cell
    EXPECT_EQ(lit_pixels(0, 0, 113, 63), 0);
    digits22_text(0, 0, "x/9");
    EXPECT_EQ(lit_pixels(0, 0, 43, 63), 0);
    EXPECT_GT(lit_pixels(44, 0, 65, 31), 0);
}

TEST_F(FontTest, ConstantTextIsCutAt31Characters)
{
    // Character 32 of a text starts at 8 * 32 = 256, which wraps to column 0.
    std::string long_text(32, ' ');
    long_text += "WWWWWWWW";
    font8_text(0, 8, long_text.c_str(), 0, 1, 0);
    EXPECT_EQ(lit_pixels(0, 0, 113, 63), 0);

    std::string buffer = long_text;
    font8_text(0, 8, buffer.data(), 0, 1, 0);
    EXPECT_GT(lit_pixels(0, 8, 7, 15), 0);
}

TEST_F(FontTest, Font5InvertsFromTheGivenIndexOn)
{
    struct Case {
        uint8_t invert_from;
        bool first_inverted;
        bool second_inverted;
    };
    for (const Case c : {Case{1, false, true}, Case{0, true, true}, Case{100, false, false}, Case{2, false, false}}) {
        lcd_clear();
        font5_text(0, 10, "AB", c.invert_from);
        for (int ch = 0; ch < 2; ++ch) {
            const bool inverted = ch == 0 ? c.first_inverted : c.second_inverted;
            const char glyph = ch == 0 ? 'A' : 'B';
            for (int k = 0; k < 6; ++k) {
                for (int r = 0; r < 8; ++r) {
                    ASSERT_EQ(on(6 * ch + k, 9 + r), font5_bit(glyph, k, r) != inverted)
                        << "invert_from " << int(c.invert_from) << " char " << ch << " (" << k << "," << r << ")";
                }
            }
        }
    }
}

TEST_F(FontTest, Font5InvertedAtTheTopLosesOnlyTheRowAbove)
{
    font5_text(0, 0, "A", 0);
    for (int k = 0; k < 6; ++k) {
        for (int r = 1; r < 8; ++r) {
            EXPECT_EQ(on(k, r - 1), !font5_bit('A', k, r));
        }
    }
    EXPECT_EQ(lit_pixels(0, 7, 113, 63), 0);
}

TEST_F(FontTest, Font5CentredSeventeenCharactersStartsAtSix)
{
    font5_text_centred(57, 56, "ABCDEFGHIJKLMNOPQ", 100);
    const std::string centred(reinterpret_cast<char*>(lcd_frame.bytes), sizeof lcd_frame.bytes);
    lcd_clear();
    font5_text(6, 56, "ABCDEFGHIJKLMNOPQ", 100);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(lcd_frame.bytes), sizeof lcd_frame.bytes), centred);
    EXPECT_GT(lit_pixels(6, 56, 11, 62), 0);
}

bool digit22_bit(char c, int column, int row)
{
    const int slot = c - DIGITS22_FIRST;
    return (digits22_glyphs[DIGITS22_SLOT_BYTES * slot + 22 * (row / 8) + column] & (1u << (row % 8))) != 0;
}

bool digit18_bit(char c, int column, int row)
{
    const int d = c - '0';
    return (digits18_glyphs[DIGITS18_STRIP * (row / 8) + 18 * d + column] & (1u << (row % 8))) != 0;
}

void expect_digit22_at(char c, int x, int y)
{
    for (int k = 0; k < 22; ++k) {
        for (int r = 0; r < 32; ++r) {
            if (x + k < LCD_WIDTH && y + r < LCD_HEIGHT && digit22_bit(c, k, r)) {
                ASSERT_TRUE(on(x + k, y + r)) << c << " at " << x << ": " << k << "," << r;
            }
        }
    }
}

TEST_F(FontTest, Digits22PointAdvancesTwelveAndSitsOnTheBaseline)
{
    digits22_text(32, 17, "1.25");
    expect_digit22_at('1', 32, 17);
    expect_digit22_at('2', 66, 17);
    expect_digit22_at('5', 88, 17);
    // the dot: 5 x 4 without its corners, columns 56..60, rows 43..46
    EXPECT_EQ(lit_pixels(56, 43, 60, 46), 16);
    EXPECT_FALSE(on(56, 43));
    EXPECT_FALSE(on(60, 46));
    EXPECT_EQ(lit_pixels(54, 0, 61, 63), lit_pixels(56, 43, 60, 46));
}

TEST_F(FontTest, Digits22PlusAndMinusAreDrawnWithLines)
{
    digits22_text(0, 21, " +23");
    EXPECT_EQ(lit_pixels(0, 0, 21, 63), 0);
    EXPECT_EQ(lit_pixels(30, 30, 33, 41), 4 * 12);
    EXPECT_EQ(lit_pixels(26, 34, 37, 37), 12 * 4);
    EXPECT_EQ(lit_pixels(22, 0, 43, 63), 4 * 12 + 12 * 4 - 4 * 4);
    expect_digit22_at('2', 44, 21);
    expect_digit22_at('3', 66, 21);

    lcd_clear();
    digits22_text(0, 0, "-");
    EXPECT_EQ(lit_pixels(4, 13, 15, 16), 48);
    EXPECT_EQ(lit_pixels(0, 0, 113, 63), 48);
}

TEST_F(FontTest, Digits18MinusBarAndDigitPositions)
{
    digits18_text(25, 2, "  -40");
    EXPECT_EQ(lit_pixels(0, 0, 60, 63), 0);
    EXPECT_EQ(lit_pixels(65, 11, 73, 13), 27);
    EXPECT_EQ(lit_pixels(61, 0, 78, 63), 27);
    for (int k = 0; k < 18; ++k) {
        for (int r = 0; r < 24; ++r) {
            if (79 + k < LCD_WIDTH && digit18_bit('4', k, r)) {
                ASSERT_TRUE(on(79 + k, 2 + r));
            }
        }
    }
}

}  // namespace
