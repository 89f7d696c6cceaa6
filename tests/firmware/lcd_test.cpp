#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "display/lcd.h"
#include "support/frame_check.h"
#include "support/test_names.h"
#include "tables/icons.h"
#include "ui/keys.h"

namespace {

using Points = std::set<std::pair<int, int>>;

Points lit_points()
{
    Points points;
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        for (int x = 0; x < LCD_WIDTH; ++x) {
            if (lcd_frame_pixel(lcd_frame, x, y)) {
                points.insert({x, y});
            }
        }
    }
    return points;
}

class LcdTest : public ::testing::Test {
protected:
    void SetUp() override { firmware_test_reset(); }
};

TEST_F(LcdTest, PixelAddressesPageMajorBytesWithBitZeroOnTop)
{
    lcd_pixel(113, 63, 1);
    EXPECT_EQ(lcd_frame.bytes[911], 0x80);
    lcd_pixel(0, 0, 1);
    EXPECT_EQ(lcd_frame.bytes[0], 0x01);
    lcd_pixel(5, 9, 1);
    EXPECT_EQ(lcd_frame.bytes[114 + 5], 0x02);
}

TEST_F(LcdTest, PixelOutsideTheDisplayChangesNothing)
{
    lcd_pixel(114, 0, 1);
    lcd_pixel(0, 64, 1);
    lcd_pixel(255, 255, 1);
    EXPECT_TRUE(lit_points().empty());
}

TEST_F(LcdTest, ClearingAPixelKeepsTheRestOfItsByte)
{
    lcd_frame.bytes[114 * 2 + 7] = 0xFF;
    lcd_pixel(7, 19, 0);
    EXPECT_EQ(lcd_frame.bytes[114 * 2 + 7], 0xF7);
}

struct LineCase {
    int x0, y0, x1, y1;
    std::vector<std::pair<int, int>> expected;
};

class LineTest : public LcdTest, public ::testing::WithParamInterface<LineCase> {};

// The tie rule moves only the major coordinate when the decision value is 0, so the same segment
// drawn in the two directions lights different pixels.
TEST_P(LineTest, LightsExactlyTheBresenhamPixels)
{
    const LineCase& c = GetParam();
    lcd_line(c.x0, c.y0, c.x1, c.y1, 1);
    EXPECT_EQ(lit_points(), Points(c.expected.begin(), c.expected.end()));
}

INSTANTIATE_TEST_SUITE_P(Lines,
                         LineTest,
                         ::testing::Values(LineCase{0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
                                           LineCase{4, 2, 0, 0, {{4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}}},
                                           LineCase{5, 5, 5, 5, {{5, 5}}},
                                           LineCase{0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
                                           LineCase{2, 0, 0, 4, {{2, 0}, {2, 1}, {1, 2}, {1, 3}, {0, 4}}},
                                           LineCase{0, 4, 2, 0, {{0, 4}, {0, 3}, {1, 2}, {1, 1}, {2, 0}}},
                                           // points above row 0 wrap to rows 252..255 and are clipped
                                           LineCase{0, 2, 4, -2, {{0, 2}, {1, 1}, {2, 0}}},
                                           // a coordinate of 256 + n lands on n
                                           LineCase{258, 1, 260, 1, {{2, 1}, {3, 1}, {4, 1}}}),
                         [](const ::testing::TestParamInfo<LineCase>& info) {
                             const LineCase& c = info.param;
                             return "From" + signed_name(c.x0) + "_" + signed_name(c.y0) + "To" + signed_name(c.x1) +
                                    "_" + signed_name(c.y1);
                         });

TEST_F(LcdTest, LineWithNegativeEndDrawsOnlyItsVisiblePoints)
{
    lcd_line(0, 10, 9, -4, 1);
    const Points points = lit_points();
    ASSERT_FALSE(points.empty());
    for (const auto& [x, y] : points) {
        EXPECT_GE(y, 0);
        EXPECT_LE(y, 10);
    }
    EXPECT_EQ(points.count({0, 10}), 1u);
    // 15 points in all (dy + 1), of which rows -1..-4 are clipped
    EXPECT_EQ(points.size(), 11u);
}

TEST_F(LcdTest, RectOfTheWholeDisplayDrawsItsBorder)
{
    lcd_rect(0, 0, 113, 63, 1);
    EXPECT_EQ(lit_pixels(0, 0, 113, 63), 2 * 114 + 2 * 62);
    EXPECT_EQ(lit_pixels(1, 1, 112, 62), 0);
}

TEST_F(LcdTest, RectWithEqualColumnsIsOneVerticalLine)
{
    lcd_rect(20, 10, 20, 30, 1);
    EXPECT_EQ(lit_pixels(20, 10, 20, 30), 21);
    EXPECT_EQ(lit_pixels(0, 0, 113, 63), 21);
}

TEST_F(LcdTest, FillCoversColumnsUpToButExcludingTheEnd)
{
    lcd_fill(109, 8, 114, 19, 1);
    EXPECT_EQ(lit_pixels(109, 8, 113, 19), 5 * 12);
    EXPECT_EQ(lit_pixels(0, 0, 113, 63), 5 * 12);

    lcd_clear();
    lcd_fill(10, 0, 10, 63, 1);
    lcd_fill(12, 0, 11, 63, 1);
    EXPECT_EQ(lit_pixels(0, 0, 113, 63), 0);

    lcd_fill(3, 20, 5, 10, 1);  // rows given bottom first
    EXPECT_EQ(lit_pixels(3, 10, 4, 20), 2 * 11);
}

TEST_F(LcdTest, FillUpToColumn255StopsWithoutWrapping)
{
    lcd_fill(250, 0, 255, 3, 1);  // all off-screen; must terminate
    EXPECT_EQ(lit_pixels(0, 0, 113, 63), 0);
}

TEST_F(LcdTest, IconReplacesWholeBytesOfItsArea)
{
    for (uint8_t& b : lcd_frame.bytes) {
        b = 0xFF;
    }
    lcd_icon(5);
    const int source = 512 + 32;
    for (int q = 0; q < 4; ++q) {
        for (int k = 0; k < 32; ++k) {
            ASSERT_EQ(lcd_frame.bytes[114 * (2 + q) + 4 + k], icon_sheet[source + 128 * q + k]) << q << "," << k;
        }
    }
    // bytes around the area are untouched
    EXPECT_EQ(lcd_frame.bytes[114 * 2 + 3], 0xFF);
    EXPECT_EQ(lcd_frame.bytes[114 * 2 + 36], 0xFF);
    EXPECT_EQ(lcd_frame.bytes[114 * 1 + 4], 0xFF);
    EXPECT_EQ(lcd_frame.bytes[114 * 6 + 4], 0xFF);
}

TEST_F(LcdTest, IconZeroSitsOnPagesOneToFourFromColumnThree)
{
    for (uint8_t& b : lcd_frame.bytes) {
        b = 0xFF;
    }
    lcd_icon(0);
    for (int q = 0; q < 4; ++q) {
        for (int k = 0; k < 32; ++k) {
            ASSERT_EQ(lcd_frame.bytes[114 * (1 + q) + 3 + k], icon_sheet[128 * q + k]);
        }
    }
    EXPECT_EQ(lcd_frame.bytes[114 * 1 + 2], 0xFF);
    EXPECT_EQ(lcd_frame.bytes[114 * 5 + 3], 0xFF);
}

TEST_F(LcdTest, IconIndexAboveSevenDrawsNothing)
{
    lcd_icon(8);
    lcd_icon(255);
    EXPECT_EQ(lit_pixels(0, 0, 113, 63), 0);
}

TEST_F(LcdTest, DrawingAndClearingNeverTouchThePendingKey)
{
    key_pending = KEY_F2;
    lcd_line(-500, -500, 900, 900, 1);
    lcd_fill(0, 0, 255, 255, 1);
    for (uint8_t i = 0; i < 10; ++i) {
        lcd_icon(i);
    }
    lcd_pixel(255, 255, 1);
    lcd_clear();
    EXPECT_EQ(key_pending, KEY_F2);
    EXPECT_EQ(lit_pixels(0, 0, 113, 63), 0);
}

}  // namespace

namespace {

// The column fast path must light exactly what lcd_pixel would, pixel by pixel, for every row
// position including those that wrap past 255 and those below the display.
TEST(LcdColumnBits, MatchesPixelByPixelForEveryRowAndPattern)
{
    for (int x : {0, 57, 113, 114, 200, 255}) {
        for (int y = 0; y < 256; ++y) {
            for (int bits : {0x01, 0x80, 0xA5, 0xFF, 0x3C}) {
                firmware_test_reset();
                for (int r = 0; r < 8; ++r) {
                    if ((bits & (1 << r)) != 0) {
                        lcd_pixel(static_cast<uint8_t>(x), static_cast<uint8_t>(y + r), 1);
                    }
                }
                const LcdFrame expected = lcd_frame;
                lcd_clear();
                lcd_set_column_bits(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(bits));
                ASSERT_EQ(std::memcmp(expected.bytes, lcd_frame.bytes, sizeof expected.bytes), 0)
                    << "x " << x << " y " << y << " bits " << bits;
            }
        }
    }
}

}  // namespace

namespace {

// A glyph page drawn as one run must light what its columns drawn one by one light, over a
// ground that is already drawn on (the run ORs, never overwrites): every start column, including
// runs that cross the right edge and wrap past 255, every row, and the three glyph widths.
TEST(LcdColumnRun, MatchesColumnByColumnForEveryPlaceAndWidth)
{
    uint8_t bits[22];
    for (int k = 0; k < 22; ++k) {
        bits[k] = static_cast<uint8_t>(k % 5 == 0 ? 0 : 37 * k + 11);
    }
    LcdFrame ground;
    for (int i = 0; i < LCD_FRAME_BYTES; ++i) {
        ground.bytes[i] = static_cast<uint8_t>(i % 3 == 0 ? 0x5A : 0);
    }
    for (int count : {1, 8, 18, 22}) {
        for (int x = 0; x < 256; ++x) {
            for (int y = 0; y < 256; ++y) {
                lcd_frame = ground;
                for (int k = 0; k < count; ++k) {
                    lcd_set_column_bits(static_cast<uint8_t>(x + k), static_cast<uint8_t>(y), bits[k]);
                }
                const LcdFrame expected = lcd_frame;
                lcd_frame = ground;
                lcd_set_columns(static_cast<uint8_t>(x), static_cast<uint8_t>(y), bits, static_cast<uint8_t>(count));
                ASSERT_EQ(std::memcmp(expected.bytes, lcd_frame.bytes, sizeof expected.bytes), 0)
                    << "x " << x << " y " << y << " count " << count;
            }
        }
    }
}

}  // namespace
