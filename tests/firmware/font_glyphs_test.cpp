// The packed 5 x 7 and 8 x 8 glyph tables: bit order and the pictures the screens rely on.
// Sizes, art format, the spacing column and the empty row above the 5 x 7 text are compile-time
// checks in the table sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "tables/glyphs.h"

namespace {

// Row 0 is the top row of the glyph in both fonts.
bool font5_pixel(int code, int x, int row)
{
    return (font5_glyphs[5 * (code - FONT5_FIRST) + x] & (0x40u >> row)) != 0;
}

bool font8_pixel(int code, int x, int row)
{
    return (font8_glyphs[8 * (code - FONT8_FIRST) + x] & (1u << row)) != 0;
}

// The 8 x 8 glyph as 8 lines of '#'/'.', top row first, for readable failure messages.
std::string font8_picture(int code)
{
    std::string s;
    for (int row = 0; row < 8; ++row) {
        for (int x = 0; x < 8; ++x) {
            s += font8_pixel(code, x, row) ? '#' : '.';
        }
        s += '\n';
    }
    return s;
}

// Smallest box holding every set pixel of an 8 x 8 glyph.
struct Box {
    int x0 = 8, y0 = 8, x1 = -1, y1 = -1;
};

Box font8_box(int code)
{
    Box b;
    for (int x = 0; x < 8; ++x) {
        for (int row = 0; row < 8; ++row) {
            if (font8_pixel(code, x, row)) {
                b.x0 = std::min(b.x0, x);
                b.x1 = std::max(b.x1, x);
                b.y0 = std::min(b.y0, row);
                b.y1 = std::max(b.y1, row);
            }
        }
    }
    return b;
}

int font8_row_width(int code, int row)
{
    int n = 0;
    for (int x = 0; x < 8; ++x) {
        n += font8_pixel(code, x, row) ? 1 : 0;
    }
    return n;
}

TEST(Font5Glyphs, ArtRowZeroIsBitSixAndTheBottomRowBitZero)
{
    // 'T': its bar is the top art row, its stem the middle column all the way down.
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(font5_glyphs[5 * ('T' - FONT5_FIRST) + k], k == 2 ? 0x7F : 0x40) << k;
    }
    // '_' lies on the bottom row only.
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(font5_glyphs[5 * ('_' - FONT5_FIRST) + k], 0x01) << k;
    }
}

TEST(Font5Glyphs, ArrowsPointTheirWay)
{
    // The tip is a single pixel in the middle column; the other end is the bare shaft.
    auto row_is_only_middle = [](int code, int row) {
        for (int x = 0; x < 5; ++x) {
            if (font5_pixel(code, x, row) != (x == 2)) {
                return false;
            }
        }
        return true;
    };
    auto row_wider_than_shaft = [](int code, int row) {
        return font5_pixel(code, 1, row) && font5_pixel(code, 3, row);
    };
    EXPECT_TRUE(row_is_only_middle(128, 0));  // up
    EXPECT_TRUE(row_wider_than_shaft(128, 1));
    EXPECT_FALSE(row_wider_than_shaft(128, 5));
    EXPECT_TRUE(row_is_only_middle(129, 6));  // down
    EXPECT_TRUE(row_wider_than_shaft(129, 5));
    EXPECT_FALSE(row_wider_than_shaft(129, 1));
    EXPECT_TRUE(row_is_only_middle(130, 0));  // up and down
    EXPECT_TRUE(row_is_only_middle(130, 6));
    EXPECT_TRUE(row_wider_than_shaft(130, 1));
    EXPECT_TRUE(row_wider_than_shaft(130, 5));
}

TEST(Font8Glyphs, ArtRowZeroIsBitZero)
{
    // 'T': bar on the top row over columns 1..6, stem in columns 3..4 down to row 6.
    const uint8_t* t = &font8_glyphs[8 * ('T' - FONT8_FIRST)];
    const uint8_t expected_t[8] = {0x00, 0x01, 0x01, 0x7F, 0x7F, 0x01, 0x01, 0x00};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(t[k], expected_t[k]) << k;
    }
    // '_' is the full-width underline on row 7, so a row of them joins up.
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(font8_glyphs[8 * ('_' - FONT8_FIRST) + k], 0x80) << k;
    }
}

TEST(Font8Glyphs, DegreeRingsFillRowsZeroToThreeOfColumnsTwoToFive)
{
    // "|C" must read as degrees Celsius: the ring sits high and just left of the letter's stem.
    for (int code : {124, 138}) {
        const Box b = font8_box(code);
        EXPECT_EQ(b.x0, 2) << code << "\n" << font8_picture(code);
        EXPECT_EQ(b.x1, 5) << code;
        EXPECT_EQ(b.y0, 0) << code;
        EXPECT_EQ(b.y1, 3) << code;
        EXPECT_FALSE(font8_pixel(code, 3, 1) || font8_pixel(code, 4, 1) || font8_pixel(code, 3, 2) ||
                     font8_pixel(code, 4, 2))
            << code << ": a ring is hollow\n"
            << font8_picture(code);
    }
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(font8_glyphs[8 * (138 - FONT8_FIRST) + k], font8_glyphs[8 * (124 - FONT8_FIRST) + k]) << k;
    }
}

TEST(Font8Glyphs, TrianglesAreSevenWideInRowsTwoToFiveAndPointTheirWay)
{
    struct Case {
        int code;
        int base_row;  // the 7-pixel row
        int tip_row;   // the 1-pixel row
    };
    for (const Case c : {Case{'{', 5, 2}, Case{'}', 2, 5}}) {
        const Box b = font8_box(c.code);
        EXPECT_EQ(b.y0, 2) << font8_picture(c.code);
        EXPECT_EQ(b.y1, 5) << font8_picture(c.code);
        EXPECT_EQ(font8_row_width(c.code, c.base_row), 7) << font8_picture(c.code);
        EXPECT_EQ(font8_row_width(c.code, c.tip_row), 1) << font8_picture(c.code);
        // solid: each row is one run of pixels
        for (int row = 2; row <= 5; ++row) {
            int runs = 0;
            for (int x = 0; x < 8; ++x) {
                runs += font8_pixel(c.code, x, row) && (x == 0 || !font8_pixel(c.code, x - 1, row)) ? 1 : 0;
            }
            EXPECT_EQ(runs, 1) << "row " << row << "\n" << font8_picture(c.code);
        }
    }
}

TEST(Font8Glyphs, BoxPiecesJoinAtTheCentreBars)
{
    // Vertical bar in columns 3..4, horizontal bar in rows 3..4; each piece has the arms it names.
    struct Piece {
        int code;
        bool up, down, left, right;
    };
    const Piece pieces[] = {
        {130, true, true, false, false},  {131, false, true, false, true}, {132, false, true, true, false},
        {133, true, false, false, true},  {134, true, false, true, false}, {135, false, false, true, true},
        {136, true, false, true, true},   {137, true, true, true, true},
    };
    for (const Piece& p : pieces) {
        const bool horizontal = p.left || p.right;
        std::string expected;
        for (int row = 0; row < 8; ++row) {
            for (int x = 0; x < 8; ++x) {
                const bool in_vbar = x == 3 || x == 4;
                const bool in_hbar = row == 3 || row == 4;
                bool on = false;
                if (in_vbar && row <= 4 && p.up) on = true;
                if (in_vbar && row >= 3 && p.down) on = true;
                if (in_hbar && x <= 4 && p.left) on = true;
                if (in_hbar && x >= 3 && p.right) on = true;
                if (in_vbar && in_hbar && horizontal) on = true;
                expected += on ? '#' : '.';
            }
            expected += '\n';
        }
        EXPECT_EQ(font8_picture(p.code), expected) << "code " << p.code;
    }
}

TEST(Font8Glyphs, WaveLiesInRowsOneAndTwo)
{
    const Box b = font8_box(127);
    EXPECT_EQ(b.y0, 1) << font8_picture(127);
    EXPECT_EQ(b.y1, 2) << font8_picture(127);
}

}  // namespace
