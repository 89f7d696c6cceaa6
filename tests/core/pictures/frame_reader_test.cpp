// The frame readers take back exactly what the writers give, in every form, and refuse the rest.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/pictures/frame_image.h"
#include "display/lcd.h"
#include "support/frame_check.h"

namespace {

// The fixture's picture lives in the global lcd_frame. Tests that write it out and read it back
// compare the result byte for byte with that frame, so nothing may draw on the LCD between SetUp
// and the comparison.
class FrameReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        firmware_test_reset();
        // The corners and a few inner pixels, so a transposed or shifted reader shows.
        for (const auto& [x, y] : {std::pair{0, 0}, {113, 0}, {0, 63}, {113, 63}, {7, 9}, {56, 31}, {57, 32}}) {
            lcd_pixel(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 1);
        }
    }

    static bool same(const LcdFrame& a, const LcdFrame& b) { return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0; }
};

TEST_F(FrameReaderTest, PbmRoundTrips)
{
    LcdFrame back{};
    std::string error;
    ASSERT_TRUE(frame_from_pbm(frame_to_pbm(lcd_frame), back, error)) << error;
    EXPECT_TRUE(same(back, lcd_frame));
}

TEST_F(FrameReaderTest, PbmWithCommentsAndPackedPixelsReads)
{
    // The size is spelled out and must match LCD_WIDTH and LCD_HEIGHT, as the loops below append
    // exactly one digit for each LCD pixel. The digits run on without spaces or line ends, which
    // plain PBM allows.
    std::string pbm = "P1\n# made by hand\n114 64\n";
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        for (int x = 0; x < LCD_WIDTH; ++x) {
            pbm += lcd_frame_pixel(lcd_frame, x, y) ? '1' : '0';
        }
    }
    LcdFrame back{};
    std::string error;
    ASSERT_TRUE(frame_from_pbm(pbm, back, error)) << error;
    EXPECT_TRUE(same(back, lcd_frame));
}

TEST_F(FrameReaderTest, PngRoundTripsAtEveryScale)
{
    for (int scale : {1, 2, 3}) {
        LcdFrame back{};
        std::string error;
        // The reader isn't told the scale, so it has to work it out from the picture's size: at
        // scale 2 the PNG is 228 x 128 for an LCD of 114 x 64.
        ASSERT_TRUE(frame_from_png(frame_to_png(lcd_frame, scale), back, error)) << scale << ": " << error;
        EXPECT_TRUE(same(back, lcd_frame)) << scale;
    }
}

TEST_F(FrameReaderTest, RgbPngReadsDarkColoursAsLitPixels)
{
    std::vector<uint8_t> rgb(3 * LCD_WIDTH * LCD_HEIGHT, 0xC8);
    rgb[0] = 0xFF;  // pixel (0, 0) red: dark enough
    rgb[1] = 0;
    rgb[2] = 0;
    LcdFrame back{};
    std::string error;
    ASSERT_TRUE(frame_from_png(rgb_image_to_png(rgb, LCD_WIDTH, LCD_HEIGHT, 2), back, error)) << error;
    EXPECT_TRUE(lcd_frame_pixel(back, 0, 0));
    // The neighbour keeps the 0xC8 grey of the fill and must read as unlit, which shows that the
    // reader separates by darkness and not by "anything but white".
    EXPECT_FALSE(lcd_frame_pixel(back, 1, 0));
}

TEST_F(FrameReaderTest, RefusesWhatIsNoFrame)
{
    const std::string png = frame_to_png(lcd_frame, 2);
    std::string corrupt = png;
    corrupt[40] = static_cast<char>(corrupt[40] ^ 0x01);  // inside IDAT: the CRC no longer matches
    std::string wrong_size = frame_to_pbm(lcd_frame);
    // The replacement relies on the size standing straight after "P1" and its line end: those take
    // offsets 0 to 2, so the six characters of "114 64" start at 3.
    wrong_size.replace(3, 6, "113 64");
    const std::string cases[] = {png.substr(0, png.size() / 2), corrupt, wrong_size, "P1\n114 64\n0 1 2", ""};
    for (const std::string& data : cases) {
        LcdFrame back{};
        back.bytes[0] = 0xFF;
        std::string error;
        // rfind with position 0 is a test for a prefix. Data that starts with P1 goes to the PBM
        // reader and the rest, the empty string included, to the PNG reader.
        EXPECT_FALSE(data.rfind("P1", 0) == 0 ? frame_from_pbm(data, back, error) : frame_from_png(data, back, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(back.bytes[0], 0) << "left cleared";
    }
}

TEST_F(FrameReaderTest, ReadFrameFileTellsTheFormsApart)
{
    const std::string base = ::testing::TempDir() + "zr50_frame_reader";
    for (const char* ext : {".txt", ".pbm", ".png"}) {
        const std::string path = base + ext;
        std::string error;
        ASSERT_TRUE(write_frame_file(lcd_frame, path, error)) << error;
        LcdFrame back{};
        ASSERT_TRUE(read_frame_file(path, back, error)) << ext << ": " << error;
        EXPECT_TRUE(same(back, lcd_frame)) << ext;
        std::remove(path.c_str());
    }
    LcdFrame back{};
    std::string error;
    // /dev/zero never reports an end, so a reader that first tried to take in the whole file would
    // hang here instead of failing.
    EXPECT_FALSE(read_frame_file("/dev/zero", back, error)) << "not a regular file";
    EXPECT_FALSE(read_frame_file(::testing::TempDir(), back, error)) << "a folder";
}

}  // namespace
