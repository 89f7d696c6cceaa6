// The one script executor over a host that drives a real session: a command takes the event points
// it means whichever host gives them; a wait asks before each, fails at its limit and ends quietly
// on a stop signal; zeroing runs to its end; a command the host has not got is refused in one
// message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/instrument/instrument.h"
#include "core/instrument/panel_input.h"
#include "core/instrument/vsi_zeroing.h"
#include "core/session/script_executor.h"
#include "core/session/session.h"
#include "recording_panel.h"
#include "support/frame_check.h"

namespace {

// A host of the bare instrument: what zr50-run would do, with no files and no output streams.
class BareHost final : public ScriptHost {
public:
    BareHost() : session_(&panel) {}

    const char* program_name() const override { return "the bare host"; }
    Session& session() override { return session_; }
    StateView view() const override { return {panel.lamp, &session_.sources()}; }
    SentenceWatch& sentences() override { return watch; }
    void power(bool on) override { on ? session_.power_on() : session_.power_off(); }
    void press(KeyCode key) override { panel_key(key); }
    void move_slider(Slider slider, int32_t count) override { panel_slider(slider, count); }
    void check_box(ScriptVerb, bool) override {}
    void show_serial(bool) override {}
    bool tick(uint32_t count) override
    {
        session_.blink_tick(static_cast<int>(count));
        return true;
    }
    void set_input(double, SensorUnit, const SetPoint& point) override
    {
        panel_slider(script_set_point_slider(point), point.count.count);
    }
    bool shown_frame(LcdFrame& frame, std::string&) override
    {
        frame = lcd_frame;
        return true;
    }
    void print(std::string_view text) override { printed += text; }
    void note(const std::string& text) override { notes.push_back(text); }
    bool start_source(SourceKind, std::string_view, std::string& error) override
    {
        error = "no sources here";
        return false;
    }
    bool start_ramp(const ScriptCommand&, std::string&) override { return true; }
    void stop_source(SourceKind) override {}
    bool record(std::string_view, std::string&) override { return true; }
    bool record_off(std::string&) override { return true; }
    bool start_zeroing(std::string& error) override { return session_.start_zeroing(error); }
    ScriptOutcome run_forever() override { return ScriptOutcome::Done; }

    // Takes up to `count` event points, at most `limit` in all; then `stop`.
    ScriptOutcome take(ScriptExecutor& executor, ScriptStop stop = ScriptStop::Spent)
    {
        uint32_t taken = 0;
        while (taken < executor.wanted() && event_points < limit && session_.advance()) {
            ++taken;
            ++event_points;
        }
        const bool cut = taken < executor.wanted() && event_points >= limit;
        return executor.advanced(taken, cut ? stop : ScriptStop::None);
    }

    RecordingPanel panel;
    SentenceWatch watch;
    std::string printed;
    std::vector<std::string> notes;
    uint32_t event_points = 0;
    uint32_t limit = 100000;

private:
    Session session_;
};

class ScriptExecutorTest : public ::testing::Test {
protected:
    void SetUp() override { firmware_test_reset(); }
    void TearDown() override { firmware_test_reset(); }

    // Carries out one line to its end on the host; the outcome.
    ScriptOutcome line(const std::string& text, ScriptStop stop = ScriptStop::Spent)
    {
        std::string error;
        const ScriptDialect dialect{program, find_script_field};
        EXPECT_EQ(read_script_line(text, dialect, command, error), ScriptLineKind::Command) << error;
        ScriptOutcome outcome = executor.execute(command);
        while (outcome == ScriptOutcome::Running) {
            outcome = host.take(executor, stop);
        }
        return outcome;
    }

    ScriptProgram program = ScriptProgram::Runner;
    BareHost host;
    ScriptExecutor executor{host};
    ScriptCommand command;
};

TEST_F(ScriptExecutorTest, RunTakesItsEventPointsAndNoneWhileOff)
{
    EXPECT_EQ(line("run 5"), ScriptOutcome::Done);
    EXPECT_EQ(host.event_points, 0u);
    EXPECT_EQ(line("on"), ScriptOutcome::Done);
    EXPECT_EQ(line("run 30"), ScriptOutcome::Done);
    EXPECT_EQ(host.event_points, 30u);
}

TEST_F(ScriptExecutorTest, AWaitThatHoldsAtOnceTakesNoEventPoint)
{
    line("on");
    EXPECT_EQ(line("wait power == splash within 10"), ScriptOutcome::Done);
    EXPECT_EQ(host.event_points, 0u);
}

TEST_F(ScriptExecutorTest, AWaitAsksBeforeEachEventPointAndFailsAtItsLimit)
{
    line("on");
    // The splash runs 80 event points from ON's: running after the 80th.
    EXPECT_EQ(line("wait power == running within 200"), ScriptOutcome::Done);
    EXPECT_EQ(host.event_points, 80u);
    EXPECT_EQ(line("wait power == off within 7"), ScriptOutcome::Failed);
    EXPECT_EQ(host.event_points, 87u);
    EXPECT_NE(executor.failure().find("7"), std::string::npos) << executor.failure();
}

TEST_F(ScriptExecutorTest, AStopSignalEndsAWaitQuietlyAndASpentBudgetFailsIt)
{
    line("on");
    host.limit = 10;
    EXPECT_EQ(line("wait power == running within 200", ScriptStop::Signal), ScriptOutcome::Ended);
    EXPECT_EQ(host.event_points, 10u);
    EXPECT_EQ(line("wait power == running within 200", ScriptStop::Spent), ScriptOutcome::Failed);
}

TEST_F(ScriptExecutorTest, AWaitEndsOnceTheInstrumentIsOff)
{
    line("on");
    line("run 90");
    line("off");
    EXPECT_EQ(line("wait power == splash within 500"), ScriptOutcome::Failed);
    // The cycle that found OFF, and nothing after it.
    EXPECT_EQ(host.event_points, 90u);
}

TEST_F(ScriptExecutorTest, ZeroingRunsToItsEndAndIsRefusedWhileOff)
{
    EXPECT_EQ(line("zero vsi"), ScriptOutcome::Error);
    EXPECT_EQ(executor.error(), vsi_zeroing_off_error());
    line("on");
    line("run 90");
    EXPECT_EQ(line("zero vsi"), ScriptOutcome::Done);
    EXPECT_GT(host.event_points, 90u + 4 * VsiZeroing::KEY_INTERVAL);
    EXPECT_EQ(host.session().zeroing().state(), VsiZeroing::State::Done);
}

TEST_F(ScriptExecutorTest, ACommandTheHostHasNotGotIsRefusedInOneMessage)
{
    program = ScriptProgram::Window;
    EXPECT_EQ(line("rss"), ScriptOutcome::Error);
    EXPECT_EQ(executor.error(), "not a command of the bare host");
    EXPECT_EQ(executor.error(), script_not_a_command_error(host));
}

TEST_F(ScriptExecutorTest, ASourceTheHostRefusesIsTheLinesError)
{
    EXPECT_EQ(line("replay flight.igc"), ScriptOutcome::Error);
    EXPECT_EQ(executor.error(), "no sources here");
}

TEST_F(ScriptExecutorTest, DumpAndFramePrintThroughTheHost)
{
    EXPECT_EQ(line("dump"), ScriptOutcome::Done);
    EXPECT_NE(host.printed.find("power=off"), std::string::npos) << host.printed;
    host.printed.clear();
    EXPECT_EQ(line("frame"), ScriptOutcome::Done);
    // 64 rows of 114 and a blank line.
    EXPECT_EQ(host.printed.size(), 64u * 115u + 1u);
}

}  // namespace
