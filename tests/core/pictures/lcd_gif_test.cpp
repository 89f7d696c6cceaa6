// The GIF of the LCD as a viewer plays it: decoded by Qt, every picture drawn over the ones
// before and shown for its delay, it must give back each recorded frame for exactly its event
// points; and it must stay small: one picture for a still, only the changed box for a change.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/instrument/instrument.h"
#include "core/pictures/lcd_gif.h"
#include "core/pictures/lcd_recorder.h"
#include "core/pictures/png_codec.h"
#include "recording_panel.h"
#include "support/frame_check.h"
#include "support/gif_timeline.h"
#include "ui/keys.h"

namespace {

// Lights the given pixels on top of a frame, blank unless one is passed. The frame is taken by
// value, so the caller's own stays as it was. Coordinates aren't checked and must lie within the
// LCD.
LcdFrame with_pixels(std::initializer_list<std::pair<int, int>> pixels, LcdFrame frame = {})
{
    for (const auto& [x, y] : pixels) {
        // A byte holds eight pixels of one column, and a page of LCD_WIDTH bytes covers eight
        // rows. Pixel (57, 33) is therefore in page 4, at byte 114 * 4 + 57 = 513, under mask 1.
        frame.bytes[LCD_WIDTH * (y / 8) + x] |= pixel_bit_mask[y % 8];
    }
    return frame;
}

LcdFrame all_dark()
{
    LcdFrame frame;
    for (uint8_t& b : frame.bytes) {
        b = 0xFF;
    }
    return frame;
}

// The frame at every event point of a power-on: the whole splash, the altimeter page, then the
// centre button opens the main menu and the knob walks down it.
std::vector<LcdFrame> splash_into_main_menu()
{
    firmware_test_reset();
    RecordingPanel panel;
    instrument_attach_panel(&panel);
    std::vector<LcdFrame> frames;
    instrument_on();
    // The frame right after power-on is the first event point. From here on each advance adds one
    // more, so the list has one entry more than there were advances.
    frames.push_back(lcd_frame);
    const auto run = [&](int n) {
        for (int i = 0; i < n; ++i) {
            instrument_advance();
            frames.push_back(lcd_frame);
        }
    };
    run(SPLASH_FRAME_COUNT + 20);
    // Each key is stored before the advances that follow it, which gives the instrument seven
    // event points to act on it and redraw before the next key arrives.
    for (const uint8_t key : {KEY_SELECT, KEY_KNOB_CW, KEY_KNOB_CW, KEY_KNOB_CW, KEY_KNOB_CCW}) {
        key_store(key);
        run(7);
    }
    // The instrument was given the address of the local panel, so the reset is done while that
    // panel still exists. It also keeps the state of the menu walk out of whatever runs next.
    firmware_test_reset();
    return frames;
}

// Eight event points with six changes: the second and third frames are equal and share a picture.
// With the first picture that makes the 7 the test case expects.
std::vector<LcdFrame> corner_pixels()
{
    const LcdFrame blank{};
    return {blank,
            with_pixels({{0, 0}}),
            with_pixels({{0, 0}}),
            blank,
            with_pixels({{LCD_WIDTH - 1, LCD_HEIGHT - 1}}),
            with_pixels({{LCD_WIDTH - 1, 0}, {0, LCD_HEIGHT - 1}}),
            with_pixels({{57, 7}, {57, 8}}),  // across a page boundary
            blank};
}

std::vector<LcdFrame> alternating_full_screens()
{
    std::vector<LcdFrame> frames;
    for (int i = 0; i < 9; ++i) {
        // Two blank frames, then a dark one, three times over. The nine event points form six
        // runs, so six pictures are expected, and each change covers the full screen.
        frames.push_back(i % 3 == 2 ? all_dark() : LcdFrame{});
    }
    return frames;
}

// Frames of noise: the least compressible pictures an LCD can make.
std::vector<LcdFrame> busy_frames()
{
    std::vector<LcdFrame> frames(4);
    // A fixed seed makes the noise the same on every run, so a failure can be repeated. Bits 16 to
    // 23 are taken because the low bits of a generator that wraps at a power of two repeat after
    // very few steps.
    uint32_t state = 12345;
    for (LcdFrame& frame : frames) {
        for (uint8_t& b : frame.bytes) {
            state = state * 1103515245U + 12345U;
            b = static_cast<uint8_t>(state >> 16);
        }
    }
    return frames;
}

// With a single frame the loop in record() doesn't run at all: the frame given at the start must
// still come out as one picture lasting one event point.
std::vector<LcdFrame> one_frame_only()
{
    return {with_pixels({{3, 60}, {100, 2}})};
}

// Records the frames in memory and returns the finished GIF. The list must not be empty, since
// front() is handed to the recorder as its first event point; that is also why the loop starts at
// 1. The checks are EXPECT and not ASSERT because ASSERT can't be used in a function that returns
// a value.
std::string record(const std::vector<LcdFrame>& frames)
{
    std::string gif;
    std::string error;
    // Declared after the string it writes to, so the recorder is destroyed first and its target
    // outlives it.
    LcdRecorder recorder;
    EXPECT_TRUE(recorder.start_in_memory(gif, frames.front(), error)) << error;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        recorder.frame(frames[i]);
    }
    EXPECT_TRUE(recorder.finish(error)) << error;
    return gif;
}

// The first event point where two timelines differ, for a readable failure.
::testing::AssertionResult same_timeline(const std::vector<LcdFrame>& played, const std::vector<LcdFrame>& recorded)
{
    if (played.size() != recorded.size()) {
        return ::testing::AssertionFailure()
               << "the GIF plays " << played.size() << " event points, " << recorded.size() << " were recorded";
    }
    for (std::size_t i = 0; i < played.size(); ++i) {
        if (std::memcmp(played[i].bytes, recorded[i].bytes, sizeof played[i].bytes) != 0) {
            return ::testing::AssertionFailure() << "event point " << i << " shows another frame";
        }
    }
    return ::testing::AssertionSuccess();
}

// One recording to play back. The frames come from a function and not as a ready list, so the
// instrument runs only when the test does, not while the cases are being registered.
struct RoundTripCase {
    const char* name;
    std::function<std::vector<LcdFrame>()> frames;
    int pictures;  // GIF pictures: one per change plus the first
};

class LcdGifRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(LcdGifRoundTripTest, PlaysBackEveryEventPointsFrame)
{
    const std::vector<LcdFrame> frames = GetParam().frames();
    const GifTimeline played = play_gif(record(frames));
    ASSERT_EQ(played.error, "");
    EXPECT_TRUE(same_timeline(played.event_points, frames));
    // A count of 0 switches this check off. The splash walk uses it because its number of changes
    // depends on what the instrument draws; a separate test counts those changes from the frames
    // themselves.
    if (GetParam().pictures > 0) {
        EXPECT_EQ(played.pictures.size(), static_cast<std::size_t>(GetParam().pictures));
    }
}

INSTANTIATE_TEST_SUITE_P(Recordings,
                         LcdGifRoundTripTest,
                         ::testing::Values(RoundTripCase{"SplashIntoTheMainMenu", splash_into_main_menu, 0},
                                           RoundTripCase{"PixelsInTheCornersAndAcrossAPage", corner_pixels, 7},
                                           RoundTripCase{"AlternatingFullScreens", alternating_full_screens, 6},
                                           RoundTripCase{"OneFrameOnly", one_frame_only, 1},
                                           RoundTripCase{"BusyFramesOfNoise", busy_frames, 4}),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(LcdGif, TheSplashAndTheMenuCostAPicturePerChangeAndNoneForAStill)
{
    const std::vector<LcdFrame> frames = splash_into_main_menu();
    std::size_t changes = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        // Compares each frame with the one before it. The first frame has none before it and isn't
        // counted, which is why one is added to the expected number of pictures below.
        changes += std::memcmp(frames[i].bytes, frames[i - 1].bytes, sizeof frames[i].bytes) != 0 ? 1 : 0;
    }
    // Makes sure that at least 20 event points repeat the frame before them. Without such
    // stretches a recorder that wrote a picture for every event point could pass too.
    ASSERT_LT(changes + 20, frames.size()) << "the walk should have still stretches";
    EXPECT_EQ(play_gif(record(frames)).pictures.size(), changes + 1);
}

TEST(LcdGif, IsAFor_everLoopingGif89aOfTheLcdAtTwiceItsSizeInTwoColours)
{
    const GifTimeline played = play_gif(record(corner_pixels()));
    ASSERT_EQ(played.error, "");
    EXPECT_EQ(played.version, "GIF89a");
    EXPECT_EQ(played.width, 228);
    EXPECT_EQ(played.height, 128);
    ASSERT_EQ(played.palette.size(), 2u);
    // The saved PNG's colours: the LCD's light grey ground and black.
    EXPECT_EQ(played.palette[0].Red, LCD_GROUND_GREY);
    EXPECT_EQ(played.palette[0].Green, LCD_GROUND_GREY);
    EXPECT_EQ(played.palette[0].Blue, LCD_GROUND_GREY);
    // The channels are unsigned, so the sum is 0 only if all three are 0, which is black.
    EXPECT_EQ(played.palette[1].Red + played.palette[1].Green + played.palette[1].Blue, 0);
    EXPECT_EQ(played.background, 0);
    EXPECT_TRUE(played.loops_for_ever);
    for (const GifPicture& picture : played.pictures) {
        // Pictures after the first may cover only a part of the screen, so what was drawn earlier
        // has to stay in place under them.
        EXPECT_EQ(picture.disposal, GIF_DISPOSE_DO_NOT);
    }
}

// A change from the common starting frame. The frame after the change is given whole, so pixels
// that are to stay lit must be listed again, and one left out counts as cleared.
struct ChangeCase {
    const char* name;
    LcdFrame after;
    GifPicture box;  // left, top, width, height in GIF pixels
};

class LcdGifChangedBoxTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(LcdGifChangedBoxTest, ASecondPictureCoversOnlyTheChangedPixels)
{
    // Must agree with the pixels repeated in the cases below: (20, 20) and (21, 20) are what each
    // expected box is worked out against.
    const LcdFrame before = with_pixels({{20, 20}, {21, 20}});
    const GifTimeline played = play_gif(record({before, GetParam().after}));
    ASSERT_EQ(played.error, "");
    ASSERT_EQ(played.pictures.size(), 2u);
    EXPECT_EQ(played.pictures[0].width, 228);
    EXPECT_EQ(played.pictures[0].height, 128);
    const GifPicture& second = played.pictures[1];
    const GifPicture& box = GetParam().box;
    EXPECT_EQ(second.left, box.left);
    EXPECT_EQ(second.top, box.top);
    EXPECT_EQ(second.width, box.width);
    EXPECT_EQ(second.height, box.height);
}

// Boxes are in GIF pixels, twice the LCD's. Pixel (57, 33) gives left 114, top 66 and a size of 2
// x 2. The column's changed pixels run from row 5 to row 17, which is 13 rows: top 10, height 26,
// so the box follows the pixels and isn't widened to whole pages. Two changes in opposite corners
// share one box, here the full 228 x 128.
INSTANTIATE_TEST_SUITE_P(
    Changes,
    LcdGifChangedBoxTest,
    ::testing::Values(
        ChangeCase{"OnePixelAdded", with_pixels({{20, 20}, {21, 20}, {57, 33}}), {114, 66, 2, 2}},
        ChangeCase{"OnePixelCleared", with_pixels({{20, 20}}), {42, 40, 2, 2}},
        ChangeCase{"AColumnAcrossThreePages", with_pixels({{20, 20}, {21, 20}, {90, 5}, {90, 17}}), {180, 10, 2, 26}},
        ChangeCase{"TheBottomRightCorner", with_pixels({{20, 20}, {21, 20}, {113, 63}}), {226, 126, 2, 2}},
        ChangeCase{"TwoFarApart", with_pixels({{20, 20}, {21, 20}, {0, 63}, {113, 0}}), {0, 0, 228, 128}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

struct StillCase {
    const char* name;
    int64_t event_points;
    // Lists the pictures of the still only; the test appends the delay of the blank frame that
    // ends it.
    std::vector<int> delays;  // hundredths of a second, picture by picture
};

class LcdGifStillTest : public ::testing::TestWithParam<StillCase> {};

// The delay field holds at most 655.35 s: a longer still goes on in one-pixel pictures, and the
// total is exact.
TEST_P(LcdGifStillTest, AStillIsShownForExactlyItsEventPoints)
{
    const LcdFrame still = with_pixels({{0, 0}, {60, 30}});
    std::string gif;
    std::string error;
    LcdGifWriter writer;
    ASSERT_TRUE(writer.open_memory(gif, error)) << error;
    EXPECT_TRUE(writer.add(still, GetParam().event_points));
    // A different frame after the still marks where it ends, so time lost or gained by splitting
    // the delay would show as a shifted change.
    EXPECT_TRUE(writer.add(LcdFrame{}, 1));
    ASSERT_TRUE(writer.close(error)) << error;

    const GifTimeline played = play_gif(gif);
    ASSERT_EQ(played.error, "");
    std::vector<LcdFrame> expected(static_cast<std::size_t>(GetParam().event_points), still);
    expected.push_back(LcdFrame{});
    EXPECT_TRUE(same_timeline(played.event_points, expected));
    std::vector<int> delays;
    for (const GifPicture& picture : played.pictures) {
        delays.push_back(picture.delay);
    }
    std::vector<int> expected_delays = GetParam().delays;
    // The closing blank frame lasts one event point, which is 50 ms or 5 hundredths of a second.
    expected_delays.push_back(5);
    EXPECT_EQ(delays, expected_delays);
    EXPECT_EQ(writer.pictures(), static_cast<int64_t>(expected_delays.size()));
}

// An event point is 5 hundredths, so 13107 of them make 65535, the largest value the 16-bit delay
// field holds. One more makes 65540, split into 65535 and 5; 26215 make 131075, which is twice
// 65535 and 5.
INSTANTIATE_TEST_SUITE_P(Stills,
                         LcdGifStillTest,
                         ::testing::Values(StillCase{"OneEventPoint", 1, {5}},
                                           StillCase{"AThousandEventPoints", 1000, {5000}},
                                           StillCase{"JustWithinOneDelay", 13107, {65535}},
                                           StillCase{"JustPastOneDelay", 13108, {65535, 5}},
                                           StillCase{"PastTwoDelays", 26215, {65535, 65535, 5}}),
                         [](const ::testing::TestParamInfo<StillCase>& info) { return std::string(info.param.name); });

// Nothing differs between the two calls, so there is no changed box to draw, yet the three further
// event points need a picture to carry their delay. It is one LCD pixel, 2 x 2 in the GIF, and the
// total stays 2 + 3 = 5.
TEST(LcdGif, TheSameFrameAddedAgainCarriesItsTimeInOneLcdPixel)
{
    const LcdFrame frame = with_pixels({{0, 0}, {9, 9}});
    std::string gif;
    std::string error;
    LcdGifWriter writer;
    ASSERT_TRUE(writer.open_memory(gif, error)) << error;
    writer.add(frame, 2);
    writer.add(frame, 3);
    ASSERT_TRUE(writer.close(error)) << error;
    const GifTimeline played = play_gif(gif);
    ASSERT_EQ(played.error, "");
    EXPECT_TRUE(same_timeline(played.event_points, std::vector<LcdFrame>(5, frame)));
    ASSERT_EQ(played.pictures.size(), 2u);
    EXPECT_EQ(played.pictures[1].width, 2);
    EXPECT_EQ(played.pictures[1].height, 2);
}

// The reason is the system's own text for the error, without the prefix that the test puts in
// front of it.
struct UnwritableCase {
    const char* name;
    std::string path;
    const char* reason;
};

class LcdGifUnwritableTest : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(LcdGifUnwritableTest, SaysWhyAtOpen)
{
    LcdGifWriter writer;
    std::string error;
    EXPECT_FALSE(writer.open_file(GetParam().path, error));
    EXPECT_FALSE(writer.is_open());
    EXPECT_EQ(error, std::string("cannot open for writing: ") + GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Paths,
                         LcdGifUnwritableTest,
                         ::testing::Values(UnwritableCase{"FolderMissing",
                                                          ::testing::TempDir() + "no/such/folder/lcd.gif",
                                                          "No such file or directory"},
                                           UnwritableCase{"PathIsAFolder", ::testing::TempDir(), "Is a directory"}),
                         [](const ::testing::TestParamInfo<UnwritableCase>& info) {
                             return std::string(info.param.name);
                         });

// Opening succeeds, and only close can tell that no picture was ever added. It has to fail then,
// with a reason of its own, since no system error is involved.
TEST(LcdGif, AGifWithoutPicturesIsNotWritten)
{
    std::string gif;
    std::string error;
    LcdGifWriter writer;
    ASSERT_TRUE(writer.open_memory(gif, error)) << error;
    EXPECT_FALSE(writer.close(error));
    EXPECT_EQ(error, "nothing recorded");
}

// A device that takes no bytes: the failure surfaces when the file is closed, with its reason.
TEST(LcdGif, AFullDiskIsReportedWhenTheGifIsClosed)
{
    LcdGifWriter writer;
    std::string error;
    // /dev/full can be opened like a file but fails each write for lack of space, so the error
    // can't show up at this point.
    ASSERT_TRUE(writer.open_file("/dev/full", error)) << error;
    for (int i = 0; i < 200; ++i) {
        // The result of add is left unchecked on purpose: with buffered output the failure may
        // show at some picture on the way or not before the end. What the test pins down is that
        // close reports it.
        writer.add(i % 2 == 0 ? all_dark() : LcdFrame{}, 1);
    }
    EXPECT_FALSE(writer.close(error));
    EXPECT_EQ(error, "cannot write: No space left on device");
    EXPECT_FALSE(writer.is_open());
}

}  // namespace
