// zr50-run as a test tool: expect and wait, failures and --keep-going, several scripts with their
// summary, the JUnit report (read back by xmllint), frame checks and their pictures, and the
// program's --help and --version.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/frame_image.h"
#include "display/lcd.h"
#include "run/script.h"
#include "script_run.h"
#include "support/frame_check.h"

namespace {

namespace fs = std::filesystem;

using Result = ScriptRun;

Result run_program(const std::vector<std::string>& args, const std::string& input = "")
{
    std::vector<const char*> argv{"zr50-run"};
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = zr50run::run_main(static_cast<int>(argv.size()), argv.data(), in, out, err);
    firmware_test_reset();
    return {status, out.str(), err.str()};
}

// A fresh folder under the test temporary folder, removed with the fixture. The process id keeps
// tests that CTest runs side by side apart.
class TempDir {
public:
    explicit TempDir(const std::string& name)
        : path_(fs::path(::testing::TempDir()) / (name + "_" + std::to_string(getpid())))
    {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name, const std::string& text = {}) const
    {
        const std::string p = (path_ / name).string();
        if (!text.empty()) {
            std::ofstream(p, std::ios::binary) << text;
        }
        return p;
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// ---- operators --------------------------------------------------------------------------------

struct OperatorCase {
    const char* name;
    const char* check;  // after "slider oat 1500" with the instrument off
    bool holds;
};

class ExpectOperator : public ::testing::TestWithParam<OperatorCase> {};

TEST_P(ExpectOperator, HoldsExactlyWhenTheComparisonIsTrue)
{
    const OperatorCase& c = GetParam();
    const Result r = run_script_text(std::string("slider oat 1500\nexpect ") + c.check + "\n");
    EXPECT_EQ(r.status, c.holds ? zr50run::EXIT_OK : zr50run::EXIT_FAILED) << r.err;
    EXPECT_EQ(r.err.empty(), c.holds) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    NumbersAndWords, ExpectOperator,
    ::testing::Values(OperatorCase{"EqualOnEqualNumber", "adc_input_oat == 1500", true},
                      OperatorCase{"EqualOnOtherNumber", "adc_input_oat == 1501", false},
                      OperatorCase{"NotEqualOnOtherNumber", "adc_input_oat != 1499", true},
                      OperatorCase{"NotEqualOnEqualNumber", "adc_input_oat != 1500", false},
                      OperatorCase{"LessOnGreaterValue", "adc_input_oat < 1501", true},
                      OperatorCase{"LessOnEqualValue", "adc_input_oat < 1500", false},
                      OperatorCase{"LessOrEqualOnEqualValue", "adc_input_oat <= 1500", true},
                      OperatorCase{"LessOrEqualOnSmallerValue", "adc_input_oat <= 1499", false},
                      OperatorCase{"GreaterOnSmallerValue", "adc_input_oat > 1499", true},
                      OperatorCase{"GreaterOnEqualValue", "adc_input_oat > 1500", false},
                      OperatorCase{"GreaterOrEqualOnEqualValue", "adc_input_oat >= 1500", true},
                      OperatorCase{"GreaterOrEqualOnGreaterValue", "adc_input_oat >= 1501", false},
                      OperatorCase{"NegativeValueComparesAsNumber", "adc_input_oat > -2000", true},
                      OperatorCase{"NumbersCompareNotAsText", "adc_input_oat < 15000", true},
                      OperatorCase{"WordEqual", "power == off", true},
                      OperatorCase{"WordEqualOther", "power == running", false},
                      OperatorCase{"WordNotEqualOther", "lamp != maroon", true},
                      OperatorCase{"WordNotEqualSame", "lamp != red", false},
                      OperatorCase{"ScreenNoneBeforeOn", "screen == none", true}),
    [](const ::testing::TestParamInfo<OperatorCase>& info) { return std::string(info.param.name); });

// ---- malformed checks ---------------------------------------------------------------------------

struct MalformedCase {
    const char* name;
    const char* script;
    const char* message;  // the start of standard error
};

class MalformedCheck : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedCheck, IsABadLineWithExitStatusTwo)
{
    const MalformedCase& c = GetParam();
    const Result r = run_script_text(c.script);
    EXPECT_EQ(r.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("expected"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedCheck,
    ::testing::Values(
        MalformedCase{"OrderingOperatorOnAWord", "expect power < running\n",
                      "zr50-run: line 1: 'power' is a word and has no order"},
        MalformedCase{"OrderingOperatorOnAWordInAWait", "wait lamp >= red within 5\n",
                      "zr50-run: line 1: 'lamp' is a word and has no order"},
        MalformedCase{"UnknownField", "expect splash_frames == 0\n", "zr50-run: line 1: unknown field 'splash_frames'"},
        MalformedCase{"UnknownOperator", "expect qnh =< 5\n", "zr50-run: line 1: unknown operator '=<'"},
        MalformedCase{"MisspeltScreenName", "expect screen == screen_flihgt\n",
                      "zr50-run: line 1: unknown screen 'screen_flihgt'"},
        MalformedCase{"WordForANumber", "expect qnh == high\n", "zr50-run: line 1: 'high' is not a whole decimal number"},
        MalformedCase{"MissingValue", "expect qnh ==\n", "zr50-run: line 1: 'expect' is missing a word"},
        MalformedCase{"ExtraWordAfterValue", "expect qnh == 5 6\n", "zr50-run: line 1: unexpected word '6'"},
        MalformedCase{"WaitWithoutWithin", "wait qnh == 5 during 3\n", "zr50-run: line 1: unexpected word 'during'"},
        MalformedCase{"WaitWithoutCount", "wait qnh == 5\n", "zr50-run: line 1: 'wait' is missing a word"},
        MalformedCase{"WaitSerialWithoutWithin", "wait serial ^#AL\n", "zr50-run: line 1: 'wait serial' is missing a word"},
        MalformedCase{"BadRegex", "wait serial ([ within 5\n", "zr50-run: line 1: bad regular expression '(['"},
        MalformedCase{"ExpectSerialWithoutText", "expect serial\n", "zr50-run: line 1: 'expect' is missing a word"},
        MalformedCase{"UnreadableFrameFile", "expect frame /nonexistent-zr50-dir/f.txt\n",
                      "zr50-run: line 1: cannot read frame file '/nonexistent-zr50-dir/f.txt'"},
        MalformedCase{"FrameFileThatIsNoFrame", "expect frame /\n", "zr50-run: line 1: cannot read frame file '/'"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

// ---- failures ---------------------------------------------------------------------------------

struct FailureCase {
    const char* name;
    const char* script;
    const char* message;  // the whole of standard error
};

class CheckFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CheckFailure, SaysWhatWasExpectedAndFoundAndEndsWithExitStatusOne)
{
    const FailureCase& c = GetParam();
    const Result r = run_script_text(std::string(c.script) + "dump\n");
    EXPECT_EQ(r.status, zr50run::EXIT_FAILED);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out.find("contrast="), std::string::npos) << "the script ends at the failure";
}

INSTANTIATE_TEST_SUITE_P(
    Messages, CheckFailure,
    ::testing::Values(
        FailureCase{"Number", "slider oat 1500\nexpect adc_input_oat >= 1600\n",
                    "zr50-run: line 2: expected adc_input_oat >= 1600, found 1500\n"},
        FailureCase{"Word", "expect power == running\n", "zr50-run: line 1: expected power == running, found off\n"},
        FailureCase{"SerialBeforeAnySentence", "on\nexpect serial #AL +00000T+25E4\\r\n",
                    "zr50-run: line 2: expected serial #AL +00000T+25E4\\r, found no sentence yet\n"},
        FailureCase{"SerialOtherSentence", "on\nrun 80\nexpect serial #AL +00000T+25E4\\r\n",
                    "zr50-run: line 3: expected serial #AL +00000T+25E4\\r, found #AL +50860T+25E4\\r\n"},
        FailureCase{"WaitRunsOut", "on\nwait qnh == 5 within 3\n",
                    "zr50-run: line 2: wait qnh == 5 not met within 3 event points; last 1013250\n"},
        FailureCase{"WaitSerialRunsOut", "on\nrun 80\nwait serial ^#AL \\+0 within 2\n",
                    "zr50-run: line 3: wait serial ^#AL \\+0 not met within 2 event points; last #AL +50860T+25E4\\r\n"},
        FailureCase{"WaitSerialWithoutSentence", "on\nwait serial AL within 5\n",
                    "zr50-run: line 2: wait serial AL not met within 5 event points; no sentence yet\n"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(Checks, ExpectSerialSeesTheNewestSentenceAlsoWhileTheLinesAreOff)
{
    const Result r = run_script_text("on\nserial off\nrun 85\nexpect serial #AL +50860T+25E4\\r\n");
    EXPECT_EQ(r.status, zr50run::EXIT_OK) << r.err;
    EXPECT_TRUE(r.out.empty());
}

TEST(Checks, WaitTakesNoStepWhenTheConditionHoldsAtOnce)
{
    const Result r = run_script_text("on\nwait power == splash within 100\nrun 79\nexpect power == splash\n");
    EXPECT_EQ(r.status, zr50run::EXIT_OK) << r.err;
}

TEST(Checks, WaitStopsAtTheFirstEventPointWhereTheConditionHolds)
{
    // The splash has 80 frames: the 80th step runs the first cycle, which sends one sentence.
    const Result held = run_script_text("on\nwait power == running within 100\n");
    EXPECT_EQ(held.status, zr50run::EXIT_OK) << held.err;
    EXPECT_EQ(held.out, "serial: #AL +50860T+25E4\\r\n");
    EXPECT_EQ(run_script_text("on\nwait power == running within 80\n").status, zr50run::EXIT_OK);
    EXPECT_EQ(run_script_text("on\nwait power == running within 79\n").status, zr50run::EXIT_FAILED);
}

TEST(Checks, WaitSerialSearchesTheSentenceAsPrinted)
{
    const Result r = run_script_text("slider pressure 3000\non\nslider pressure 3000\n"
                         "wait serial ^#AL \\+0\\d{4}T\\+25E\\d\\\\r$ within 200\nexpect altitude_shown == 2666\n");
    EXPECT_EQ(r.status, zr50run::EXIT_OK) << r.err;
}

TEST(Checks, KeepGoingReportsEveryFailureAndStillFails)
{
    zr50run::RunOptions options;
    options.keep_going = true;
    const Result r = run_script_text("expect qnh == 1\nexpect power == splash\nexpect lamp == red\ndump\n", options);
    EXPECT_EQ(r.status, zr50run::EXIT_FAILED);
    EXPECT_EQ(r.err,
              "zr50-run: line 1: expected qnh == 1, found 0\n"
              "zr50-run: line 2: expected power == splash, found off\n");
    EXPECT_NE(r.out.find("power=off"), std::string::npos) << "the script ran on";
}

TEST(Checks, KeepGoingStillStopsAtAMalformedLine)
{
    const Result r = run_program({"--keep-going", "-"}, "expect qnh == 1\nbogus\ndump\n");
    EXPECT_EQ(r.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("zr50-run: line 1: expected qnh == 1, found 0\nzr50-run: line 2: unknown command 'bogus'", 0),
              0u)
        << r.err;
}

// ---- frames -----------------------------------------------------------------------------------

// The altimeter page, reached with the pressure slider at 3000.
constexpr const char* altimeter = "slider pressure 3000\non\nslider pressure 3000\nrun 81\n";

LcdFrame frame_of(const std::string& text)
{
    LcdFrame frame{};
    EXPECT_TRUE(frame_from_text(text, frame));
    return frame;
}

TEST(FrameCheck, MatchesAFrameInEachFileForm)
{
    const TempDir dir("zr50_frame_forms");
    const std::string text = dir.file("alt.txt");
    const std::string pbm = dir.file("alt.pbm");
    const std::string png = dir.file("alt.png");
    ASSERT_EQ(run_script_text(std::string(altimeter) + "frame " + text + "\nframe " + pbm + "\nframe " + png + "\n").status,
              zr50run::EXIT_OK);
    for (const std::string& file : {text, pbm, png}) {
        const Result r = run_script_text(std::string(altimeter) + "expect frame " + file + "\n");
        EXPECT_EQ(r.status, zr50run::EXIT_OK) << file << ": " << r.err;
        // The same file against another screen fails: the match is no accident.
        zr50run::RunOptions options;
        options.artifacts_dir = dir.path().string();
        EXPECT_EQ(run_script_text("on\nexpect frame " + file + "\n", options).status, zr50run::EXIT_FAILED) << file;
    }
}

TEST(FrameCheck, MismatchWritesTheActualFrameAndADifferencePicture)
{
    const TempDir dir("zr50_frame_mismatch");
    const std::string reference = dir.file("splash.txt");
    const Result drawn = run_script_text("serial off\non\nframe " + reference + "\noff\nrun 1\n" + altimeter + "frame\n");
    ASSERT_EQ(drawn.status, zr50run::EXIT_OK);
    const LcdFrame expected = frame_of(read_file(reference));
    const LcdFrame actual = frame_of(drawn.out.substr(drawn.out.find_first_of("#.")));
    int differing = 0;
    int first = -1;
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        for (int x = 0; x < LCD_WIDTH; ++x) {
            if (lcd_frame_pixel(expected, x, y) != lcd_frame_pixel(actual, x, y)) {
                first = first < 0 ? y * 1000 + x : first;
                ++differing;
            }
        }
    }
    ASSERT_GT(differing, 0);

    zr50run::RunOptions options;
    options.artifacts_dir = (dir.path() / "artifacts").string();
    const Result r = run_script_text(std::string(altimeter) + "expect frame " + reference + "\n", options);
    EXPECT_EQ(r.status, zr50run::EXIT_FAILED);
    const std::string actual_png = (dir.path() / "artifacts" / "line5_splash_actual.png").string();
    const std::string diff_png = (dir.path() / "artifacts" / "line5_splash_diff.png").string();
    EXPECT_EQ(r.err, "zr50-run: line 5: frame differs from '" + reference + "' in " + std::to_string(differing) +
                         " pixels, first at (" + std::to_string(first % 1000) + ", " + std::to_string(first / 1000) +
                         "); wrote " + actual_png + " and " + diff_png + "\n");

    LcdFrame decoded{};
    std::string error;
    ASSERT_TRUE(read_frame_file(actual_png, decoded, error)) << error;
    EXPECT_EQ(frame_to_text(decoded), frame_to_text(actual));
    // Red and black both read as dark: the difference picture is the actual frame plus every
    // pixel that differs, which is every pixel lit in either frame.
    ASSERT_TRUE(read_frame_file(diff_png, decoded, error)) << error;
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        for (int x = 0; x < LCD_WIDTH; ++x) {
            ASSERT_EQ(lcd_frame_pixel(decoded, x, y), lcd_frame_pixel(expected, x, y) || lcd_frame_pixel(actual, x, y))
                << x << ", " << y;
        }
    }
    const std::string diff_bytes = read_file(diff_png);
    EXPECT_EQ(diff_bytes[25], 2) << "an RGB picture, so the differences show in colour";
}

TEST(FrameCheck, FuzzingWritesNoPictures)
{
    const TempDir dir("zr50_frame_unwritten");
    const std::string reference = dir.file("blank.txt");
    ASSERT_EQ(run_script_text("frame " + reference + "\n").status, zr50run::EXIT_OK);
    zr50run::RunOptions options;
    options.write_frame_files = false;
    options.artifacts_dir = dir.path().string();
    const Result r = run_script_text("on\nexpect frame " + reference + "\n", options);
    EXPECT_EQ(r.status, zr50run::EXIT_FAILED);
    EXPECT_NE(r.err.find("; pictures not written\n"), std::string::npos) << r.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// ---- several scripts ------------------------------------------------------------------------

class SeveralScripts : public ::testing::Test {
protected:
    TempDir dir{"zr50_several"};
    std::string pass = dir.file("pass.zr50", "on\nrun 80\nexpect power == running\n");
    std::string fail = dir.file("fail.zr50", "expect qnh == 1\nexpect qnh == 2\n");
    std::string malformed = dir.file("malformed.zr50", "on\nbogus\n");
};

TEST_F(SeveralScripts, EachGetsAPassOrFailLineAndTheLastLineCountsThem)
{
    const Result r = run_program({pass, fail, pass});
    EXPECT_EQ(r.status, zr50run::EXIT_FAILED);
    EXPECT_EQ(r.err, "PASS " + pass + "\nFAIL " + fail + ": line 1: expected qnh == 1, found 0\nPASS " + pass +
                         "\n2 passed, 1 failed\n");
    EXPECT_EQ(r.out, "serial: #AL +50860T+25E4\\r\nserial: #AL +50860T+25E4\\r\n");
}

TEST_F(SeveralScripts, ExitStatusIsZeroOnlyWhenAllPassAndTwoWhenAnyIsMalformed)
{
    const Result all = run_program({pass, pass});
    EXPECT_EQ(all.status, zr50run::EXIT_OK);
    EXPECT_EQ(all.err, "PASS " + pass + "\nPASS " + pass + "\n2 passed, 0 failed\n");

    const Result bad = run_program({malformed, fail, pass});
    EXPECT_EQ(bad.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(bad.err.rfind("FAIL " + malformed + ": line 2: unknown command 'bogus'; expected ", 0), 0u) << bad.err;
    EXPECT_NE(bad.err.find("\n1 passed, 2 failed\n"), std::string::npos) << bad.err;
}

TEST_F(SeveralScripts, KeepGoingListsTheFurtherFailuresUnderTheFailLine)
{
    const Result r = run_program({"--keep-going", fail, pass});
    EXPECT_EQ(r.err, "FAIL " + fail + ": line 1: expected qnh == 1, found 0\n  line 2: expected qnh == 2, found 0\nPASS " +
                         pass + "\n1 passed, 1 failed\n");
}

TEST_F(SeveralScripts, EveryScriptStartsFromProgramStart)
{
    // The first leaves boxes checked, the lines off, the lamp maroon and settings changed.
    const std::string messy =
        dir.file("messy.zr50", "serial off\nkeyfast on\ncalibrate on\non\nrun 80\nkey cw\nrun 5\nkey f2\nrun 3\n");
    const std::string clean = dir.file("clean.zr50",
                                       "dump\nexpect lamp == red\non\nrun 80\nkey cw\nrun 4\nexpect qnh == 1014250\n"
                                       "expect serial #AL +50860T+25E4\\r\n");
    const Result alone = run_program({clean});
    const Result after = run_program({messy, clean});
    EXPECT_EQ(after.status, zr50run::EXIT_OK) << after.err;
    EXPECT_EQ(after.out, alone.out) << "the same dump and serial lines as when it runs alone";
}

TEST(OneScript, KeepsItsOwnMessagesAndHasNoSummary)
{
    const Result r = run_program({"-"}, "expect qnh == 1\n");
    EXPECT_EQ(r.status, zr50run::EXIT_FAILED);
    EXPECT_EQ(r.err, "zr50-run: line 1: expected qnh == 1, found 0\n");
}

// ---- the JUnit report -------------------------------------------------------------------------

// xmllint reads the report: a real parser, so an unescaped character or a broken element fails.
std::string xpath(const std::string& file, const std::string& expression)
{
    const std::string command = std::string(ZR50_XMLLINT) + " --xpath '" + expression + "' '" + file + "' 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "(popen failed)";
    }
    std::array<char, 512> buffer{};
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
        output.append(buffer.data(), n);
    }
    pclose(pipe);
    while (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

TEST_F(SeveralScripts, JUnitReportCountsTestsFailuresAndErrors)
{
    const std::string odd = dir.file("odd.zr50", "on\nrun 80\nexpect serial <&\"'>\n");
    const std::string report = dir.file("report.xml");
    const Result r = run_program({"--junit", report, pass, fail, malformed, odd});
    EXPECT_EQ(r.status, zr50run::EXIT_BAD_INPUT);
    ASSERT_TRUE(fs::exists(report));
    EXPECT_EQ(xpath(report, "string(/testsuites/@tests)"), "4");
    EXPECT_EQ(xpath(report, "string(/testsuites/testsuite/@tests)"), "4");
    EXPECT_EQ(xpath(report, "string(/testsuites/testsuite/@failures)"), "2");
    EXPECT_EQ(xpath(report, "string(/testsuites/testsuite/@errors)"), "1");
    EXPECT_EQ(xpath(report, "count(//testcase)"), "4");
    EXPECT_EQ(xpath(report, "count(//testcase[@time])"), "4");
    EXPECT_EQ(xpath(report, "string(//testcase[failure][1]/@name)"), fail);
    EXPECT_EQ(xpath(report, "string(//testcase[error]/@name)"), malformed);
    EXPECT_EQ(xpath(report, "string(//testcase[@name=\"" + fail + "\"]/failure/@message)"),
              "line 1: expected qnh == 1, found 0");
    EXPECT_EQ(xpath(report, "string(//testcase[@name=\"" + odd + "\"]/failure/@message)"),
              "line 3: expected serial <&\"'>, found #AL +50860T+25E4\\r");
}

TEST(OneScript, WritesAJUnitReportToo)
{
    const TempDir dir("zr50_junit_one");
    const std::string report = dir.file("one.xml");
    const Result r = run_program({"--junit=" + report, "-"}, "on\n");
    EXPECT_EQ(r.status, zr50run::EXIT_OK);
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_EQ(xpath(report, "string(/testsuites/@tests)"), "1");
    EXPECT_EQ(xpath(report, "string(//testcase/@name)"), "-");
    EXPECT_EQ(xpath(report, "count(//failure|//error)"), "0");
}

// ---- the program's options ----------------------------------------------------------------------

TEST(Program, HelpListsEveryOptionInQtsLayout)
{
    const Result r = run_program({"--help"});
    EXPECT_EQ(r.status, zr50run::EXIT_OK);
    EXPECT_TRUE(r.err.empty());
    std::istringstream lines(r.out);
    std::vector<std::string> l;
    for (std::string line; std::getline(lines, line);) {
        l.push_back(line);
    }
    ASSERT_GE(l.size(), 10u);
    EXPECT_EQ(l[0], "Usage: zr50-run [options] [SCRIPT...]");
    EXPECT_EQ(l[2], "");
    EXPECT_EQ(l[3], "Options:");
    EXPECT_EQ(l[4].rfind("  -h, --help ", 0), 0u);
    EXPECT_EQ(l[5].rfind("  -v, --version ", 0), 0u);
    const std::size_t column = l[4].find("Displays help on commandline options.");
    EXPECT_EQ(l[5].find("Displays version information."), column);
    for (const char* option : {"--keep-going", "--artifacts <DIR>", "--junit <FILE>"}) {
        const auto line = std::find_if(l.begin(), l.end(), [&](const std::string& s) { return s.find(option) == 2; });
        ASSERT_NE(line, l.end()) << option;
        EXPECT_NE(line->find_first_not_of(' ', column), std::string::npos);
        EXPECT_EQ(line->find_first_not_of(' ', 2 + std::string(option).size()), column) << *line;
    }
    const auto arguments = std::find(l.begin(), l.end(), "Arguments:");
    ASSERT_NE(arguments, l.end());
    EXPECT_EQ(*(arguments - 1), "");
    EXPECT_EQ((arguments + 1)->rfind("  SCRIPT ", 0), 0u);
    EXPECT_EQ((arguments + 1)->find_first_not_of(' ', 8), column);
    for (const std::string& line : l) {
        EXPECT_LE(line.size(), 79u) << line;
    }
    EXPECT_EQ(run_program({"-h"}).out, r.out);
}

TEST(Program, VersionIsTheProjectsVersion)
{
    const Result r = run_program({"--version"});
    EXPECT_EQ(r.status, zr50run::EXIT_OK);
    EXPECT_EQ(r.out, "zr50-run " ZR50_VERSION "\n");
    EXPECT_EQ(run_program({"-v"}).out, r.out);
}

TEST(Program, UnknownOptionGivesOneLineAndTheUsage)
{
    const Result r = run_program({"--frob", "x.zr50"});
    EXPECT_EQ(r.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(r.err.rfind("zr50-run: unknown option '--frob'\nUsage: zr50-run [options] [SCRIPT...]\n", 0), 0u) << r.err;
}

TEST(Program, OptionWithoutItsValueIsRefused)
{
    const Result r = run_program({"--junit"});
    EXPECT_EQ(r.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(r.err.rfind("zr50-run: option '--junit' is missing its value FILE\n", 0), 0u) << r.err;
}

TEST(Program, DoubleDashMakesTheRestScripts)
{
    const Result r = run_program({"--", "--help"});
    EXPECT_EQ(r.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(r.err.rfind("zr50-run: cannot open script '--help'", 0), 0u) << r.err;
}

}  // namespace
