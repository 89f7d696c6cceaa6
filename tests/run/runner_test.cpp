// zr50-run's interpreter, driven through streams as the program and a fuzzer drive it: the
// commands and what they print, and the lines it cannot take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "run/script.h"
#include "script_run.h"
#include "support/frame_check.h"

namespace {

using Result = ScriptRun;

// ---- bad input ------------------------------------------------------------------------------

struct BadInput {
    const char* what;
    std::string script;
    std::string message;  // the start of standard error
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BadInput& c, std::ostream* os)
{
    *os << c.what;
}

class RunnerBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(RunnerBadInput, StopsAtTheLineWithExitStatusTwo)
{
    const BadInput& c = GetParam();
    const Result r = run_script_text(c.script);
    EXPECT_EQ(r.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << "stderr: " << r.err;
    EXPECT_NE(r.err.find("expected"), std::string::npos) << "stderr: " << r.err;
    EXPECT_EQ(r.err.back(), '\n');
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one message line: " << r.err;
}

const std::string long_line(zr50run::MAX_LINE_LENGTH + 1, 'a');

INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerBadInput,
    ::testing::Values(
        BadInput{"UnknownCommand", "bogus\n", "zr50-run: line 1: unknown command 'bogus'"},
        BadInput{"CommandsAreLowerCase", "ON\n", "zr50-run: line 1: unknown command 'ON'"},
        BadInput{"MissingKeyName", "on\nkey\n", "zr50-run: line 2: 'key' is missing a word"},
        BadInput{"MissingRunCount", "run\n", "zr50-run: line 1: 'run' is missing a word"},
        BadInput{"MissingSliderPosition", "slider vsi\n", "zr50-run: line 1: 'slider' is missing a word"},
        BadInput{"MissingBoxSetting", "keyfast\n", "zr50-run: line 1: 'keyfast' is missing a word"},
        BadInput{"ExtraWordAfterOn", "on extra\n", "zr50-run: line 1: unexpected word 'extra'"},
        BadInput{"ExtraWordAfterTick", "tick 1 2\n", "zr50-run: line 1: unexpected word '2'"},
        BadInput{"ExtraWordAfterDump", "dump now\n", "zr50-run: line 1: unexpected word 'now'"},
        BadInput{"ExtraWordAfterFrame", "frame a.png b.png\n", "zr50-run: line 1: unexpected word 'b.png'"},
        BadInput{"ExtraWordAfterSlider", "slider oat 5 6 7\n", "zr50-run: line 1: unexpected word '6'"},
        BadInput{"UnknownKey", "key up\n", "zr50-run: line 1: unknown key 'up'"},
        BadInput{"UnknownSlider", "slider altitude 5\n", "zr50-run: line 1: unknown slider 'altitude'"},
        BadInput{"UnknownCalibrateSetting", "calibrate yes\n", "zr50-run: line 1: unknown setting 'yes'"},
        BadInput{"UnknownSerialSetting", "serial 1\n", "zr50-run: line 1: unknown setting '1'"},
        BadInput{"SliderAboveRange", "slider vsi 4097\n", "zr50-run: line 1: '4097' is out of range"},
        BadInput{"NegativeSlider", "slider vsi -1\n", "zr50-run: line 1: '-1' is not a whole decimal number"},
        BadInput{"SignedCount", "run +5\n", "zr50-run: line 1: '+5' is not a whole decimal number"},
        BadInput{"FractionalSlider", "slider oat 12.5\n", "zr50-run: line 1: '12.5' is not a whole decimal number"},
        BadInput{"HexSlider", "slider oat 0x10\n", "zr50-run: line 1: '0x10' is not a whole decimal number"},
        BadInput{"RunAboveRange", "run 100000001\n", "zr50-run: line 1: '100000001' is out of range"},
        BadInput{"TickOverflowingAnyInteger", "tick 99999999999999999999999999\n",
                 "zr50-run: line 1: '99999999999999999999999999' is out of range"},
        BadInput{"LineNumbersCountSkippedLines", "# start\n\n   \n\t# indented comment\nfoo\n",
                 "zr50-run: line 5: unknown command 'foo'"},
        BadInput{"LineTooLong", long_line + "\non\n", "zr50-run: line 1: line too long"},
        BadInput{"BinaryJunk", std::string("on\n\x01\xff\x00x\n", 8),
                 "zr50-run: line 2: unknown command '\\x01\\xff\\x00x'"},
        BadInput{"UnwritableFrameFile", "frame /nonexistent-zr50-dir/frame.png\n",
                 "zr50-run: line 1: cannot write frame file '/nonexistent-zr50-dir/frame.png': "}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.what); });

TEST(Runner, OutputBeforeABadLineStays)
{
    const Result r = run_script_text("on\nrun 80\ndump\nrun 1\nwhat\nrun 1\n");
    EXPECT_EQ(r.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(count_lines_starting(r.out, "serial: "), 2);
    EXPECT_EQ(dump_value(r.out, "power"), "running");
    EXPECT_EQ(r.err.rfind("zr50-run: line 5: ", 0), 0u);
}

TEST(Runner, LongLineMessageStaysShort)
{
    const Result r = run_script_text("slider vsi " + std::string(3000, '7') + "\n");
    EXPECT_EQ(r.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_LT(r.err.size(), 200u);
}

// ---- commands -------------------------------------------------------------------------------

TEST(Runner, EmptyScriptSucceedsSilently)
{
    const Result r = run_script_text("");
    EXPECT_EQ(r.status, zr50run::EXIT_OK);
    EXPECT_TRUE(r.out.empty());
    EXPECT_TRUE(r.err.empty());
}

TEST(Runner, LastLineWithoutLineEndIsRun)
{
    const Result r = run_script_text("on\nrun 80");
    EXPECT_EQ(count_lines_starting(r.out, "serial: "), 1);
}

TEST(Runner, OnThenRun80EndsAfterTheFirstCycle)
{
    EXPECT_EQ(count_lines_starting(run_script_text("on\nrun 79\n").out, "serial: "), 0);
    EXPECT_EQ(count_lines_starting(run_script_text("on\nrun 80\n").out, "serial: "), 1);
    EXPECT_EQ(count_lines_starting(run_script_text("on\nrun 80\nrun 0\nrun 5\n").out, "serial: "), 6);
}

TEST(Runner, RunWhileOffDoesNothingAndOffStopsTheCycles)
{
    EXPECT_TRUE(run_script_text("run 1000\ndump\n").out.find("power=off") != std::string::npos);
    const Result r = run_script_text("on\nrun 85\noff\nrun 1000\ndump\n");
    EXPECT_EQ(count_lines_starting(r.out, "serial: "), 6);
    EXPECT_EQ(dump_value(r.out, "power"), "off");
}

TEST(Runner, StepBudgetBoundsTheEventPointsAndTicksOfAWholeScript)
{
    std::istringstream in("on\nrun 79\ntick 100000000\nrun 100000000\ndump\n");
    std::ostringstream out;
    std::ostringstream err;
    zr50run::RunOptions options;
    options.step_budget = 85;  // 79 splash frames and 6 ticks: no cycle is left for the last run
    EXPECT_EQ(zr50run::run_script(in, out, err, options), zr50run::EXIT_OK);
    firmware_test_reset();
    EXPECT_EQ(count_lines_starting(out.str(), "serial: "), 0);
    EXPECT_EQ(dump_value(out.str(), "power"), "splash");
    EXPECT_TRUE(err.str().empty());
}

TEST(Runner, SerialOffStopsTheLinesAndSerialOnResumesThem)
{
    const Result r = run_script_text("on\nrun 80\nserial off\nrun 10\nserial on\nrun 2\n");
    EXPECT_EQ(count_lines_starting(r.out, "serial: "), 3);
    EXPECT_TRUE(std::all_of(r.out.begin(), r.out.end(), [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7F); }))
        << "only printable lines: " << r.out;
}

TEST(Runner, FrameIs64LinesOf114AndABlankLine)
{
    const Result r = run_script_text("on\nframe\n");
    std::istringstream lines(r.out);
    std::string line;
    int dark = 0;
    for (int y = 0; y < 64; ++y) {
        ASSERT_TRUE(std::getline(lines, line));
        ASSERT_EQ(line.size(), 114u);
        ASSERT_EQ(line.find_first_not_of("#."), std::string::npos);
        dark += static_cast<int>(std::count(line.begin(), line.end(), '#'));
    }
    EXPECT_GT(dark, 0) << "the first splash frame shows text";
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "");
    EXPECT_FALSE(std::getline(lines, line));
}

TEST(Runner, FrameBeforeOnIsBlank)
{
    std::string blank;
    for (int y = 0; y < 64; ++y) {
        blank += std::string(114, '.') + "\n";
    }
    EXPECT_EQ(run_script_text("frame\n").out, blank + "\n");
}

TEST(Runner, FrameFilesArePngOrPbmByExtension)
{
    const std::string png = ::testing::TempDir() + "zr50_runner_frame.png";
    const std::string pbm = ::testing::TempDir() + "zr50_runner_frame.pbm";
    const Result r = run_script_text("on\nrun 60\nframe " + png + "\nframe " + pbm + "\n");
    ASSERT_EQ(r.status, zr50run::EXIT_OK) << r.err;
    EXPECT_TRUE(r.out.empty());

    std::ifstream png_in(png, std::ios::binary);
    std::string png_head(8, '\0');
    png_in.read(png_head.data(), 8);
    EXPECT_EQ(png_head, "\x89PNG\r\n\x1a\n");
    std::ifstream pbm_in(pbm);
    std::string magic;
    std::string width;
    std::string height;
    pbm_in >> magic >> width >> height;
    EXPECT_EQ(magic + " " + width + " " + height, "P1 114 64");
    std::remove(png.c_str());
    std::remove(pbm.c_str());
}

TEST(Runner, FrameFilesCanBeSwitchedOffForFuzzing)
{
    const std::string png = ::testing::TempDir() + "zr50_runner_unwritten.png";
    std::remove(png.c_str());
    std::istringstream in("on\nframe " + png + "\n");
    std::ostringstream out;
    std::ostringstream err;
    zr50run::RunOptions options;
    options.write_frame_files = false;
    EXPECT_EQ(zr50run::run_script(in, out, err, options), zr50run::EXIT_OK);
    EXPECT_FALSE(std::ifstream(png).good());
    firmware_test_reset();
}

// KeyFast's ten steps are checked by scenarios/keyfast_knob.zr50.

}  // namespace
