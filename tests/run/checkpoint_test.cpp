// `checkpoint NAME` and `restore NAME`: a branch tried from a checkpoint leaves nothing behind,
// so the restored instrument runs on to the frame, sentences and fields of a run that never took
// the branch; the refusals are bad lines with status 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "run/script.h"
#include "script_run.h"

namespace {

// The splash, then the altimeter page with a pressure and a temperature of its own.
const std::string SPLASH = "slider oat 2300\non\nslider pressure 3000\nserial off\nwait power == running within 80\n";

TEST(Checkpoint, ABranchRestoredAwayRunsOnAsIfNeverTaken)
{
    // The branch changes everything a user can: a menu, the knob with KeyFast, a slider, the
    // Calibrate box, the blink and power.
    const std::string branch =
        "key select\nrun 3\nkeyfast on\nkey cw\nrun 12\nslider pressure 100\ncalibrate on\n"
        "tick 7\nrun 40\noff\nrun 2\n";
    const std::string after = "run 30\nkey cw\nrun 20\ndump\nframe\n";
    const ScriptRun straight = run_script_text(SPLASH + "run 10\n" + after);
    const ScriptRun branched =
        run_script_text(SPLASH + "run 10\ncheckpoint before\n" + branch + "restore before\n" + after);
    ASSERT_EQ(straight.status, 0) << straight.err;
    ASSERT_EQ(branched.status, 0) << branched.err;
    EXPECT_EQ(branched.out, straight.out);
}

TEST(Checkpoint, ChecksAfterARestoreReadTheRestoredState)
{
    const ScriptRun r = run_script_text(SPLASH +
                                        "run 20\ncheckpoint a\nkey select\nrun 2\n"
                                        "expect screen == screen_main_menu\nslider pressure 4000\nrun 3\n"
                                        "restore a\nexpect screen == screen_flight\n"
                                        "expect altitude_shown == 2666\n"
                                        "expect serial #AL +02666T+25E5\\r\n"
                                        "expect lamp == maroon\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Checkpoint, TwoBranchesFromOneCheckpoint)
{
    const ScriptRun r = run_script_text(SPLASH +
                                        "run 20\ncheckpoint a\nkey cw\nrun 2\nexpect qnh == 1014250\n"
                                        "restore a\nkey ccw\nrun 2\nexpect qnh == 1012250\n"
                                        "restore a\nrun 2\nexpect qnh == 1013250\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

struct BadCase {
    const char* name;
    std::string script;
    const char* message;  // the start of standard error's last line (a ramp first notes the VSI unzeroed)
};

class CheckpointRefused : public ::testing::TestWithParam<BadCase> {};

TEST_P(CheckpointRefused, IsABadLineWithExitStatusTwo)
{
    const BadCase& c = GetParam();
    const ScriptRun r = run_script_text(c.script);
    EXPECT_EQ(r.status, zr50run::EXIT_BAD_INPUT);
    ASSERT_FALSE(r.err.empty());
    ASSERT_EQ(r.err.back(), '\n') << r.err;
    const std::size_t last = r.err.rfind('\n', r.err.size() - 2);
    const std::string line = r.err.substr(last == std::string::npos ? 0 : last + 1);
    EXPECT_EQ(line.rfind(c.message, 0), 0u) << r.err;
    EXPECT_NE(line.find("expected"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Lines,
    CheckpointRefused,
    ::testing::Values(
        BadCase{"CheckpointWithoutAName", "checkpoint\n", "zr50-run: line 1: 'checkpoint' is missing a word"},
        BadCase{"RestoreWithTwoNames", "restore a b\n", "zr50-run: line 1: unexpected word 'b'"},
        BadCase{"NameWithASlash", "checkpoint a/b\n", "zr50-run: line 1: bad checkpoint name 'a/b'"},
        BadCase{"NameTooLong", "checkpoint " + std::string(65, 'x') + "\n", "zr50-run: line 1: bad checkpoint name"},
        BadCase{"RestoreBeforeAnyCheckpoint", "on\nrestore a\n", "zr50-run: line 2: no checkpoint called a"},
        BadCase{"RestoreOfAnotherName", "checkpoint a\nrestore b\n", "zr50-run: line 2: no checkpoint called b"},
        BadCase{"CheckpointWhileARampDrives",
                SPLASH + "ramp altitude to 3000 ft at 500 fpm\nrun 5\ncheckpoint a\n",
                "zr50-run: line 8: cannot take checkpoint a: a played source drives the inputs"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

}  // namespace
