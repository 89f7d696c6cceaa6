// zr50-run's recordings: `record FILE` from the event point it stands at, `record off` or the
// script's end writes the GIF, and --artifacts keeps a failed script's last 10 s. Each GIF is
// played back with Qt's GIF decoder and compared with the frames the script printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/pictures/frame_image.h"
#include "script_run.h"
#include "support/gif_timeline.h"

namespace {

namespace fs = std::filesystem;

// Every frame the output holds, in order (each `frame` prints 64 lines and a blank one); the
// scripts turn the serial lines off, so nothing else is printed.
std::vector<LcdFrame> printed_frames(const std::string& out)
{
    std::vector<LcdFrame> frames;
    constexpr std::size_t FRAME_TEXT = LCD_HEIGHT * (LCD_WIDTH + 1);
    for (std::size_t at = out.find_first_of("#."); at != std::string::npos && at + FRAME_TEXT <= out.size();
         at = out.find_first_of("#.", at + FRAME_TEXT)) {
        LcdFrame frame{};
        EXPECT_TRUE(frame_from_text(out.substr(at, FRAME_TEXT), frame));
        frames.push_back(frame);
    }
    return frames;
}

::testing::AssertionResult plays(const std::string& gif_path, const std::vector<LcdFrame>& expected)
{
    const GifTimeline played = play_gif(read_file(gif_path));
    if (!played.error.empty()) {
        return ::testing::AssertionFailure() << gif_path << ": " << played.error;
    }
    if (played.event_points.size() != expected.size()) {
        return ::testing::AssertionFailure()
               << "plays " << played.event_points.size() << " event points, expected " << expected.size();
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (frame_to_text(played.event_points[i]) != frame_to_text(expected[i])) {
            return ::testing::AssertionFailure() << "event point " << i << " shows another frame";
        }
    }
    return ::testing::AssertionSuccess();
}

// ON, then `count` event points, the LCD printed at each: the splash and, with a key on the way,
// the altimeter page and the main menu.
std::string printing_each_event_point(int count)
{
    std::string script;
    for (int i = 0; i < count; ++i) {
        script += i == 100 ? "key select\n" : "";
        script += "run 1\nframe\n";
    }
    return script;
}

TEST(Record, TheGifShowsTheFrameOfEveryEventPointFromRecordToRecordOff)
{
    const TempDir dir("zr50_record_each");
    const std::string gif = dir.file("lcd.gif");
    const ScriptRun r = run_script_text("serial off\nslider pressure 3000\non\nslider pressure 3000\nrecord " + gif +
                                        "\nframe\n" + printing_each_event_point(130) + "record off\nrun 20\n");
    ASSERT_EQ(r.status, zr50run::EXIT_OK) << r.err;
    const std::vector<LcdFrame> frames = printed_frames(r.out);
    ASSERT_EQ(frames.size(), 131u);
    EXPECT_TRUE(plays(gif, frames));
}

TEST(Record, ARecordingLeftOpenIsWrittenAtTheScriptsEnd)
{
    const TempDir dir("zr50_record_open");
    const std::string gif = dir.file("open.gif");
    const ScriptRun r = run_script_text("serial off\non\nrun 10\nrecord " + gif + "\nframe\nrun 30\nframe\n");
    ASSERT_EQ(r.status, zr50run::EXIT_OK) << r.err;
    const GifTimeline played = play_gif(read_file(gif));
    ASSERT_EQ(played.error, "");
    ASSERT_EQ(played.event_points.size(), 31u);
    const std::vector<LcdFrame> frames = printed_frames(r.out);
    EXPECT_EQ(frame_to_text(played.event_points.front()), frame_to_text(frames.front()));
    EXPECT_EQ(frame_to_text(played.event_points.back()), frame_to_text(frames.back()));
}

TEST(Record, ASecondRecordEndsTheFirstAndRecordOffAloneDoesNothing)
{
    const TempDir dir("zr50_record_twice");
    const std::string first = dir.file("first.gif");
    const std::string second = dir.file("second.gif");
    const ScriptRun r = run_script_text("record off\non\nrecord " + first + "\nrun 5\nrecord " + second +
                                        "\nrun 7\nrecord off\nrecord off\n");
    ASSERT_EQ(r.status, zr50run::EXIT_OK) << r.err;
    EXPECT_EQ(play_gif(read_file(first)).event_points.size(), 6u);
    EXPECT_EQ(play_gif(read_file(second)).event_points.size(), 8u);
}

// Switched off, the instrument reaches no event point: the recording stands still.
TEST(Record, WhileTheInstrumentIsOffNoTimePasses)
{
    const TempDir dir("zr50_record_off");
    const std::string gif = dir.file("off.gif");
    const ScriptRun r = run_script_text("on\nrecord " + gif + "\nrun 90\noff\nrun 50\non\nrun 3\nrecord off\n");
    ASSERT_EQ(r.status, zr50run::EXIT_OK) << r.err;
    // 91 while on, none for the cycle that found OFF nor while off, then ON's and 3 more.
    EXPECT_EQ(play_gif(read_file(gif)).event_points.size(), 95u);
}

TEST(Record, AFolderThatCannotBeWrittenIsAnErrorOfItsLine)
{
    const ScriptRun r = run_script_text("on\nrun 3\nrecord /nonexistent-zr50-dir/lcd.gif\nrun 3\n");
    EXPECT_EQ(r.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(r.err,
              "zr50-run: line 3: cannot write recording '/nonexistent-zr50-dir/lcd.gif': cannot open for "
              "writing: No such file or directory; expected a writable path for the GIF\n");
}

TEST(Record, TheSameScriptPacedAndUnpacedGivesTheSameFile)
{
    const TempDir dir("zr50_record_paced");
    const std::string script_text = "on\nrun 4\nkey select\nrun 6\nrecord off\n";
    std::vector<std::string> files;
    for (const bool paced : {false, true}) {
        files.push_back(dir.file(paced ? "paced.gif" : "unpaced.gif"));
        const std::string script =
            dir.file(paced ? "paced.zr50" : "unpaced.zr50", "record " + files.back() + "\n" + script_text);
        std::vector<std::string> args{script};
        if (paced) {
            args.insert(args.begin(), "--paced");
        }
        const ScriptRun r = run_program(args);
        ASSERT_EQ(r.status, zr50run::EXIT_OK) << r.err;
    }
    EXPECT_EQ(read_file(files[0]), read_file(files[1]));
    EXPECT_EQ(play_gif(read_file(files[0])).event_points.size(), 12u);  // off, ON, 4, 6
}

// A failed check ends the script; with --artifacts its last 10 s (200 event points) are kept
// beside the pictures of the frame check.
TEST(Record, ArtifactsKeepAFailedScriptsLastTenSeconds)
{
    const TempDir dir("zr50_record_tail");
    const std::string artifacts = (dir.path() / "artifacts").string();
    const std::string script = dir.file("fails.zr50",
                                        "serial off\nslider pressure 3000\non\nslider pressure 3000\n" +
                                            printing_each_event_point(300) + "expect power == off\nrun 5\n");
    const ScriptRun r = run_program({"--artifacts", artifacts, script});
    ASSERT_EQ(r.status, zr50run::EXIT_FAILED) << r.err;
    const std::string gif = (fs::path(artifacts) / "last_10s.gif").string();
    EXPECT_NE(r.err.find("zr50-run: the LCD's last 10 s are in " + gif + "\n"), std::string::npos) << r.err;
    const std::vector<LcdFrame> frames = printed_frames(r.out);
    ASSERT_EQ(frames.size(), 300u);
    EXPECT_TRUE(plays(gif, std::vector<LcdFrame>(frames.end() - 200, frames.end())));
}

TEST(Record, APassingScriptOrOneWithoutArtifactsKeepsNoRecording)
{
    const TempDir dir("zr50_record_no_tail");
    const std::string artifacts = (dir.path() / "artifacts").string();
    const std::string passes = dir.file("passes.zr50", "on\nrun 30\nexpect power == splash\n");
    EXPECT_EQ(run_program({"--artifacts", artifacts, passes}).status, zr50run::EXIT_OK);
    EXPECT_FALSE(fs::exists(fs::path(artifacts) / "last_10s.gif"));

    const fs::path cwd = fs::current_path();
    fs::current_path(dir.path());
    const std::string fails = dir.file("fails.zr50", "on\nrun 30\nexpect power == off\n");
    const ScriptRun r = run_program({fails});
    fs::current_path(cwd);
    EXPECT_EQ(r.status, zr50run::EXIT_FAILED);
    EXPECT_EQ(r.err.find("last 10 s"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.path() / "last_10s.gif"));
}

}  // namespace
