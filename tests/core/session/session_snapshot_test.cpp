// A snapshot of the session put back, after everything was reset to program start, runs on to
// the very frames, sentences and lamp states that running on from where it was taken gives, on
// seeded random keys, knob runs, sliders, boxes, blink ticks and OFF/ON. The reset in between
// catches a piece of state that the reset clears but the snapshot forgets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/instrument/instrument.h"
#include "core/instrument/panel_input.h"
#include "core/session/session.h"
#include "display/lcd.h"
#include "random_user.h"
#include "recording_panel.h"
#include "serial/sentences.h"

namespace {

constexpr int CYCLES_AFTER = 10'000;

bool same(const LcdFrame& a, const LcdFrame& b)
{
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

struct Outputs {
    std::vector<LcdFrame> frames;
    std::vector<std::string> sentences;
    std::vector<LampColour> lamps;
};

// Keys, knob runs, sliders, boxes, blink ticks and OFF, no sources: a snapshot refuses them.
using RandomDriver = RandomUser;

class SessionSnapshotTest : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override
    {
        firmware_reset_all();
        session.attach(&panel);
    }
    void TearDown() override { firmware_reset_all(); }

    // `cycles` event points with `driver`'s inputs; an instrument gone off is switched on again.
    void drive(RandomDriver& driver, int cycles, Outputs* run)
    {
        for (int i = 0; i < cycles; ++i) {
            driver.act(session, panel);
            const std::size_t sent = panel.serial_lines.size();
            if (!session.advance()) {
                session.power_on();
            }
            if (run != nullptr) {
                run->frames.push_back(panel.presented);
                run->sentences.insert(
                    run->sentences.end(), panel.serial_lines.begin() + sent, panel.serial_lines.end());
                run->lamps.push_back(panel.lamp);
            }
        }
    }

    std::string dump() const { return session_dump(session, panel); }

    RecordingPanel panel;
    Session session;
};

TEST_P(SessionSnapshotTest, RestoredAfterAResetRunsOnAsRunningStraight)
{
    const uint32_t seed = GetParam();
    RandomDriver before(seed);
    session.power_on();
    drive(before, 100 + before.pick(3000), nullptr);

    SessionSnapshot snapshot;
    std::string error;
    ASSERT_TRUE(session.snapshot(snapshot, panel.lamp, error)) << error;
    const std::string dump_then = dump();
    const LcdFrame frame_then = lcd_frame;
    const uint16_t knob_steps_then = knob_queue_steps();
    const bool keyfast_then = panel.keyfast;
    const bool calibrate_then = panel.calibrate;

    Outputs straight;
    RandomDriver after(seed ^ 0x9e3779b9u);
    drive(after, CYCLES_AFTER, &straight);

    session.reset();
    panel = RecordingPanel{};
    session.restore(snapshot);
    panel.keyfast = keyfast_then;
    panel.calibrate = calibrate_then;
    EXPECT_EQ(dump(), dump_then);
    EXPECT_TRUE(same(lcd_frame, frame_then));
    EXPECT_TRUE(same(panel.presented, frame_then));
    EXPECT_EQ(knob_queue_steps(), knob_steps_then);
    EXPECT_EQ(session.event_points(), snapshot.event_points);

    Outputs again;
    RandomDriver after_again(seed ^ 0x9e3779b9u);
    drive(after_again, CYCLES_AFTER, &again);

    ASSERT_EQ(again.frames.size(), straight.frames.size());
    for (std::size_t i = 0; i < straight.frames.size(); ++i) {
        ASSERT_TRUE(same(again.frames[i], straight.frames[i])) << "frame " << i << " after the snapshot";
        ASSERT_EQ(again.lamps[i], straight.lamps[i]) << "lamp " << i << " after the snapshot";
    }
    ASSERT_EQ(again.sentences.size(), straight.sentences.size());
    for (std::size_t i = 0; i < straight.sentences.size(); ++i) {
        ASSERT_EQ(again.sentences[i], straight.sentences[i]) << "sentence " << i << " after the snapshot";
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SessionSnapshotTest, ::testing::Values(1u, 7u, 42u, 2027u, 65537u), seed_test_name);

// Taken in the splash too: its frame count and the names' positions go on from where they were.
TEST_F(SessionSnapshotTest, RestoredInTheSplashFinishesItAsBefore)
{
    session.power_on();
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(session.advance());
    }
    SessionSnapshot snapshot;
    std::string error;
    ASSERT_TRUE(session.snapshot(snapshot, panel.lamp, error)) << error;
    std::vector<LcdFrame> straight;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(session.advance());
        straight.push_back(lcd_frame);
    }
    session.reset();
    session.restore(snapshot);
    ASSERT_EQ(power_state, PowerState::Splash);
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(session.advance());
        ASSERT_TRUE(same(lcd_frame, straight[static_cast<std::size_t>(i)])) << "frame " << i;
    }
}

}  // namespace
