// What the journal says happened: the user's actions at the points they came (keys with their
// knob steps, a slider drag as where it stopped, boxes, set points, sources with what they were
// opened from, OFF and ON, the zeroing, a forgotten memory), the marks a timeline shows, a live
// feed's samples, and how a restore, a reset and the ring's bound reshape it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/inputs/feed_input.h"
#include "core/inputs/source_opening.h"
#include "core/sensors/sensor_model.h"
#include "support/udp_sender.h"

#include "core/instrument/instrument.h"
#include "core/instrument/panel_input.h"
#include "core/session/session.h"
#include "device/settings.h"
#include "measure/measurements.h"
#include "recording_panel.h"
#include "ui/screens.h"

namespace {

using Kind = JournalAction::Kind;

// Runs a whole Session against a recording panel and the firmware's global state, then reads the
// journal back. Each test acts as a user would, moves on by event points and compares the stamped
// points. An action carries the last point done when it came, and the cycle that takes it makes
// the next one, so many checks differ by exactly one.
class JournalActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        firmware_reset_all();
        session.attach(&panel);
    }
    void TearDown() override
    {
        // Whatever source a test left running goes first, so that nothing is still driving the
        // inputs when the globals shared with the next test are reset.
        session.sources().clear();
        firmware_reset_all();
    }

    // A failed ASSERT in here ends only this helper and not the calling test, which runs on with
    // the failure recorded.
    void power_on_to_running()
    {
        session.power_on();
        for (int i = 0; i < SPLASH_FRAME_COUNT; ++i) {
            ASSERT_TRUE(session.advance());
        }
        ASSERT_EQ(power_state, PowerState::Running);
    }

    void advance(int n)
    {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(session.advance());
        }
    }

    // Returns copies in the journal's own order, so a test may run the session on and still hold
    // what it collected.
    std::vector<JournalAction> actions(Kind kind) const
    {
        std::vector<JournalAction> found;
        for (const JournalAction& action : session.journal().actions()) {
            if (action.kind == kind) {
                found.push_back(action);
            }
        }
        return found;
    }

    std::vector<JournalMark> marks(JournalMark::Kind kind) const
    {
        std::vector<JournalMark> found;
        // Zero to UINT64_MAX asks for the whole span, whatever points the ring holds.
        for (const JournalMark& mark : session.journal().marks(0, UINT64_MAX)) {
            if (mark.kind == kind) {
                found.push_back(mark);
            }
        }
        return found;
    }

    RecordingPanel panel;
    Session session;
};

TEST_F(JournalActionsTest, KeysComeAtThePointBeforeTheCycleThatTakesThemAndAKnobRunIsOneClick)
{
    power_on_to_running();
    // The count of the last point done. With it as B, F2 is stamped B and marked at B+1, the box
    // is stamped B+1, and the knob is stamped B+2 and marked at B+3.
    const uint64_t before = session.event_points();
    panel_key(KEY_F2);
    advance(1);
    panel.keyfast = true;
    advance(1);
    panel_key(KEY_KNOB_CW);
    // More cycles than the click's ten steps, so that steps taken one a cycle would have shown up
    // as marks of their own.
    advance(15);

    const std::vector<JournalAction> keys = actions(Kind::Key);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].point, before);
    EXPECT_EQ(keys[0].key, KEY_F2);
    EXPECT_EQ(keys[0].knob_steps, 0u);
    EXPECT_EQ(keys[1].point, before + 2);
    EXPECT_EQ(keys[1].key, KEY_KNOB_CW);
    EXPECT_EQ(keys[1].knob_steps, 10u);

    // The record of the next point holds the key its cycle took.
    EXPECT_EQ(session.journal().record(before + 1)->key, KEY_F2);
    const std::vector<JournalMark> key_marks = marks(JournalMark::Kind::Key);
    ASSERT_EQ(key_marks.size(), 2u) << "the knob's queued steps are the same click";
    EXPECT_EQ(key_marks[0].point, before + 1);
    EXPECT_EQ(key_marks[0].label, "key F2");
    EXPECT_EQ(key_marks[1].point, before + 3);
    EXPECT_EQ(key_marks[1].label, "key CW");

    // The box is set by writing the panel's field, with no call to the session, so its action
    // comes out of the next advance() and bears the point that stood before that cycle.
    const std::vector<JournalAction> boxes = actions(Kind::Box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].box, JournalAction::Box::KeyFast);
    EXPECT_EQ(boxes[0].value, 1);
    EXPECT_EQ(boxes[0].point, before + 1);
}

TEST_F(JournalActionsTest, ADragIsWhereTheSliderStoppedAndASetPointKeepsItsWords)
{
    power_on_to_running();
    // Thirty moves with no event point between them leave one action, holding the last position,
    // 3000.
    for (int position = 100; position <= 3000; position += 100) {
        panel_slider(Slider::Pressure, position);
    }
    // Another slider ends the run: the pressure move after it becomes an action of its own instead
    // of overwriting the 3000.
    panel_slider(Slider::Oat, 2200);
    panel_slider(Slider::Pressure, 5000);  // held at the converter's end
    session.journal_set_point("set altitude 1000 ft");
    advance(1);
    panel_slider(Slider::Pressure, 2900);
    advance(1);

    const std::vector<JournalAction> sliders = actions(Kind::Slider);
    ASSERT_EQ(sliders.size(), 4u);
    EXPECT_EQ(sliders[0].slider, Slider::Pressure);
    EXPECT_EQ(sliders[0].value, 3000);
    EXPECT_EQ(sliders[1].slider, Slider::Oat);
    EXPECT_EQ(sliders[2].value, SLIDER_MAX);
    EXPECT_EQ(sliders[3].value, 2900);
    // The first three slider actions share a point, as nothing advanced between them. One
    // advance() came before the move to 2900.
    EXPECT_EQ(sliders[3].point, sliders[0].point + 1);
    const std::vector<JournalAction> set_points = actions(Kind::SetPoint);
    ASSERT_EQ(set_points.size(), 1u);
    EXPECT_EQ(set_points[0].text, "set altitude 1000 ft");
    EXPECT_EQ(session.journal().record(session.event_points())->pressure, 2900);
}

TEST_F(JournalActionsTest, SourcesStartAndStopWithWhatTheyWereOpenedFrom)
{
    power_on_to_running();
    ASSERT_TRUE(session.sources()
                    .start(SourceKind::Replay, SourceText{"climb.csv", "time_s,altitude_ft\n0,100\n60,900\n"})
                    .ok());
    advance(3);
    // Starting the ramp ends the replay without a stop() call, and the journal must still say that
    // the replay stopped, at the very point where the ramp started.
    ASSERT_TRUE(session.sources().start(SourceKind::Ramp, "to 5000 ft at 500 fpm").ok());
    advance(3);
    ASSERT_TRUE(session.sources().stop(SourceKind::Ramp));
    advance(2);

    const std::vector<JournalAction> started = actions(Kind::SourceStarted);
    const std::vector<JournalAction> stopped = actions(Kind::SourceStopped);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].source, SourceKind::Replay);
    EXPECT_EQ(started[0].text, "climb.csv");
    EXPECT_EQ(started[1].source, SourceKind::Ramp);
    EXPECT_EQ(started[1].text, "to 5000 ft at 500 fpm") << "the words it starts again from";
    // The stored text has to be enough to open the source again, so it goes back through the
    // kind's own opener.
    EXPECT_TRUE(source_kind_row(SourceKind::Ramp).open(SourceText{started[1].text}).ok());
    ASSERT_EQ(stopped.size(), 2u);
    EXPECT_EQ(stopped[0].source, SourceKind::Replay);
    EXPECT_EQ(stopped[0].point, started[1].point) << "the ramp replaced the replay";
    EXPECT_EQ(stopped[1].source, SourceKind::Ramp);
    const uint64_t last = session.journal().last_point();
    // Two points ran after the ramp was stopped, so last - 3 is the second of its three points,
    // while the last point has no source at all.
    EXPECT_EQ(session.journal().record(last - 3)->source, SourceKind::Ramp);
    EXPECT_FALSE(session.journal().record(last)->source.has_value());
}

TEST_F(JournalActionsTest, OffAndOnAreActionsAndTheNextPointIsAPowerOn)
{
    power_on_to_running();
    advance(5);
    session.power_off();
    ASSERT_FALSE(session.advance());
    session.blink_tick(3);
    // Read after the refused advance() and the ticks, and still equal to the OFF action's point
    // below: a session that is off counts no points.
    const uint64_t off_at = session.event_points();
    session.power_on();

    const std::vector<JournalAction> offs = actions(Kind::PowerOff);
    const std::vector<JournalAction> ons = actions(Kind::PowerOn);
    ASSERT_EQ(offs.size(), 1u);
    // The first of the two is the switch-on in power_on_to_running().
    ASSERT_EQ(ons.size(), 2u);
    EXPECT_EQ(offs[0].point, off_at);
    EXPECT_EQ(ons[1].point, off_at);
    // No advance() has run since ON, so power_on() itself made this point. The three ticks that
    // came while the instrument was off are booked on it.
    const JournalRecord* record = session.journal().record(off_at + 1);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->power_on);
    EXPECT_TRUE(record->went_off);
    EXPECT_EQ(record->blink_ticks, 3u);
    const std::vector<JournalMark> power_marks = marks(JournalMark::Kind::PowerOn);
    ASSERT_EQ(power_marks.size(), 2u);
    EXPECT_EQ(power_marks[1].point, off_at + 1);
    EXPECT_EQ(power_marks[1].label, "power on");
}

TEST_F(JournalActionsTest, TheZeroingsOwnKeysAreNotTheUsersAndAForgottenMemoryIsSaid)
{
    power_on_to_running();
    std::string error;
    ASSERT_TRUE(session.start_zeroing(error)) << error;
    // The bound of 200 points ends the loop even if the zeroing never finishes; the state check
    // after it then tells the two apart.
    for (int i = 0; i < 200 && session.zeroing().running(); ++i) {
        advance(1);
    }
    EXPECT_EQ(session.zeroing().state(), VsiZeroing::State::Done);
    session.forget_memory();
    advance(1);

    // One action stands for the whole run. The keys and slider moves the zeroing makes itself must
    // not be listed as well, or they would pass for the user's.
    EXPECT_EQ(actions(Kind::ZeroingStarted).size(), 1u);
    EXPECT_TRUE(actions(Kind::Key).empty());
    EXPECT_TRUE(actions(Kind::Slider).empty());
    EXPECT_EQ(actions(Kind::MemoryForgotten).size(), 1u);
    // Its keys still show where they were taken.
    EXPECT_FALSE(marks(JournalMark::Kind::Key).empty());
}

TEST_F(JournalActionsTest, ScreenMarksAreNamedByTheirFirstLineAndTheAlarmIsMarkedWhenItRises)
{
    power_on_to_running();
    const uint64_t before = session.event_points();
    panel_key(KEY_SELECT);
    advance(2);
    ASSERT_EQ(current_screen, screen_main_menu);
    // Starting at before + 1 leaves out the screens marked on the way to running, so the first
    // Screen mark found is the menu's.
    const std::vector<JournalMark> screens = session.journal().marks(before + 1, session.event_points());
    const auto menu = std::find_if(
        screens.begin(), screens.end(), [](const JournalMark& mark) { return mark.kind == JournalMark::Kind::Screen; });
    // Has to be an ASSERT, as the iterator is dereferenced right after it.
    ASSERT_NE(menu, screens.end());
    EXPECT_EQ(menu->label, "MAIN MENU");
    EXPECT_EQ(menu->point, before + 2) << "the menu is drawn by the cycle after the key's";
    // The cursor moving is no new screen.
    const std::size_t screen_marks = marks(JournalMark::Kind::Screen).size();
    panel_key(KEY_F2);
    advance(2);
    EXPECT_EQ(marks(JournalMark::Kind::Screen).size(), screen_marks);

    // The alarm rises once and is marked once while it stands.
    settings.dev_alarm_on = 1;
    settings.dev_reference = 0;
    settings.dev_band = 100;
    panel_slider(Slider::Pressure, 2000);
    advance(40);
    // Checked ahead of the marks, so that an alarm that never rose is not mistaken for a mark that
    // was not made.
    ASSERT_EQ(measurements.dev_alarm_active, 1);
    const std::vector<JournalMark> alarms = marks(JournalMark::Kind::Alarm);
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0].label, "alarm");

    // Next and previous go from mark to mark.
    const std::optional<JournalMark> next = session.journal().next_mark(before);
    ASSERT_TRUE(next.has_value());
    EXPECT_GT(next->point, before);
    const std::optional<JournalMark> previous = session.journal().previous_mark(next->point);
    ASSERT_TRUE(previous.has_value());
    EXPECT_LT(previous->point, next->point);
    // The search is for a strictly later mark, so from the last point there is none, even if a
    // mark stands on that point.
    EXPECT_FALSE(session.journal().next_mark(session.journal().last_point()).has_value());
}

// A live feed over real UDP on 127.0.0.1: its samples are kept as physical values, a point it
// drove is viewed as it was, and going on from one stops the feed with the inputs it left.
TEST_F(JournalActionsTest, ALiveFeedsSamplesAreKeptAndItsPointsViewedAsTheyWere)
{
    power_on_to_running();
    auto feed = std::make_unique<FeedInput>();
    std::string error;
    ASSERT_TRUE(feed->open(FeedAddress{}, error)) << error;  // port 0: a free one
    // Port and address are read while the pointer is still held here; after the std::move below it
    // is null.
    const uint16_t port = feed->receiver().bound_port();
    const std::string address = feed->address();
    session.sources().choose_feed(std::move(feed));
    UdpSender sender(port);

    // Loopback datagrams arrive at once, but the kernel is given a moment rather than trusted.
    std::vector<double> sent;
    // One frame and one point are added on each pass, so equal indexes belong together when the
    // points are viewed later.
    std::vector<LcdFrame> frames;
    std::vector<uint64_t> points;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // i moves on only when its sample has reached the journal, so a pass may run a point without a
    // new sample. The deadline ends the loop if datagrams stay away.
    for (int i = 0; i < 40 && std::chrono::steady_clock::now() < deadline;) {
        const double hpa = pressure_at_altitude_hpa(1000.0 + 100.0 * i);
        // True once for each i: at i = 0 nothing is sent yet, so one datagram goes out and the
        // size becomes 1. Later passes only wait until the sample arrives and i becomes 1.
        if (sent.size() == static_cast<std::size_t>(i)) {
            ASSERT_TRUE(sender.send(std::to_string(hpa) + ",500,10\n"));
            sent.push_back(hpa);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        advance(1);
        points.push_back(session.event_points());
        frames.push_back(panel.presented);
        const std::deque<JournalSample>& samples = session.journal().samples();
        // Neighbouring values are 100 ft apart, some hPa, and the text carries six decimals, so
        // 1e-3 accepts the rounding but not the sample before.
        if (!samples.empty() && std::abs(samples.back().inputs.pressure_hpa - hpa) < 1e-3) {
            ++i;
        }
    }
    ASSERT_EQ(sent.size(), 40u) << "the feed's datagrams did not arrive";

    const std::vector<JournalAction> started = actions(Kind::SourceStarted);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].source, SourceKind::Feed);
    EXPECT_EQ(started[0].text, address);
    const std::deque<JournalSample>& samples = session.journal().samples();
    ASSERT_FALSE(samples.empty());
    EXPECT_NEAR(samples.back().inputs.pressure_hpa, sent.back(), 1e-3);
    EXPECT_NEAR(samples.back().inputs.vsi_fpm, 500.0, 1e-9);
    EXPECT_NEAR(samples.back().inputs.oat_c, 10.0, 1e-9);
    // The loop ends on the pass that took the last sample, so that sample stands at the current
    // point.
    EXPECT_EQ(samples.back().point, session.event_points());
    EXPECT_EQ(session.journal().record(session.event_points())->source, SourceKind::Feed);

    JournalView view;
    for (std::size_t i = 0; i < points.size(); ++i) {
        ASSERT_TRUE(session.view_at(points[i], view));
        ASSERT_TRUE(std::memcmp(view.frame.bytes, frames[i].bytes, sizeof view.frame.bytes) == 0)
            << "frame at point " << points[i];
    }
    EXPECT_EQ(session.sources().driver(), InputSources::Driver::Feed) << "a view stops nothing";

    // A point from the middle, so that there are later points and samples for the resume to drop.
    const uint64_t back = points[points.size() / 2];
    // Copied, not kept as a pointer, because resume_from() reshapes the journal that holds it.
    const JournalRecord left = *session.journal().record(back);
    ASSERT_TRUE(session.resume_from(back, error)) << error;
    EXPECT_EQ(session.sources().driver(), InputSources::Driver::Sliders);
    EXPECT_EQ(session.sources().feed(), nullptr) << "the feed stopped";
    EXPECT_EQ(measurements.adc_input_pressure, left.pressure_after);
    EXPECT_EQ(measurements.adc_input_vsi, left.vsi_after);
    EXPECT_EQ(measurements.adc_input_oat, left.oat_after);
    ASSERT_FALSE(session.journal().samples().empty());
    EXPECT_EQ(session.journal().samples().back().point, back);
}

TEST_F(JournalActionsTest, ARestoreStartsTheJournalAgainFromTheSnapshot)
{
    power_on_to_running();
    advance(50);
    SessionSnapshot snapshot;
    std::string error;
    ASSERT_TRUE(session.snapshot(snapshot, panel.lamp, error)) << error;
    advance(100);
    session.restore(snapshot);
    // First and last are the same point: the restored journal holds the snapshot's point alone,
    // and the hundred points run after it are gone.
    EXPECT_EQ(session.journal().first_point(), snapshot.event_points);
    EXPECT_EQ(session.journal().last_point(), snapshot.event_points);
    advance(30);
    EXPECT_EQ(session.journal().last_point(), snapshot.event_points + 30);
    JournalView view;
    ASSERT_TRUE(session.view_at(snapshot.event_points, view));
    EXPECT_TRUE(std::equal(
        std::begin(view.frame.bytes), std::end(view.frame.bytes), std::begin(snapshot.instrument.frame.bytes)));

    // Unlike a restore, a reset leaves not even a starting point.
    session.reset();
    EXPECT_TRUE(session.journal().empty());
    EXPECT_EQ(session.journal().bytes(), 0u);
}

}  // namespace
