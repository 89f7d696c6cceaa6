// zr50-run --paced runs the 100 ms blink timer on its clock, as the window and the page do (the
// session's one rule); unpaced, the blink moves only on `tick`, so a script gives the same frames
// however fast it runs.
#include <gtest/gtest.h>

#include <string>

#include "script_run.h"

namespace {

// 1.5 s at the instrument's pace: 15 ticks, so the phase has turned once (at the 11th tick) and
// not yet twice (the 22nd).
const std::string ONE_AND_A_HALF_SECONDS = "serial off\non\nrun 30\n";

TEST(PacedBlink, PacedTheBlinkTimerRunsOnTheClock)
{
    zr50run::RunOptions options;
    options.paced = true;
    const ScriptRun r = run_script_text(ONE_AND_A_HALF_SECONDS + "expect blink_phase == 1\n", options);
    EXPECT_EQ(r.status, zr50run::EXIT_OK) << r.err;
}

TEST(PacedBlink, UnpacedTheBlinkMovesOnlyOnTick)
{
    const ScriptRun still = run_script_text(ONE_AND_A_HALF_SECONDS + "expect blink_phase == 0\n");
    EXPECT_EQ(still.status, zr50run::EXIT_OK) << still.err;
    const ScriptRun ticked = run_script_text(ONE_AND_A_HALF_SECONDS + "tick 11\nexpect blink_phase == 1\n");
    EXPECT_EQ(ticked.status, zr50run::EXIT_OK) << ticked.err;
}

}  // namespace
