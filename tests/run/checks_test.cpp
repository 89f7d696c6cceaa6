// zr50-run as a test tool: expect and wait, failures and --keep-going, frame checks and their
// pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/pictures/frame_image.h"
#include "display/lcd.h"
#include "run/script.h"
#include "script_run.h"
#include "support/frame_check.h"

namespace {

namespace fs = std::filesystem;

using Result = ScriptRun;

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
    Lines,
    MalformedCheck,
    ::testing::Values(
        MalformedCase{"OrderingOperatorOnAWord",
                      "expect power < running\n",
                      "zr50-run: line 1: 'power' is a word and has no order"},
        MalformedCase{"OrderingOperatorOnAWordInAWait",
                      "wait lamp >= red within 5\n",
                      "zr50-run: line 1: 'lamp' is a word and has no order"},
        MalformedCase{"UnknownField", "expect splash_frames == 0\n", "zr50-run: line 1: unknown field 'splash_frames'"},
        MalformedCase{"UnknownOperator", "expect qnh =< 5\n", "zr50-run: line 1: unknown operator '=<'"},
        MalformedCase{"MisspeltScreenName",
                      "expect screen == screen_flihgt\n",
                      "zr50-run: line 1: unknown screen 'screen_flihgt'"},
        MalformedCase{
            "WordForANumber", "expect qnh == high\n", "zr50-run: line 1: 'high' is not a whole decimal number"},
        MalformedCase{"MissingValue", "expect qnh ==\n", "zr50-run: line 1: 'expect' is missing a word"},
        MalformedCase{"ExtraWordAfterValue", "expect qnh == 5 6\n", "zr50-run: line 1: unexpected word '6'"},
        MalformedCase{"WaitWithoutWithin", "wait qnh == 5 during 3\n", "zr50-run: line 1: unexpected word 'during'"},
        MalformedCase{"WaitWithoutCount", "wait qnh == 5\n", "zr50-run: line 1: 'wait' is missing a word"},
        MalformedCase{
            "WaitSerialWithoutWithin", "wait serial ^#AL\n", "zr50-run: line 1: 'wait serial' is missing a word"},
        MalformedCase{"BadRegex", "wait serial ([ within 5\n", "zr50-run: line 1: bad regular expression '(['"},
        MalformedCase{"ExpectSerialWithoutText", "expect serial\n", "zr50-run: line 1: 'expect' is missing a word"},
        MalformedCase{"UnreadableFrameFile",
                      "expect frame /nonexistent-zr50-dir/f.txt\n",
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
    Messages,
    CheckFailure,
    ::testing::Values(
        FailureCase{"Number",
                    "slider oat 1500\nexpect adc_input_oat >= 1600\n",
                    "zr50-run: line 2: expected adc_input_oat >= 1600, found 1500\n"},
        FailureCase{"Word", "expect power == running\n", "zr50-run: line 1: expected power == running, found off\n"},
        FailureCase{"SerialBeforeAnySentence",
                    "on\nexpect serial #AL +00000T+25E4\\r\n",
                    "zr50-run: line 2: expected serial #AL +00000T+25E4\\r, found no sentence yet\n"},
        FailureCase{"SerialOtherSentence",
                    "on\nrun 80\nexpect serial #AL +00000T+25E4\\r\n",
                    "zr50-run: line 3: expected serial #AL +00000T+25E4\\r, found #AL +50860T+25E4\\r\n"},
        FailureCase{"WaitRunsOut",
                    "on\nwait qnh == 5 within 3\n",
                    "zr50-run: line 2: wait qnh == 5 not met within 3 event points; last 1013250\n"},
        FailureCase{
            "WaitSerialRunsOut",
            "on\nrun 80\nwait serial ^#AL \\+0 within 2\n",
            "zr50-run: line 3: wait serial ^#AL \\+0 not met within 2 event points; last #AL +50860T+25E4\\r\n"},
        FailureCase{"WaitSerialWithoutSentence",
                    "on\nwait serial AL within 5\n",
                    "zr50-run: line 2: wait serial AL not met within 5 event points; no sentence yet\n"},
        FailureCase{
            "TextPrintsTheWholeReading",
            "on\nrun 85\nexpect text MAIN MENU\n",
            "zr50-run: line 3: expected text MAIN MENU; the LCD reads: Altimeter MSL / VSI: +0 ft/m / 50860 ft / "
            "1013 mB\n"},
        FailureCase{"SelectedOnAPageWithoutMenu",
                    "on\nrun 85\nexpect selected EXIT\n",
                    "zr50-run: line 3: expected selected EXIT, found no selected row; the LCD reads: Altimeter MSL / "
                    "VSI: +0 ft/m / 50860 ft / 1013 mB\n"},
        FailureCase{
            "SelectedOtherRow",
            "on\nrun 85\nkey select\nrun 2\nexpect selected ^VSI\n",
            "zr50-run: line 5: expected selected ^VSI, found EXIT MENU; the LCD reads: MAIN MENU / > EXIT MENU / "
            "item 1 of 5\n"},
        FailureCase{
            "WaitTextRunsOut",
            "on\nrun 85\nwait text FLY within 3\n",
            "zr50-run: line 3: wait text FLY not met within 3 event points; the LCD reads: Altimeter MSL / VSI: "
            "+0 ft/m / 50860 ft / 1013 mB\n"}),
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
    const Result r = run_script_text(
        "slider pressure 3000\non\nslider pressure 3000\n"
        "wait serial ^#AL \\+0\\d{4}T\\+25E\\d\\\\r$ within 200\nexpect altitude_shown == 2666\n");
    EXPECT_EQ(r.status, zr50run::EXIT_OK) << r.err;
}

TEST(Checks, WaitTextStopsAtTheFirstEventPointThatReadsSo)
{
    // The flight page takes the key after drawing itself: the menu shows one cycle later.
    const Result r = run_script_text(
        "on\nrun 85\nkey select\nwait text ^MAIN MENU / within 2\n"
        "expect selected ^EXIT MENU$\nexpect text item 1 of 5$\n");
    EXPECT_EQ(r.status, zr50run::EXIT_OK) << r.err;
    EXPECT_EQ(run_script_text("on\nrun 85\nkey select\nwait text ^MAIN MENU / within 1\n").status,
              zr50run::EXIT_FAILED);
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
    ASSERT_EQ(
        run_script_text(std::string(altimeter) + "frame " + text + "\nframe " + pbm + "\nframe " + png + "\n").status,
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
    const Result drawn =
        run_script_text("serial off\non\nframe " + reference + "\noff\nrun 1\n" + altimeter + "frame\n");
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
    EXPECT_EQ(r.err,
              "zr50-run: line 5: frame differs from '" + reference + "' in " + std::to_string(differing) +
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

}  // namespace
