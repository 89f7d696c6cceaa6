// The session runs one instrument for a front end: through it the instrument gives the frames and
// sentences it gives when driven bare; everything of an event point (recordings, zeroing keys,
// profile steps) happens at each one and only there; and its one wake-up keeps the blink and the
// event points on the host's clock, a 2 s stall giving one of each and the pace going on from there.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/inputs/profile_source.h"
#include "core/inputs/source_opening.h"
#include "core/instrument/instrument.h"
#include "core/instrument/instrument_memory.h"
#include "core/instrument/panel_input.h"
#include "core/pictures/frame_image.h"
#include "core/session/session.h"
#include "display/lcd.h"
#include "recording_panel.h"
#include "support/frame_check.h"
#include "ui/panel_state.h"

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

namespace {

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        firmware_test_reset();
        session.attach(&panel);
        session.set_listener([this](const SessionEvent& event) { events.push_back(event); });
    }
    void TearDown() override { firmware_test_reset(); }

    // ON, the splash and the first cycle.
    void power_on_to_running()
    {
        session.power_on();
        for (int i = 0; i < SPLASH_FRAME_COUNT; ++i) {
            ASSERT_TRUE(session.advance());
        }
        ASSERT_EQ(power_state, PowerState::Running);
    }

    std::vector<std::string> told(SessionEvent::Kind kind) const
    {
        std::vector<std::string> texts;
        for (const SessionEvent& event : events) {
            if (event.kind == kind) {
                texts.push_back(event.text);
            }
        }
        return texts;
    }

    RecordingPanel panel;
    Session session;
    std::vector<SessionEvent> events;
};

// What the panel saw at each event point of a run of keys and slider moves.
struct PanelRun {
    std::vector<std::string> frames;
    std::vector<std::string> sentences;
};

template <class On, class Advance>
PanelRun drive(RecordingPanel& panel, On on, Advance advance)
{
    PanelRun run;
    on();
    for (int i = 0; i < 140; ++i) {
        if (i == 90) {
            panel_key(KEY_F2);
        }
        if (i == 100) {
            panel_slider(Slider::Pressure, 2500);
        }
        if (i == 120) {
            panel_key(KEY_SELECT);
        }
        if (!advance()) {
            break;
        }
        run.frames.push_back(frame_to_text(lcd_frame));
    }
    run.sentences = panel.serial_lines;
    return run;
}

TEST_F(SessionTest, GivesTheFramesAndSentencesOfTheBareInstrument)
{
    const PanelRun bare = drive(
        panel, [] { instrument_on(); }, [] { return instrument_advance(); });
    firmware_test_reset();
    RecordingPanel second;
    session.attach(&second);
    const PanelRun through = drive(
        second, [this] { session.power_on(); }, [this] { return session.advance(); });
    ASSERT_EQ(bare.frames.size(), 140u);
    EXPECT_EQ(through.frames, bare.frames);
    EXPECT_FALSE(bare.sentences.empty());
    EXPECT_EQ(through.sentences, bare.sentences);
}

TEST_F(SessionTest, TheRecordingTakesEveryEventPointAndNoneWhileOff)
{
    power_on_to_running();
    std::string gif;
    std::string error;
    ASSERT_TRUE(session.recorder().start_in_memory(gif, lcd_frame, error)) << error;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(session.advance());
    }
    session.power_off();
    EXPECT_FALSE(session.advance());
    EXPECT_FALSE(session.advance());
    // The start and five more.
    EXPECT_EQ(session.recorder().event_points(), 6);
    session.keep_tail(true);
    session.power_on();
    ASSERT_TRUE(session.advance());
    // ON's event point and one more.
    EXPECT_EQ(session.recorder().event_points(), 8);
    ASSERT_NE(session.tail(), nullptr);
    EXPECT_EQ(session.tail()->event_points(), 2);
    // Written into `gif`, which ends with the test: the recording must end first.
    ASSERT_TRUE(session.recorder().finish(error)) << error;
    EXPECT_FALSE(gif.empty());
}

TEST_F(SessionTest, ZeroingPressesItsKeysAtTheEventPointsAndTellsItsEnd)
{
    power_on_to_running();
    std::string error;
    ASSERT_TRUE(session.start_zeroing(error)) << error;
    int event_points = 0;
    while (session.zeroing().running() && event_points < 400) {
        ASSERT_TRUE(session.advance());
        ++event_points;
    }
    EXPECT_EQ(session.zeroing().state(), VsiZeroing::State::Done);
    EXPECT_EQ(told(SessionEvent::Kind::ZeroingDone).size(), 1u);
    EXPECT_TRUE(told(SessionEvent::Kind::ZeroingFailed).empty());
    // One key every KEY_INTERVAL event points: the keys the zeroing pressed took their time.
    EXPECT_GE(event_points, static_cast<int>((session.zeroing().keys_pressed() - 1) * VsiZeroing::KEY_INTERVAL));
    EXPECT_TRUE(instrument_vsi_zeroed());
    std::string text;
    ASSERT_TRUE(session.memory_changed(text));
    EXPECT_EQ(text, instrument_memory_text(instrument_memory_now()));
    EXPECT_FALSE(session.memory_changed(text));
    session.forget_memory();
    EXPECT_FALSE(instrument_vsi_zeroed());
    EXPECT_TRUE(session.memory_changed(text));
}

TEST_F(SessionTest, AZeroingCutShortByOffEndsAndSaysSo)
{
    power_on_to_running();
    std::string error;
    ASSERT_TRUE(session.start_zeroing(error)) << error;
    ASSERT_TRUE(session.advance());
    session.power_off();
    EXPECT_FALSE(session.advance());
    EXPECT_EQ(session.zeroing().state(), VsiZeroing::State::Failed);
    ASSERT_EQ(told(SessionEvent::Kind::ZeroingFailed).size(), 1u);
    EXPECT_EQ(told(SessionEvent::Kind::ZeroingFailed)[0], session.zeroing().message());
    EXPECT_FALSE(session.start_zeroing(error));
    EXPECT_EQ(error, vsi_zeroing_off_error());
}

TEST_F(SessionTest, AFollowedProfileTellsEachStepOnceAtTheEventPointItBegins)
{
    power_on_to_running();
    Opening<ProfileSource> opening = open_profile("hold 400 ft 1 s\nhold 800 ft 1 s\n", "two.txt");
    ASSERT_TRUE(opening.ok()) << opening.error;
    session.sources().choose_played(std::move(opening.source));
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(session.advance());
    }
    EXPECT_TRUE(events.empty()) << "a profile not followed is not told";
    session.follow_profile();
    ASSERT_EQ(told(SessionEvent::Kind::ProfileStep).size(), 1u);
    EXPECT_EQ(told(SessionEvent::Kind::ProfileStep)[0].rfind("profile: step 1: ", 0), 0u);
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(session.advance());
    }
    const std::vector<std::string> steps = told(SessionEvent::Kind::ProfileStep);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1].rfind("profile: step 2: ", 0), 0u);
    // Replaced by another source, it is told no more.
    session.sources().stop_played();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(session.advance());
    }
    EXPECT_EQ(told(SessionEvent::Kind::ProfileStep).size(), 2u);
}

// The blink counter moved by `ticks` since `before`, as the firmware counts it (0..10, then over).
int ticks_since(uint8_t before_ticks, uint8_t before_phase)
{
    const int before = before_phase * 11 + before_ticks;
    const int now = blink_phase * 11 + blink_ticks;
    return (now - before + 22) % 22;
}

TEST_F(SessionTest, AfterATwoSecondStallOneBlinkTickAndOneEventPointRunAndThePaceGoesOn)
{
    const nanoseconds start = 11s;
    session.restart_blink(start);
    session.power_on();
    session.restart_pace(start);
    // Half a second on time: ten event points and five ticks.
    Session::Wake total;
    for (nanoseconds now = start + 50ms; now <= start + 500ms; now += 50ms) {
        const Session::Wake wake = session.wake(now, true);
        total.blink_ticks += wake.blink_ticks;
        total.event_points += wake.event_points;
    }
    EXPECT_EQ(total.event_points, 10);
    EXPECT_EQ(total.blink_ticks, 5);
    EXPECT_EQ(blink_ticks, 5);

    const uint8_t ticks_before = blink_ticks;
    const uint8_t phase_before = blink_phase;
    const nanoseconds stalled = start + 2500ms;
    const Session::Wake after = session.wake(stalled, true);
    EXPECT_EQ(after.event_points, 1);
    EXPECT_EQ(after.blink_ticks, 1);
    EXPECT_EQ(ticks_since(ticks_before, phase_before), 1);
    // From the stall on, the pace is what it was from the start.
    EXPECT_EQ(session.wake(stalled + 50ms, true).event_points, 1);
    EXPECT_EQ(session.wake(stalled + 60ms, true).event_points, 0);
    const Session::Wake next = session.wake(stalled + 100ms, true);
    EXPECT_EQ(next.event_points, 1);
    EXPECT_EQ(next.blink_ticks, 1);
}

TEST_F(SessionTest, TheBlinkRunsWhileTheInstrumentIsOffAndCatchesUpAShortBacklog)
{
    session.restart_blink(0s);
    const Session::Wake late = session.wake(230ms, false);
    EXPECT_EQ(late.blink_ticks, 2);
    EXPECT_EQ(late.event_points, 0);
    EXPECT_EQ(blink_ticks, 2);
    EXPECT_EQ(power_state, PowerState::Off);
    // Cycling asked of an instrument that is off: nothing to take.
    session.restart_pace(230ms);
    EXPECT_EQ(session.wake(300ms, true).event_points, 0);
}

}  // namespace
