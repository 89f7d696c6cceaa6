// zr50-run's interpreter, driven through streams as the program and a fuzzer drive it.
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

Result run_program(std::initializer_list<const char*> args, const std::string& input = "")
{
    std::vector<const char*> argv(args);
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = zr50run::run_main(static_cast<int>(argv.size()), argv.data(), in, out, err);
    firmware_test_reset();
    return {status, out.str(), err.str()};
}

int count_lines_starting(const std::string& text, const std::string& prefix)
{
    int n = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return n;
}

std::string dump_value(const std::string& dump, const std::string& name)
{
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(name + "=", 0) == 0) {
            return line.substr(name.size() + 1);
        }
    }
    return "(missing)";
}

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

// ---- the program ----------------------------------------------------------------------------

TEST(RunnerProgram, ScriptThatCannotBeOpened)
{
    const Result missing = run_program({"zr50-run", "/nonexistent-zr50-dir/script.zr50"});
    EXPECT_EQ(missing.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(missing.err.rfind("zr50-run: cannot open script '/nonexistent-zr50-dir/script.zr50': ", 0), 0u)
        << missing.err;

    const Result directory = run_program({"zr50-run", "/"});
    EXPECT_EQ(directory.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(directory.err.rfind("zr50-run: cannot open script '/': ", 0), 0u) << directory.err;
}

// Several scripts are no longer too many arguments: each missing one is an error of its own.
TEST(RunnerProgram, SeveralScriptsThatCannotBeOpenedAreEachReported)
{
    const Result r = run_program({"zr50-run", "/nonexistent-zr50-dir/a", "/nonexistent-zr50-dir/b"});
    EXPECT_EQ(r.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(r.err,
              "FAIL /nonexistent-zr50-dir/a: cannot open script '/nonexistent-zr50-dir/a': No such file or directory; "
              "expected a readable script file\n"
              "FAIL /nonexistent-zr50-dir/b: cannot open script '/nonexistent-zr50-dir/b': No such file or directory; "
              "expected a readable script file\n"
              "0 passed, 2 failed\n");
}

TEST(RunnerProgram, ReadsStandardInputWithoutScriptOrWithDash)
{
    for (const auto& args : {std::vector<const char*>{"zr50-run"}, std::vector<const char*>{"zr50-run", "-"}}) {
        std::istringstream in("on\nrun 81\n");
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(zr50run::run_main(static_cast<int>(args.size()), args.data(), in, out, err), zr50run::EXIT_OK);
        EXPECT_EQ(count_lines_starting(out.str(), "serial: "), 2);
        EXPECT_TRUE(err.str().empty());
        firmware_test_reset();
    }
}

TEST(RunnerProgram, ReadsAScriptFile)
{
    const std::string path = ::testing::TempDir() + "zr50_runner_script.zr50";
    std::ofstream(path) << "# two cycles\r\non\r\nrun 82\r\n";  // CRLF line ends work too
    const Result r = run_program({"zr50-run", path.c_str()});
    EXPECT_EQ(r.status, zr50run::EXIT_OK) << r.err;
    EXPECT_EQ(count_lines_starting(r.out, "serial: "), 3);
    std::remove(path.c_str());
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

TEST(Runner, SentenceEscapes)
{
    std::string line;
    const char sentence[] = "\x02" "AB\\C\r\x03\n\x7f\xe9";
    zr50run::append_escaped(line, sentence, sizeof sentence - 1);
    EXPECT_EQ(line, "\\x02AB\\\\C\\r\\x03\\x0a\\x7f\\xe9");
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

TEST(Runner, DumpBeforeOnShowsProgramStart)
{
    const Result r = run_script_text("dump\n");
    EXPECT_EQ(dump_value(r.out, "power"), "off");
    EXPECT_EQ(dump_value(r.out, "lamp"), "red");
    EXPECT_EQ(dump_value(r.out, "screen"), "none");
    EXPECT_EQ(dump_value(r.out, "qnh"), "0");
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "\n\n");
}

TEST(Runner, DumpNamesEveryFieldOnce)
{
    const Result r = run_script_text("dump\n");
    const char* const names[] = {
        "contrast", "backlight_on", "temp_unit_f", "alt_unit_m", "vsi_cal_percent", "serial_protocol",
        "qnh_unit_inhg", "barometer_on", "dev_band", "dev_reference", "rel_reference", "vsi_display_on",
        "vsi_zero_count", "vsi_unit_ms", "oat_cal_offset", "alt_cal_offset", "qnh", "serial_resolution",
        "vsi_filter", "dev_alarm_on", "adc_input_pressure", "adc_input_vsi", "adc_input_oat", "adc_pressure",
        "adc_vsi", "adc_oat", "static_pressure", "pressure_altitude", "pressure_altitude_x8", "altitude_ft",
        "altitude_x8", "altitude_shown", "altitude_max", "vsi_factor", "dev_alarm_active", "dev_alarm_ack",
        "vsi_smooth", "vsi_drift", "vsi_prev_altitude", "vsi_fpm", "vsi_shown", "oat_c", "oat_shown", "oat_min",
        "oat_max", "oat_page_min", "oat_page_max", "key_pending", "flight_page", "menu_cursor", "menu_editing",
        "screen", "blink_phase", "power", "lamp", "replay_ms", "replay_ended", "feed", "feed_rejected"};
    int lines = 0;
    for (const char* name : names) {
        EXPECT_EQ(count_lines_starting(r.out, std::string(name) + "="), 1) << name;
        ++lines;
    }
    EXPECT_EQ(static_cast<int>(std::count(r.out.begin(), r.out.end(), '\n')), lines + 1);
}

TEST(Runner, DumpFollowsTheInstrument)
{
    const Result r = run_script_text(
        "slider vsi 2000\nslider oat 1500\nkey f2\ndump\non\ndump\nrun 80\nkey f2\nrun 1\ntick 11\ndump\n");
    std::vector<std::string> dumps;
    std::size_t start = 0;
    for (std::size_t end; (end = r.out.find("\n\n", start)) != std::string::npos; start = end + 2) {
        dumps.push_back(r.out.substr(start, end + 1 - start));
    }
    ASSERT_EQ(dumps.size(), 3u);
    const std::string& off = dumps[0];
    EXPECT_EQ(dump_value(off, "key_pending"), "5");
    EXPECT_EQ(dump_value(off, "adc_input_vsi"), "2000");
    EXPECT_EQ(dump_value(off, "adc_input_oat"), "1500");

    const std::string& splash = dumps[1];
    EXPECT_EQ(dump_value(splash, "power"), "splash");
    EXPECT_EQ(dump_value(splash, "key_pending"), "0");
    EXPECT_EQ(dump_value(splash, "qnh"), "1013250");
    EXPECT_EQ(dump_value(splash, "lamp"), "red");

    std::string running = dumps[2];
    running.erase(0, running.find("contrast="));  // after the serial lines
    EXPECT_EQ(dump_value(running, "power"), "running");
    EXPECT_EQ(dump_value(running, "screen"), "screen_flight");
    EXPECT_EQ(dump_value(running, "flight_page"), "1");
    EXPECT_EQ(dump_value(running, "blink_phase"), "1");
    EXPECT_EQ(dump_value(running, "lamp"), "maroon");
}

// KeyFast's ten steps are checked by scenarios/keyfast_knob.zr50.

}  // namespace
