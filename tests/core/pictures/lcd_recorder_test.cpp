// Recording the LCD at the instrument's event points: from start to finish into a file, or only
// the last seconds in a bounded ring; on the instrument's clock, never the host's.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/formats/flight_log.h"
#include "core/sensors/input_source.h"
#include "core/instrument/instrument.h"
#include "core/pictures/lcd_recorder.h"
#include "core/inputs/replay.h"
#include "recording_panel.h"
#include "support/gif_timeline.h"

namespace {

// A different frame for every n: n in binary along the top row.
LcdFrame numbered(int n)
{
    // Each of the low 16 bits of n lights the top pixel of one column: 5 lights columns 0 and 2.
    // Numbers from 0 to 65535 give different frames, and 0 gives the blank one.
    LcdFrame frame{};
    for (int bit = 0; bit < 16; ++bit) {
        if ((n >> bit & 1) != 0) {
            frame.bytes[bit] = 1;
        }
    }
    return frame;
}

std::string read_file(const std::string& path)
{
    // Binary mode and stream buffer iterators keep every byte, including those that formatted
    // input would skip as white space. A file that can't be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool same(const LcdFrame& a, const LcdFrame& b)
{
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

::testing::AssertionResult plays(const std::string& gif, const std::vector<LcdFrame>& expected)
{
    const GifTimeline played = play_gif(gif);
    if (!played.error.empty()) {
        return ::testing::AssertionFailure() << played.error;
    }
    // The lengths are compared before the frames, so the loop can index both lists without a
    // further check.
    if (played.event_points.size() != expected.size()) {
        return ::testing::AssertionFailure()
               << "plays " << played.event_points.size() << " event points, expected " << expected.size();
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (!same(played.event_points[i], expected[i])) {
            return ::testing::AssertionFailure() << "event point " << i << " shows another frame";
        }
    }
    return ::testing::AssertionSuccess();
}

class LcdRecorderTest : public InstrumentTest {};

// Records ON and the splash's first `event_points` event points, the host going on to the next
// event point every `period`.
std::string record_power_on(int event_points, std::chrono::microseconds period)
{
    std::string gif;
    std::string error;
    LcdRecorder recorder;
    // The instrument is switched on before the recording starts, so that lcd_frame already holds
    // the first frame to record.
    instrument_on();
    EXPECT_TRUE(recorder.start_in_memory(gif, lcd_frame, error)) << error;
    auto deadline = std::chrono::steady_clock::now();
    for (int i = 1; i < event_points; ++i) {
        // The deadline moves on by a fixed period from its last value, not from the current time,
        // so the time spent advancing and recording doesn't add up over the run.
        deadline += period;
        std::this_thread::sleep_until(deadline);
        instrument_advance();
        recorder.frame(lcd_frame);
    }
    EXPECT_TRUE(recorder.finish(error)) << error;
    return gif;
}

TEST_F(LcdRecorderTest, TheSameEventPointsAtX1AndX60GiveTheSameFile)
{
    const std::string x1 = record_power_on(12, std::chrono::microseconds(50'000));
    // The second run must begin from the same state as the first, and the panel has to be attached
    // again after the reset. Anything left over from the first run could make the files differ for
    // a reason other than speed.
    firmware_test_reset();
    instrument_attach_panel(&panel);
    // 50000 / 60 is 833 microseconds between event points. The file must not show this, because
    // its delays count event points and not the time that passed on the host.
    const std::string x60 = record_power_on(12, std::chrono::microseconds(50'000 / 60));
    EXPECT_EQ(x1, x60);
    EXPECT_EQ(play_gif(x1).event_points.size(), 12u);
}

TEST_F(LcdRecorderTest, AStillScreenForAThousandEventPointsIsOnePicture)
{
    power_on_to_first_cycle();
    ASSERT_TRUE(advance(40));  // the altimeter page has settled
    std::string gif;
    std::string error;
    LcdRecorder recorder;
    ASSERT_TRUE(recorder.start_in_memory(gif, lcd_frame, error));
    for (int i = 1; i < 1000; ++i) {
        recorder.frame(lcd_frame);  // the frame as it stands: no input changes
    }
    // The frame given at the start counts as the first event point and the loop adds 999.
    EXPECT_EQ(recorder.event_points(), 1000);
    ASSERT_TRUE(recorder.finish(error)) << error;
    const GifTimeline played = play_gif(gif);
    ASSERT_EQ(played.pictures.size(), 1u);
    // 1000 event points of 5 hundredths of a second each, all in the delay of the one picture.
    EXPECT_EQ(played.pictures[0].delay, 5000);
    EXPECT_TRUE(plays(gif, std::vector<LcdFrame>(1000, lcd_frame)));
}

TEST(LcdRecorder, AFileHoldsTheSameBytesAsMemory)
{
    const std::string path = ::testing::TempDir() + "zr50_lcd_recorder.gif";
    std::string in_memory;
    std::string error;
    LcdRecorder to_file;
    LcdRecorder to_memory;
    ASSERT_TRUE(to_file.start(path, numbered(0), error)) << error;
    ASSERT_TRUE(to_memory.start_in_memory(in_memory, numbered(0), error)) << error;
    EXPECT_TRUE(to_file.recording());
    for (int i = 1; i < 50; ++i) {
        // Dividing by 3 holds each frame for three event points, so both recorders meet repeated
        // frames as well as changes.
        to_file.frame(numbered(i / 3));
        to_memory.frame(numbered(i / 3));
    }
    ASSERT_TRUE(to_file.finish(error)) << error;
    ASSERT_TRUE(to_memory.finish(error)) << error;
    EXPECT_FALSE(to_file.recording());
    // The file is read only after finish has closed the recording; before that, part of it might
    // not be written yet.
    EXPECT_EQ(read_file(path), in_memory);
    EXPECT_EQ(play_gif(in_memory).event_points.size(), 50u);
    std::remove(path.c_str());
}

TEST(LcdRecorder, APathThatCannotBeWrittenIsAnErrorAtStart)
{
    LcdRecorder recorder;
    std::string error;
    EXPECT_FALSE(recorder.start(::testing::TempDir() + "missing/folder/lcd.gif", LcdFrame{}, error));
    EXPECT_EQ(error, "cannot open for writing: No such file or directory");
    EXPECT_FALSE(recorder.recording());
    recorder.frame(numbered(1));  // ignored, not recording
    EXPECT_EQ(recorder.event_points(), 0);
    // Finishing when nothing is being recorded is no error, so a caller may do it without asking
    // recording() first.
    EXPECT_TRUE(recorder.finish(error));
}

TEST(LcdRecorder, AWriteThatFailsDuringTheRecordingIsReportedByFinish)
{
    LcdRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.start("/dev/full", numbered(0), error)) << error;
    // Every frame differs from the one before, so each needs a picture of its own and the
    // recording has a steady flow of data to write.
    for (int i = 1; i < 500; ++i) {
        recorder.frame(numbered(i));
    }
    EXPECT_FALSE(recorder.finish(error));
    EXPECT_EQ(error, "cannot write: No space left on device");
    EXPECT_FALSE(recorder.recording());
}

TEST(LcdRecorder, StartingAgainFinishesTheRecordingBefore)
{
    std::string first;
    std::string second;
    std::string error;
    LcdRecorder recorder;
    ASSERT_TRUE(recorder.start_in_memory(first, numbered(1), error));
    recorder.frame(numbered(2));
    // No finish comes before this second start. The first string must nevertheless end up as a
    // complete GIF with both of its event points, and the new frame must not leak into it.
    ASSERT_TRUE(recorder.start_in_memory(second, numbered(3), error));
    ASSERT_TRUE(recorder.finish(error)) << error;
    EXPECT_TRUE(plays(first, {numbered(1), numbered(2)}));
    EXPECT_TRUE(plays(second, {numbered(3)}));
}

// A sequence of event points: the frame number at each.
struct TailCase {
    const char* name;
    std::function<int(int)> frame_at;
    int event_points;
    int64_t keep;
};

class LcdTailRecorderTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(LcdTailRecorderTest, KeepsExactlyTheLastEventPoints)
{
    const TailCase& c = GetParam();
    LcdTailRecorder tail(c.keep);
    std::vector<LcdFrame> all;
    for (int i = 0; i < c.event_points; ++i) {
        all.push_back(numbered(c.frame_at(i)));
        tail.frame(all.back());
        // Checked after each frame and not just at the end, so a ring that grows past its bounds
        // for a moment and shrinks again would be caught.
        ASSERT_LE(tail.event_points(), c.keep);
        ASSERT_LE(tail.frames(), tail.capacity());
    }
    // When fewer event points come in than the ring keeps, all of them must be there: 30 with room
    // for 200 gives 30.
    const std::size_t kept = std::min<std::size_t>(all.size(), static_cast<std::size_t>(c.keep));
    EXPECT_EQ(tail.event_points(), static_cast<int64_t>(kept));
    std::string gif;
    std::string error;
    ASSERT_TRUE(tail.write_to_memory(gif, error)) << error;
    EXPECT_TRUE(plays(gif, std::vector<LcdFrame>(all.end() - static_cast<std::ptrdiff_t>(kept), all.end())));
}

// The long still runs for 400 of 450 event points; keeping 200 starts at point 250, so the run
// must be cut down to its last 150, followed by 50 changes. In the edge case the kept part starts
// at point 300, exactly where frame 1000 begins, so nothing of the earlier frames may remain.
// Keeping one of nine leaves the frame numbered 8 / 2 = 4.
INSTANTIATE_TEST_SUITE_P(
    Sequences,
    LcdTailRecorderTest,
    ::testing::Values(TailCase{"EveryFrameDifferent", [](int i) { return i; }, 500, 200},
                      TailCase{"FewerThanKept", [](int i) { return i / 4; }, 30, 200},
                      TailCase{"ALongStillThenChanges", [](int i) { return i < 400 ? 0 : i; }, 450, 200},
                      TailCase{"ChangesThenALongStill", [](int i) { return i < 100 ? i : 100; }, 250, 200},
                      TailCase{"StillEndsJustAtTheEdge", [](int i) { return i < 300 ? i / 7 : 1000; }, 500, 200},
                      TailCase{"KeepOnlyOne", [](int i) { return i / 2; }, 9, 1}),
    [](const ::testing::TestParamInfo<TailCase>& info) { return std::string(info.param.name); });

TEST(LcdTailRecorder, KeepsTenSecondsInMemoryAllocatedOnce)
{
    LcdTailRecorder tail;
    EXPECT_EQ(tail.capacity(), 200u);  // 10 s of 50 ms event points
    // All 10,000 frames differ, so no two can share an entry: the ring has to drop its oldest
    // frame again and again while its capacity stays at 200.
    for (int i = 0; i < 10'000; ++i) {
        tail.frame(numbered(i));
    }
    EXPECT_EQ(tail.frames(), 200u);
    EXPECT_EQ(tail.capacity(), 200u);
    tail.clear();
    EXPECT_EQ(tail.event_points(), 0);
    std::string gif;
    std::string error;
    EXPECT_FALSE(tail.write_to_memory(gif, error));
    EXPECT_EQ(error, "nothing recorded");
}

TEST(LcdTailRecorder, WritingToAMissingFolderSaysWhy)
{
    LcdTailRecorder tail;
    tail.frame(numbered(1));
    std::string error;
    EXPECT_FALSE(tail.write(::testing::TempDir() + "missing/folder/tail.gif", error));
    EXPECT_EQ(error, "cannot open for writing: No such file or directory");
}

// Ten minutes of the altimeter page while a recorded flight climbs and descends: every change of
// the altitude, VSI and bars is a picture, and still the file stays small.
TEST_F(LcdRecorderTest, TenMinutesOfTheAltimeterPageDuringAReplayStayUnderTwoMegabytes)
{
    const FlightLogRead read = load_flight_log(std::string(ZR50_EXAMPLE_FLIGHTS_DIR) + "/climb-and-descent.csv");
    // An empty log would leave the replay nothing to feed in, and the size limit would then be
    // tested on a page that hardly changes.
    ASSERT_FALSE(read.log.samples.empty());
    Replay replay(read.log);
    power_on_to_first_cycle();
    input_source_set(&replay);
    std::string gif;
    std::string error;
    LcdRecorder recorder;
    ASSERT_TRUE(recorder.start_in_memory(gif, lcd_frame, error));
    // At 50 ms for each event point this is 600000 / 50 = 12000. The starting frame is the first
    // of them, so the loop advances 11999 times.
    constexpr int TEN_MINUTES = 10 * 60 * 1000 / LCD_RECORDING_EVENT_POINT_MS;
    for (int i = 1; i < TEN_MINUTES; ++i) {
        ASSERT_TRUE(instrument_advance());
        recorder.frame(lcd_frame);
    }
    ASSERT_TRUE(recorder.finish(error)) << error;
    // The replay is a local object, so the instrument has to let go of its address before the test
    // ends.
    input_source_set(nullptr);
    // Guards the size check that follows: a recording with few pictures would be small whatever
    // each picture cost.
    EXPECT_GT(recorder.pictures(), 1000) << "the flight should change the page often";
    EXPECT_LT(gif.size(), 2u * 1024 * 1024);
    const GifTimeline played = play_gif(gif);
    EXPECT_EQ(played.error, "");
    EXPECT_EQ(played.event_points.size(), static_cast<std::size_t>(TEN_MINUTES));
    // The instrument hasn't advanced since the last recorded frame, so lcd_frame still shows what
    // the GIF must end on.
    EXPECT_TRUE(same(played.event_points.back(), lcd_frame));
}

}  // namespace
