// Two frames compared: the count of differing pixels, the first of them, and the difference
// picture, read back pixel by pixel.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/pictures/frame_diff.h"
#include "core/pictures/frame_image.h"
#include "display/lcd.h"

namespace {

void set(LcdFrame& frame, int x, int y)
{
    frame.bytes[LCD_WIDTH * (y / 8) + x] |= static_cast<uint8_t>(1u << (y % 8));
}

uint32_t be32(const std::string& s, std::size_t at)
{
    uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    }
    return v;
}

// The rows of an RGB PNG made of stored deflate blocks, as frame PNGs are written: for each row
// its filter byte and three bytes a pixel. Empty when the picture is anything else.
std::vector<uint8_t> rgb_rows(const std::string& png, uint32_t& width, uint32_t& height)
{
    std::string zlib;
    width = be32(png, 16);
    height = be32(png, 20);
    if (png[24] != 8 || png[25] != 2) {
        return {};
    }
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const uint32_t length = be32(png, at);
        if (png.compare(at + 4, 4, "IDAT") == 0) {
            zlib += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    std::vector<uint8_t> rows;
    for (std::size_t at = 2; at + 5 <= zlib.size();) {
        const bool last = (zlib[at] & 1) != 0;
        const std::size_t length = static_cast<uint8_t>(zlib[at + 1]) | (static_cast<uint8_t>(zlib[at + 2]) << 8);
        rows.insert(rows.end(), zlib.begin() + static_cast<std::ptrdiff_t>(at + 5),
                    zlib.begin() + static_cast<std::ptrdiff_t>(at + 5 + length));
        at += 5 + length;
        if (last) {
            break;
        }
    }
    return rows;
}

TEST(FrameDiff, IdenticalFramesDifferNowhere)
{
    LcdFrame frame{};
    set(frame, 3, 4);
    const FrameDifference difference = compare_frames(frame, frame);
    EXPECT_EQ(difference.pixels, 0);
    EXPECT_EQ(difference.first_x, -1);
    EXPECT_EQ(difference.first_y, -1);
}

TEST(FrameDiff, CountsEveryDifferingPixelAndNamesTheFirstRowByRow)
{
    LcdFrame actual{};
    LcdFrame expected{};
    set(actual, 100, 2);   // lit only in the actual frame
    set(expected, 7, 2);   // lit only in the expected one, further left on the same row: the first
    set(actual, 5, 10);    // lit in both
    set(expected, 5, 10);
    set(expected, 113, 63);
    const FrameDifference difference = compare_frames(actual, expected);
    EXPECT_EQ(difference.pixels, 3);
    EXPECT_EQ(difference.first_x, 7);
    EXPECT_EQ(difference.first_y, 2);
}

TEST(FrameDiff, PictureIsTheActualFrameWithEveryDifferenceInRed)
{
    LcdFrame actual{};
    LcdFrame expected{};
    set(actual, 0, 0);     // same in both: black
    set(expected, 0, 0);
    set(actual, 20, 30);   // lit only in the actual frame: red
    set(expected, 113, 63);  // lit only in the expected one: red
    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint8_t> rows = rgb_rows(frame_difference_png(actual, expected), width, height);
    ASSERT_EQ(width, static_cast<uint32_t>(LCD_WIDTH * FRAME_FILE_PNG_SCALE));
    ASSERT_EQ(height, static_cast<uint32_t>(LCD_HEIGHT * FRAME_FILE_PNG_SCALE));
    ASSERT_EQ(rows.size(), height * (1 + 3 * width));
    const auto colour = [&](int x, int y) {
        const std::size_t at = static_cast<std::size_t>(y) * (1 + 3 * width) + 1 + 3 * static_cast<std::size_t>(x);
        return std::array<uint8_t, 3>{rows[at], rows[at + 1], rows[at + 2]};
    };
    const std::array<uint8_t, 3> black{0, 0, 0};
    const std::array<uint8_t, 3> red{0xFF, 0, 0};
    const std::array<uint8_t, 3> ground{0xC8, 0xC8, 0xC8};
    // Each LCD pixel is a 2 x 2 block.
    for (int dy = 0; dy < FRAME_FILE_PNG_SCALE; ++dy) {
        for (int dx = 0; dx < FRAME_FILE_PNG_SCALE; ++dx) {
            EXPECT_EQ(colour(0 + dx, 0 + dy), black);
            EXPECT_EQ(colour(40 + dx, 60 + dy), red);
            EXPECT_EQ(colour(226 + dx, 126 + dy), red);
            EXPECT_EQ(colour(2 + dx, 0 + dy), ground);
        }
    }
    int reds = 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            reds += colour(static_cast<int>(x), static_cast<int>(y)) == red ? 1 : 0;
        }
    }
    EXPECT_EQ(reds, 2 * FRAME_FILE_PNG_SCALE * FRAME_FILE_PNG_SCALE);
}

}  // namespace
