// The PNG codec: what it writes it reads back exactly, at any size, and what is not its form it
// refuses with a reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/pictures/png_codec.h"

namespace {

// Bitwise CRC-32 of PNG chunks, written out here as a reference independent of the codec's table.
uint32_t reference_crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<uint8_t>(c);
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

uint32_t be32(const std::string& s, std::size_t at)
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3]));
}

void put_be32(std::string& s, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
    }
}

// Where the chunk of `type` starts (its length field), or npos.
std::size_t chunk_at(const std::string& png, const std::string& type)
{
    for (std::size_t at = 8; at + 12 <= png.size(); at += 12 + be32(png, at)) {
        if (png.compare(at + 4, 4, type) == 0) {
            return at;
        }
    }
    return std::string::npos;
}

// `png` with one byte of a chunk's data changed and the chunk's CRC made right again, so only
// the change itself can be refused.
std::string with_byte(std::string png, const std::string& type, std::size_t offset, uint8_t value)
{
    const std::size_t at = chunk_at(png, type);
    png[at + 8 + offset] = static_cast<char>(value);
    const uint32_t length = be32(png, at);
    put_be32(png, at + 8 + length, reference_crc32(png.substr(at + 4, 4 + length)));
    return png;
}

std::string without_chunk(std::string png, const std::string& type)
{
    const std::size_t at = chunk_at(png, type);
    return png.erase(at, 12 + be32(png, at));
}

PngImage pattern(uint32_t width, uint32_t height, PngColour colour)
{
    PngImage image{width, height, colour, {}};
    const std::size_t size = (colour == PngColour::Rgb ? 3 : 1) * std::size_t{width} * height;
    for (std::size_t i = 0; i < size; ++i) {
        image.pixels.push_back(static_cast<uint8_t>(i * 7 + i / 251));
    }
    return image;
}

struct RoundTrip {
    const char* name;
    uint32_t width;
    uint32_t height;
    PngColour colour;
};

class PngRoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(PngRoundTripTest, DecodesExactlyWhatItEncoded)
{
    const PngImage image = pattern(GetParam().width, GetParam().height, GetParam().colour);
    const std::string png = png_encode(image);
    // Every chunk carries a CRC that an independent CRC-32 agrees with.
    for (const char* type : {"IHDR", "IDAT", "IEND"}) {
        const std::size_t at = chunk_at(png, type);
        ASSERT_NE(at, std::string::npos) << type;
        const uint32_t length = be32(png, at);
        EXPECT_EQ(be32(png, at + 8 + length), reference_crc32(png.substr(at + 4, 4 + length))) << type;
    }
    PngImage back;
    std::string error;
    ASSERT_TRUE(png_decode(png, back, error)) << error;
    EXPECT_EQ(back.width, image.width);
    EXPECT_EQ(back.height, image.height);
    EXPECT_EQ(back.colour, image.colour);
    EXPECT_EQ(back.pixels, image.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Images, PngRoundTripTest,
    ::testing::Values(RoundTrip{"OneGreyPixel", 1, 1, PngColour::Grey},
                      RoundTrip{"SmallRgb", 3, 2, PngColour::Rgb},
                      // Over 65535 bytes of rows: the data spans several stored blocks.
                      RoundTrip{"GreyOverOneStoredBlock", 300, 300, PngColour::Grey},
                      RoundTrip{"RgbOverOneStoredBlock", 229, 129, PngColour::Rgb}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST(PngWriters, ScaleEachPixelIntoABlock)
{
    // 2 x 1 monochrome: dark, light; at scale 3 a 6 x 3 image of black and LCD grey.
    PngImage grey;
    std::string error;
    ASSERT_TRUE(png_decode(mono_image_to_png({true, false}, 2, 1, 3), grey, error)) << error;
    ASSERT_EQ(grey.width, 6u);
    ASSERT_EQ(grey.height, 3u);
    for (std::size_t y = 0; y < 3; ++y) {
        for (std::size_t x = 0; x < 6; ++x) {
            EXPECT_EQ(grey.pixels[y * 6 + x], x < 3 ? 0 : LCD_GROUND_GREY) << x << "," << y;
        }
    }
    PngImage rgb;
    ASSERT_TRUE(png_decode(rgb_image_to_png({1, 2, 3, 4, 5, 6}, 1, 2, 2), rgb, error)) << error;
    ASSERT_EQ(rgb.width, 2u);
    ASSERT_EQ(rgb.height, 4u);
    EXPECT_EQ(rgb.colour, PngColour::Rgb);
    EXPECT_EQ(rgb.pixels, (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3,  //
                                                 4, 5, 6, 4, 5, 6, 4, 5, 6, 4, 5, 6}));
}

struct Refusal {
    const char* name;
    std::string png;
    const char* reason;  // part of the error
};

std::vector<Refusal> refusals()
{
    const std::string good = png_encode(pattern(4, 3, PngColour::Grey));
    std::string bad_crc = good;
    bad_crc[16] = static_cast<char>(bad_crc[16] ^ 0x01);  // inside IHDR's data
    // IHDR: width 0-3, height 4-7, depth 8, colour 9, compression 10, filter 11, interlace 12.
    // IDAT: zlib header 0-1, the stored block's header 2-6, then the first row's filter byte.
    return {
        {"NotAPng", "GIF89a", "not a PNG"},
        {"Empty", "", "not a PNG"},
        {"SignatureOnly", good.substr(0, 8), "cut short"},
        {"ChunkPastTheEnd", good.substr(0, 30), "runs past the end"},
        {"WithoutTheEnd", good.substr(0, good.size() - 12), "cut short"},
        {"BadCrc", bad_crc, "fails its CRC"},
        {"WithoutAHeader", without_chunk(good, "IHDR"), "without a header"},
        {"ZeroWidth", with_byte(good, "IHDR", 3, 0), "no size"},
        {"SixteenBitDepth", with_byte(good, "IHDR", 8, 16), "8-bit"},
        {"Palette", with_byte(good, "IHDR", 9, 3), "8-bit"},
        {"Interlaced", with_byte(good, "IHDR", 12, 1), "interlace"},
        {"TallerThanItsData", with_byte(good, "IHDR", 7, 4), "wrong size"},
        {"NotZlib", with_byte(good, "IDAT", 0, 0x79), "zlib header"},
        {"CompressedBlock", with_byte(good, "IDAT", 2, 0x03), "compressed"},
        {"FilteredRow", with_byte(good, "IDAT", 7, 1), "filtered"},
        {"WithoutImageData", without_chunk(good, "IDAT"), "zlib header"},
    };
}

class PngRefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(PngRefusalTest, SaysWhyAndLeavesTheImageEmpty)
{
    PngImage image = pattern(2, 2, PngColour::Rgb);
    std::string error;
    EXPECT_FALSE(png_decode(GetParam().png, image, error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    EXPECT_EQ(image.width, 0u);
    EXPECT_EQ(image.height, 0u);
    EXPECT_TRUE(image.pixels.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, PngRefusalTest, ::testing::ValuesIn(refusals()),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
