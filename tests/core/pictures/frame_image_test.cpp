#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/pictures/frame_image.h"
#include "display/lcd.h"
#include "support/frame_check.h"

namespace {

uint32_t be32(const std::string& s, std::size_t at)
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3]));
}

class FrameImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        firmware_test_reset();
        lcd_pixel(0, 0, 1);
        lcd_pixel(113, 63, 1);
        lcd_pixel(7, 9, 1);
    }
};

TEST_F(FrameImageTest, TextRoundTripsAndMarksPixels)
{
    const std::string text = frame_to_text(lcd_frame);
    ASSERT_EQ(text.size(), 64u * 115u);
    EXPECT_EQ(text[0], '#');
    EXPECT_EQ(text[9 * 115 + 7], '#');
    EXPECT_EQ(text[9 * 115 + 8], '.');
    LcdFrame back{};
    ASSERT_TRUE(frame_from_text(text, back));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back.bytes), 912),
              std::string(reinterpret_cast<char*>(lcd_frame.bytes), 912));
}

TEST_F(FrameImageTest, TextThatIsNotAFrameIsRefused)
{
    std::string text = frame_to_text(lcd_frame);
    LcdFrame back{};
    EXPECT_FALSE(frame_from_text(text.substr(0, text.size() - 2), back));
    text[5] = 'x';
    EXPECT_FALSE(frame_from_text(text, back));
    EXPECT_EQ(back.bytes[0], 0);
    EXPECT_FALSE(frame_from_text("", back));
}

struct NotAFrame {
    const char* name;
    std::string (*make)(const std::string& frame_text);
};

class FrameTextRefusalTest : public FrameImageTest, public ::testing::WithParamInterface<NotAFrame> {};

TEST_P(FrameTextRefusalTest, IsRefusedWithTheFrameCleared)
{
    const std::string text = GetParam().make(frame_to_text(lcd_frame));
    LcdFrame back{};
    std::memset(back.bytes, 0xFF, sizeof back.bytes);
    EXPECT_FALSE(frame_from_text(text, back));
    const LcdFrame cleared{};
    EXPECT_EQ(std::memcmp(back.bytes, cleared.bytes, sizeof back.bytes), 0) << "pixels left set";
}

// The lit pixels at (0, 0) and (7, 9) come before every fault below, so a reader that stops
// without clearing leaves them set.
INSTANTIATE_TEST_SUITE_P(
    Texts,
    FrameTextRefusalTest,
    ::testing::Values(
        NotAFrame{"CutMidRow", [](const std::string& t) { return t.substr(0, 115 * 10 + 50); }},
        NotAFrame{"CutAfterARow", [](const std::string& t) { return t.substr(0, 115 * 10); }},
        NotAFrame{"CutBeforeTheLastLineEnd", [](const std::string& t) { return t.substr(0, t.size() - 1); }},
        NotAFrame{"ForeignCharacter",
                  [](const std::string& t) { return t.substr(0, 115 * 12) + 'x' + t.substr(115 * 12 + 1); }},
        NotAFrame{"RowTooLong",
                  [](const std::string& t) { return t.substr(0, 115 * 12 + 114) + '.' + t.substr(115 * 12 + 114); }}),
    [](const ::testing::TestParamInfo<NotAFrame>& info) { return std::string(info.param.name); });

TEST_F(FrameImageTest, PbmIsOneToOne)
{
    std::istringstream pbm(frame_to_pbm(lcd_frame));
    std::string magic;
    int width = 0;
    int height = 0;
    pbm >> magic >> width >> height;
    ASSERT_EQ(magic, "P1");
    ASSERT_EQ(width, 114);
    ASSERT_EQ(height, 64);
    int on = 0;
    int first = -1;
    for (int i = 0; i < 114 * 64; ++i) {
        int bit = -1;
        pbm >> bit;
        ASSERT_TRUE(bit == 0 || bit == 1);
        on += bit;
        if (bit == 1 && first < 0) {
            first = i;
        }
    }
    EXPECT_EQ(on, 3);
    EXPECT_EQ(first, 0);
}

TEST_F(FrameImageTest, PngHasItsSizeAndWellFormedChunks)
{
    const std::string png = frame_to_png(lcd_frame, 3);
    ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    ASSERT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(png, 16), 114u * 3);
    EXPECT_EQ(be32(png, 20), 64u * 3);
    // every chunk's length leads to the next one, ending with IEND
    std::size_t at = 8;
    std::string last;
    while (at + 8 <= png.size()) {
        const uint32_t length = be32(png, at);
        last = png.substr(at + 4, 4);
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    EXPECT_EQ(last, "IEND");
}

TEST_F(FrameImageTest, FrameFilesByExtensionAndUnwritablePathsSayWhy)
{
    const std::string dir = ::testing::TempDir();
    // The temporary folder is the machine's: another build's tests may run at the same time.
    const std::string path = dir + "zr50_frame_image_" + std::to_string(getpid()) + ".PNG";
    std::string error;
    ASSERT_TRUE(write_frame_file(lcd_frame, path, error)) << error;
    std::ifstream png(path, std::ios::binary);
    std::string head(24, '\0');
    png.read(head.data(), 24);
    EXPECT_EQ(be32(head, 16), 114u * FRAME_FILE_PNG_SCALE);

    EXPECT_FALSE(write_frame_file(lcd_frame, dir + "no/such/folder/frame.png", error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    std::remove(path.c_str());
}

}  // namespace
