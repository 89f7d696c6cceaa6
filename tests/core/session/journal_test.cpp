// The session's journal: a point viewed from it is the very frame, lamp, sentences and reading the
// panel had live at that point, on seeded random sessions (keys, knob runs, sliders, boxes, set
// points, blink ticks, OFF/ON, a replay and a zeroing), and viewing leaves the live instrument
// as it was; going on from a point runs as running straight on from it; the marks and actions say
// what happened; the ring keeps its bound over long runs and still covers half an hour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/instrument/instrument.h"
#include "core/instrument/lcd_reading.h"
#include "core/instrument/panel_input.h"
#include "core/instrument/serial_line.h"
#include "core/session/session.h"
#include "display/lcd.h"
#include "measure/measurements.h"
#include "random_user.h"
#include "recording_panel.h"

namespace {

bool same(const LcdFrame& a, const LcdFrame& b)
{
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

// What the panel had at each point, as it was live.
struct Live {
    std::vector<uint64_t> points;
    std::vector<LcdFrame> frames;
    std::vector<LampColour> lamps;
    std::vector<std::string> readings;
    // Every sentence, and how many had come by each point.
    std::vector<std::string> sentences;
    std::vector<std::size_t> sent_by;
};

// Set points, a replay and the zeroing as well, and ticks as often as at x1 (a 100 ms tick, a
// 50 ms point).
constexpr RandomOdds JOURNAL_ODDS{.keys = 60,
                                  .sliders = 25,
                                  .set_points = 5,
                                  .keyfast = 5,
                                  .calibrate = 3,
                                  .blinks = 402,
                                  .most_ticks = 2,
                                  .sources_and_zeroing = true};

class JournalTest : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override
    {
        firmware_reset_all();
        // The lamp is dark until the first cycle lights it or not.
        panel.lamp = LampColour::Maroon;
        session.attach(&panel);
    }
    void TearDown() override
    {
        session.sources().clear();
        firmware_reset_all();
    }

    // One point after `user`'s act; an instrument gone off is switched on again.
    void step(RandomUser& user, Live* live)
    {
        user.act(session, panel);
        if (!session.advance()) {
            session.power_on();
        }
        if (live != nullptr) {
            note(*live);
        }
    }

    void note(Live& live)
    {
        live.points.push_back(session.event_points());
        live.frames.push_back(panel.presented);
        live.lamps.push_back(panel.lamp);
        live.readings.push_back(lcd_reading());
        live.sentences.insert(live.sentences.end(),
                              panel.serial_lines.begin() + static_cast<std::ptrdiff_t>(seen_),
                              panel.serial_lines.end());
        seen_ = panel.serial_lines.size();
        live.sent_by.push_back(live.sentences.size());
    }

    std::string dump() const { return session_dump(session, panel); }

    RecordingPanel panel;
    Session session;
    std::size_t seen_ = 0;
};

TEST_P(JournalTest, EveryPointViewedIsWhatThePanelHadLiveAndTheLiveStateStaysUntouched)
{
    RandomUser user(GetParam(), JOURNAL_ODDS);
    Live live;
    session.power_on();
    note(live);
    for (int i = 0; i < 2500; ++i) {
        step(user, &live);
    }
    const Journal& journal = session.journal();
    ASSERT_EQ(journal.first_point(), live.points.front());
    ASSERT_EQ(journal.last_point(), live.points.back());

    const std::string dump_before = dump();
    const LcdFrame frame_before = lcd_frame;
    const int presents_before = panel.presents;
    const std::size_t lines_before = panel.serial_lines.size();
    const KnobQueue knob_before = knob_queue_now();
    const KeyCode key_before = key_pending;

    JournalView view;
    for (std::size_t i = 0; i < live.points.size(); ++i) {
        const uint64_t point = live.points[i];
        ASSERT_TRUE(session.view_at(point, view)) << "point " << point;
        ASSERT_EQ(view.point, point);
        ASSERT_TRUE(same(view.frame, live.frames[i])) << "frame at point " << point;
        ASSERT_EQ(view.lamp, live.lamps[i]) << "lamp at point " << point;
        ASSERT_EQ(view.reading, live.readings[i]) << "reading at point " << point;
        const std::size_t sent = live.sent_by[i];
        const std::size_t kept = std::min<std::size_t>(sent, COMM_WINDOW_LINES);
        ASSERT_EQ(view.lines.size(), kept) << "lines at point " << point;
        ASSERT_TRUE(std::equal(
            view.lines.begin(), view.lines.end(), live.sentences.begin() + static_cast<std::ptrdiff_t>(sent - kept)))
            << "lines at point " << point;
    }
    EXPECT_FALSE(session.view_at(live.points.back() + 1, view));

    EXPECT_EQ(dump(), dump_before);
    EXPECT_TRUE(same(lcd_frame, frame_before));
    EXPECT_EQ(panel.presents, presents_before) << "a view reached the panel";
    EXPECT_EQ(panel.serial_lines.size(), lines_before) << "a view sent sentences";
    EXPECT_EQ(knob_queue_now().steps, knob_before.steps);
    EXPECT_EQ(key_pending, key_before);
}

// Going on from a point of the journal runs as going on at that point did, with its sources
// stopped there and its boxes as the point's.
TEST_P(JournalTest, ResumedFromAPointRunsOnAsRunningStraightFromIt)
{
    const uint32_t seed = GetParam();
    constexpr int CYCLES_AFTER = 3000;
    RandomUser first(seed, JOURNAL_ODDS);
    // A reset keeps counting event points on: the runs go by points after their own start.
    const uint64_t start = session.event_points();
    session.power_on();
    const uint64_t after_start = 600 + seed % 900;
    uint64_t point = start + after_start;
    while (session.event_points() < point) {
        step(first, nullptr);
    }
    ASSERT_EQ(session.event_points(), point);
    // The reference: the sources stop at the point, the user goes on.
    session.sources().clear();
    const std::string dump_then = dump();
    const InstrumentSnapshot state_then = instrument_snapshot_take();
    seen_ = panel.serial_lines.size();
    Live straight;
    RandomUser second(seed ^ 0x9e3779b9u, JOURNAL_ODDS);
    for (int i = 0; i < CYCLES_AFTER; ++i) {
        step(second, &straight);
    }

    // Again from program start, on past the point, then back to it.
    session.sources().clear();
    session.reset();
    panel = RecordingPanel{};
    panel.lamp = LampColour::Maroon;
    seen_ = 0;
    RandomUser first_again(seed, JOURNAL_ODDS);
    point = session.event_points() + after_start;
    session.power_on();
    while (session.event_points() < point + 1000) {
        step(first_again, nullptr);
    }
    std::string error;
    ASSERT_TRUE(session.resume_from(point, error)) << error;
    EXPECT_EQ(session.journal().last_point(), point);
    EXPECT_EQ(session.sources().driver(), InputSources::Driver::Sliders);
    const JournalRecord* record = session.journal().record(point);
    ASSERT_NE(record, nullptr);
    panel.calibrate = record->calibrate;
    panel.keyfast = record->keyfast;
    EXPECT_EQ(dump(), dump_then);
    // Everything else too, the blink timer's count and the knob's queue among it.
    const InstrumentSnapshot state_now = instrument_snapshot_take();
    // The text layer is compared by its reading in the dump: past its last text it holds
    // whatever earlier screens left.
    InstrumentSnapshot now_less_text = state_now;
    InstrumentSnapshot then_less_text = state_then;
    now_less_text.text = LcdTextLayer{};
    then_less_text.text = LcdTextLayer{};
    EXPECT_EQ(std::memcmp(&now_less_text, &then_less_text, sizeof now_less_text), 0)
        << "the state at the point differs";

    seen_ = panel.serial_lines.size();
    Live resumed;
    RandomUser second_again(seed ^ 0x9e3779b9u, JOURNAL_ODDS);
    for (int i = 0; i < CYCLES_AFTER; ++i) {
        step(second_again, &resumed);
    }
    ASSERT_EQ(resumed.frames.size(), straight.frames.size());
    for (std::size_t i = 0; i < straight.frames.size(); ++i) {
        ASSERT_EQ(resumed.points[i] - point, straight.points[i] - straight.points.front() + 1) << i;
        ASSERT_TRUE(same(resumed.frames[i], straight.frames[i])) << "frame " << i << " after the point";
        ASSERT_EQ(resumed.lamps[i], straight.lamps[i]) << "lamp " << i << " after the point";
    }
    ASSERT_EQ(resumed.sentences, straight.sentences);
}

INSTANTIATE_TEST_SUITE_P(Seeds, JournalTest, ::testing::Values(3u, 11u, 99u, 2027u, 40503u), seed_test_name);

TEST_F(JournalTest, ResumeOutsideTheSpanIsRefusedAndChangesNothing)
{
    session.power_on();
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(session.advance());
    }
    std::string error;
    EXPECT_FALSE(session.resume_from(51 + 1, error));
    EXPECT_NE(error.find("not in the journal"), std::string::npos) << error;
    EXPECT_EQ(session.event_points(), 51u);
    EXPECT_EQ(session.journal().last_point(), 51u);
}

}  // namespace

namespace {

// Half an hour at x60 (36,000 event points a minute of the host's time, unpaced here): the
// journal never holds more than its bound, and still reaches half an hour of instrument time back.
TEST_F(JournalTest, AHalfHourRunAtSixtyTimesStaysWithinTheBoundAndCoversHalfAnHour)
{
    constexpr uint64_t POINTS_PER_MINUTE_AT_X1 = 60 * 1000 / EVENT_POINT_MS;
    constexpr uint64_t RUN = 30 * POINTS_PER_MINUTE_AT_X1 * 60;
    constexpr uint64_t HALF_AN_HOUR = 30 * POINTS_PER_MINUTE_AT_X1;
    session.power_on();
    std::size_t most = 0;
    for (uint64_t i = 0; i < RUN; ++i) {
        if (i % 200 == 0) {
            // Someone at the panel now and again: a slider, a key, the blink.
            panel_slider(Slider::Pressure, static_cast<int32_t>(2000 + i / 200 % 1500));
            panel_key(i % 400 == 0 ? KEY_F1 : KEY_F2);
        }
        session.blink_tick(i % 2 == 0 ? 1 : 0);
        ASSERT_TRUE(session.advance());
        most = std::max(most, session.journal().bytes());
    }
    const Journal& journal = session.journal();
    EXPECT_LE(most, Journal::BYTE_LIMIT);
    EXPECT_GT(most, Journal::BYTE_LIMIT - Journal::BYTE_LIMIT / 8)
        << "the ring never filled: the run was too short to tell";
    EXPECT_GE(journal.last_point() - journal.first_point(), HALF_AN_HOUR);
    EXPECT_EQ(journal.last_point(), session.event_points());
    EXPECT_GT(journal.first_point(), 1u) << "the oldest seconds went";
    ASSERT_FALSE(journal.actions().empty());
    EXPECT_GE(journal.actions().front().point, journal.first_point());
    const std::vector<JournalMark> marks = journal.marks(0, UINT64_MAX);
    ASSERT_FALSE(marks.empty());
    EXPECT_GE(marks.front().point, journal.first_point());
    // The oldest point left can still be viewed, and is the state it was.
    JournalView view;
    EXPECT_TRUE(session.view_at(journal.first_point(), view));
    EXPECT_FALSE(session.view_at(journal.first_point() - 1, view));
}

// A caller that never asks for a snapshot still gets one each second: a second cannot hold more.
TEST(JournalRing, AFullSecondStartsTheNextWithItsSnapshotUnasked)
{
    Journal journal(64 * 1024);
    JournalRecord record;
    for (uint64_t point = 1; point <= 3 * Journal::SNAPSHOT_EVERY; ++point) {
        record.pressure = static_cast<int16_t>(point);
        const Journal::Second second = journal.take(point, record, false);
        ASSERT_EQ(second.snapshot != nullptr, (point - 1) % Journal::SNAPSHOT_EVERY == 0) << point;
        if (second.snapshot != nullptr) {
            second.snapshot->event_points = point;
        }
    }
    EXPECT_EQ(journal.snapshot_before(Journal::SNAPSHOT_EVERY + 2)->event_points, Journal::SNAPSHOT_EVERY + 1);
    EXPECT_EQ(journal.record(2 * Journal::SNAPSHOT_EVERY + 1)->pressure, 2 * Journal::SNAPSHOT_EVERY + 1);
}

// A full ring takes each new second into the oldest one's room: the span stays as long as the
// bound allows, second after second, rather than losing a second every other second.
TEST(JournalRing, AFullRingKeepsTheSameSpanFromSecondToSecond)
{
    Journal journal(64 * 1024);
    JournalRecord record;
    uint64_t span = 0;
    std::size_t bytes = 0;
    int seconds_full = 0;
    for (uint64_t point = 1; point <= 4000; ++point) {
        record.pressure = static_cast<int16_t>(point);
        journal.take(point, record, journal.snapshot_due(point));
        if ((point - 1) % Journal::SNAPSHOT_EVERY != 0 || journal.first_point() == 1) {
            continue;  // a second's first point, once the ring is full
        }
        const uint64_t now = journal.last_point() - journal.first_point();
        if (span == 0) {
            span = now;
            bytes = journal.bytes();
        }
        ASSERT_EQ(now, span) << point;
        ASSERT_EQ(journal.bytes(), bytes) << point;
        ASSERT_LE(journal.bytes(), journal.byte_limit());
        ++seconds_full;
    }
    EXPECT_GT(seconds_full, 100);
    EXPECT_EQ(journal.record(journal.first_point())->pressure, static_cast<int16_t>(journal.first_point()));
}

// The ring on its own, with a small bound: whole seconds go, oldest first, with what came in them.
TEST(JournalRing, TheOldestSecondsGoWithTheirActionsAndMarksAndTheSpanMovesWithThem)
{
    Journal journal(64 * 1024);
    JournalRecord record;
    std::size_t most = 0;
    for (uint64_t point = 1; point <= 2000; ++point) {
        record.pressure = static_cast<int16_t>(point);
        record.sent = point % 2 == 0;
        const Journal::Second second = journal.take(point, record, journal.snapshot_due(point));
        ASSERT_EQ(second.snapshot != nullptr, (point - 1) % Journal::SNAPSHOT_EVERY == 0) << point;
        EXPECT_EQ(second.picture, point == 1) << "only the first second needs the LCD's picture";
        if (second.snapshot != nullptr) {
            second.snapshot->event_points = point;
        }
        JournalAction action;
        action.point = point;
        action.kind = JournalAction::Kind::Key;
        journal.add_action(action);
        journal.add_mark(JournalMark{point, JournalMark::Kind::Key, "key F2"});
        most = std::max(most, journal.bytes());
    }
    EXPECT_LE(most, journal.byte_limit());
    EXPECT_EQ(journal.last_point(), 2000u);
    EXPECT_GT(journal.first_point(), 1u);
    // Whole seconds go; the oldest snapshot left holds no picture, so its own point is not viewed.
    const uint64_t oldest_snapshot = journal.first_point() - 1;
    EXPECT_EQ((oldest_snapshot - 1) % Journal::SNAPSHOT_EVERY, 0u);
    EXPECT_EQ(journal.record(oldest_snapshot), nullptr);
    EXPECT_EQ(journal.snapshot_before(oldest_snapshot), nullptr);
    EXPECT_EQ(journal.record(journal.first_point())->pressure, static_cast<int32_t>(journal.first_point()));
    EXPECT_EQ(journal.snapshot_before(journal.first_point() + 5)->event_points, oldest_snapshot);
    EXPECT_EQ(journal.snapshot_before(oldest_snapshot + Journal::SNAPSHOT_EVERY)->event_points, oldest_snapshot)
        << "a snapshot without the picture does not show its own point";
    EXPECT_EQ(journal.actions().front().point, oldest_snapshot);
    EXPECT_EQ(journal.marks(0, UINT64_MAX).front().point, journal.first_point()) << "marks are where one can go";
    EXPECT_EQ(journal.point_of_sentences(2000, 3), 1996u);
    EXPECT_EQ(journal.point_of_sentences(2000, 100000), journal.first_point());

    // Dropping after a point keeps it and what came before it.
    journal.drop_after(1990);
    EXPECT_EQ(journal.last_point(), 1990u);
    EXPECT_EQ(journal.actions().back().point, 1989u) << "an action at the point came after it";
    EXPECT_EQ(journal.marks(0, UINT64_MAX).back().point, 1990u);
    EXPECT_EQ(journal.record(1991), nullptr);
    EXPECT_EQ(journal.snapshot_before(1990)->event_points, 1981u);
    EXPECT_EQ(journal.snapshot_before(1981)->event_points, 1961u);
    const std::size_t bytes = journal.bytes();
    journal.clear();
    EXPECT_LT(journal.bytes(), bytes);
    EXPECT_EQ(journal.bytes(), 0u);
    EXPECT_TRUE(journal.empty());
}

}  // namespace
