// The GIF's LZW encoder against Qt's GIF decoder: pixel indices wrapped in a one-picture GIF with a
// palette of greys must come back as the same indices, whether the codes stay short, grow to 12
// bits, or fill the table so that clear codes start it again.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/pictures/gif_lzw.h"

namespace {

struct LzwCase {
    const char* name;
    int width;
    int height;
    int bits;  // minimum code size: 2^bits colours
    std::function<uint8_t(int x, int y, std::mt19937& random)> pixel;
    bool fills_table;  // so many codes that the table fills at least once
};

// Grey n of 2^bits is n * 255 / (2^bits - 1), so each index has its own colour.
int grey(int index, int bits)
{
    return index * 255 / ((1 << bits) - 1);
}

std::string one_picture_gif(const LzwCase& c, const std::vector<uint8_t>& pixels, std::size_t& data_bytes)
{
    std::string gif = "GIF89a";
    const auto u16 = [&](int v) {
        gif.push_back(static_cast<char>(v & 0xFF));
        gif.push_back(static_cast<char>(v >> 8));
    };
    u16(c.width);
    u16(c.height);
    gif.push_back(static_cast<char>(0x80 | 0x70 | (c.bits - 1)));
    gif.push_back(0);
    gif.push_back(0);
    for (int i = 0; i < (1 << c.bits); ++i) {
        gif.append(3, static_cast<char>(grey(i, c.bits)));
    }
    gif.push_back(0x2C);
    u16(0);
    u16(0);
    u16(c.width);
    u16(c.height);
    gif.push_back(0);
    const std::size_t before = gif.size();
    gif_lzw_encode(pixels, c.bits, gif);
    data_bytes = gif.size() - before;
    gif.push_back(0x3B);
    return gif;
}

class GifLzwTest : public ::testing::TestWithParam<LzwCase> {};

TEST_P(GifLzwTest, QtDecodesTheSameIndices)
{
    const LzwCase& c = GetParam();
    std::mt19937 random(30);
    std::vector<uint8_t> pixels;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            pixels.push_back(c.pixel(x, y, random));
        }
    }
    std::size_t data_bytes = 0;
    const std::string gif = one_picture_gif(c, pixels, data_bytes);
    // Each code is at most 12 bits: more bytes than 4096 codes of 12 bits hold means more codes
    // than the table has entries.
    EXPECT_EQ(data_bytes > GIF_LZW_TABLE_SIZE * 12 / 8, c.fills_table) << data_bytes << " bytes of data";

    QByteArray bytes(gif.data(), static_cast<qsizetype>(gif.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    ASSERT_EQ(image.width(), c.width);
    ASSERT_EQ(image.height(), c.height);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const int expected = grey(pixels[static_cast<std::size_t>(y * c.width + x)], c.bits);
            ASSERT_EQ(qRed(image.pixel(x, y)), expected) << "pixel (" << x << ", " << y << ")";
        }
    }
}

uint8_t noise2(int, int, std::mt19937& random)
{
    return static_cast<uint8_t>(random() & 1);
}

uint8_t noise256(int, int, std::mt19937& random)
{
    return static_cast<uint8_t>(random() & 0xFF);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures,
    GifLzwTest,
    ::testing::Values(
        LzwCase{"OnePixel", 1, 1, 2, [](int, int, std::mt19937&) { return uint8_t{1}; }, false},
        LzwCase{
            "OneColourRunsToTwelveBitCodes", 228, 128, 2, [](int, int, std::mt19937&) { return uint8_t{0}; }, false},
        LzwCase{"StripesOfTheLcd",
                228,
                128,
                2,
                [](int x, int y, std::mt19937&) { return uint8_t((x / 2 + y / 2) % 3 == 0); },
                false},
        // Busy two-colour pictures: the table fills and starts again.
        LzwCase{"TwoColourNoiseFillsTheTable", 456, 256, 2, noise2, true},
        LzwCase{"ByteNoiseFillsTheTableOften", 200, 200, 8, noise256, true}),
    [](const ::testing::TestParamInfo<LzwCase>& info) { return std::string(info.param.name); });

}  // namespace
