// The large digit tables and the icon sheet, read back through the byte layouts the renderers
// use. Each case is a pixel of the art whose value tells a misplaced page, bit, column stride or
// glyph order apart from the right one.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "tables/glyphs.h"
#include "tables/icons.h"

namespace {

struct PixelCase {
    int glyph;  // digit value, or icon index
    int x;
    int y;
    bool on;
};

bool bit(uint8_t byte, int row)
{
    return (byte & (1u << (row % 8))) != 0;
}

// Strip layout: byte 180 * page + 18 * digit + column, bit 0 on top.
bool digit18_pixel(int digit, int x, int y)
{
    return bit(digits18_glyphs[DIGITS18_STRIP * (y / 8) + 18 * digit + x], y);
}

// Slot layout: slot (code - 45), byte 88 * slot + 22 * page + column, bit 0 on top.
bool digit22_pixel(int digit, int x, int y)
{
    const int slot = '0' + digit - DIGITS22_FIRST;
    return bit(digits22_glyphs[DIGITS22_SLOT_BYTES * slot + 22 * (y / 8) + x], y);
}

// Sheet layout: icon i from column 32 * (i % 4) and page 4 * (i / 4); byte 128 * page + column.
bool icon_pixel(int icon, int x, int y)
{
    const int column = 32 * (icon % 4) + x;
    const int page = 4 * (icon / 4) + y / 8;
    return bit(icon_sheet[ICON_SHEET_WIDTH * page + column], y);
}

TEST(DigitTables, Digits18StripHoldsEachDigitInItsOwnColumnsAndPages)
{
    const PixelCase cases[] = {
        {0, 8, 0, true},    // top of the ring: page 0, bit 0
        {0, 8, 22, true},   // bottom of the ring: page 2, bit 6
        {0, 1, 11, true},   // left side: first inked column of the cell
        {0, 16, 11, true},  // right side: last inked column
        {0, 8, 11, false},  // the counter
        {8, 8, 11, true},   // the 8's waist, where the 0 is open
        {7, 1, 0, true},    // the 7's bar runs across the whole top
        {7, 16, 0, true},
        {7, 1, 22, false},
        {4, 1, 16, true},   // the 4's crossbar reaches the left edge in page 2
        {4, 1, 0, false},
        {1, 10, 11, true},  // the 1's stem
        {1, 3, 11, false},
    };
    for (const PixelCase& c : cases) {
        EXPECT_EQ(digit18_pixel(c.glyph, c.x, c.y), c.on)
            << "digit " << c.glyph << " at (" << c.x << ", " << c.y << ")";
    }
}

TEST(DigitTables, Digits22SlotsHoldTheDigitsFromSlotThree)
{
    const PixelCase cases[] = {
        {0, 10, 0, true},    // top of the ring: page 0, bit 0
        {0, 10, 29, true},   // bottom of the ring: page 3, bit 5
        {0, 0, 15, true},    // left side in column 0
        {0, 20, 15, true},   // right side in column 20
        {0, 10, 15, false},  // the counter
        {8, 10, 14, true},   // the 8's waist
        {7, 0, 0, true},
        {7, 20, 0, true},
        {7, 0, 29, false},
        {4, 0, 21, true},    // the 4's crossbar, page 2
        {4, 0, 0, false},
    };
    for (const PixelCase& c : cases) {
        EXPECT_EQ(digit22_pixel(c.glyph, c.x, c.y), c.on)
            << "digit " << c.glyph << " at (" << c.x << ", " << c.y << ")";
    }
}

TEST(IconSheet, IconsSitInTheirOwnCellsOfBothSheetRows)
{
    const PixelCase cases[] = {
        {ICON_QUESTION, 16, 0, true},    // the ring's top
        {ICON_QUESTION, 11, 8, true},    // the question mark's hook
        {ICON_QUESTION, 15, 21, false},  // gap above the dot
        {ICON_QUESTION, 15, 23, true},   // the dot
        {ICON_MESSAGE, 15, 8, true},     // the exclamation bar
        {ICON_MESSAGE, 11, 8, false},    // where the question mark has its hook
        {ICON_MESSAGE, 15, 21, false},
        {ICON_MESSAGE, 15, 23, true},
        {ICON_EXIT, 5, 20, true},        // arrowhead tip at the left
        {ICON_CALIBRATE, 4, 4, true},    // screwdriver tip, upper left
        {ICON_CALIBRATE, 29, 4, false},  // inside the wrench's jaw
        {ICON_CALIBRATE, 24, 29, true},  // screwdriver handle, lower right
        {ICON_VSI, 6, 3, true},          // arrow tip
        {ICON_VSI, 0, 30, false},
        {ICON_VALUES, 0, 2, true},       // outer frame corners
        {ICON_VALUES, 31, 29, true},
        {ICON_VALUES, 0, 1, false},
        {ICON_ALTITUDE, 16, 3, true},    // the 12 o'clock tick
        {ICON_ALTITUDE, 31, 16, true},   // the dial's right edge
        {ICON_DISPLAY, 8, 1, true},      // left antenna
        {ICON_DISPLAY, 16, 1, false},
        {ICON_DISPLAY, 6, 30, true},     // a foot, in the sheet's last page
        {ICON_DISPLAY, 16, 30, false},
    };
    for (const PixelCase& c : cases) {
        EXPECT_EQ(icon_pixel(c.glyph, c.x, c.y), c.on)
            << "icon " << c.glyph << " at (" << c.x << ", " << c.y << ")";
    }
}

TEST(IconSheet, EveryIconHasItsOwnPicture)
{
    std::array<std::array<uint8_t, 32 * 4>, ICON_COUNT> pictures{};
    for (int i = 0; i < ICON_COUNT; ++i) {
        int lit = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                if (icon_pixel(i, x, y)) {
                    ++lit;
                    pictures[i][4 * x + y / 8] |= static_cast<uint8_t>(1u << (y % 8));
                }
            }
        }
        EXPECT_GT(lit, 100) << "icon " << i << " is (nearly) empty";
    }
    for (int i = 0; i < ICON_COUNT; ++i) {
        for (int j = i + 1; j < ICON_COUNT; ++j) {
            EXPECT_NE(pictures[i], pictures[j]) << "icons " << i << " and " << j << " are the same";
        }
    }
}

}  // namespace
