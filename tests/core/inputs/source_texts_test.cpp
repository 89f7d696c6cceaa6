// What each source says of itself on the strip and over it, built once in the core for the window
// and the page: a replay's flight time, a ramp in the units it was asked in, a feed's state, and
// the feed that stands by while something plays.
#include <gtest/gtest.h>

#include <string>

#include "core/inputs/input_sources.h"
#include "core/inputs/source_opening.h"

namespace {

const char* const CLIMB = "time_s,altitude_ft\n0,100\n65,200\n";
// What the reader notes of a log with altitudes alone, which the tooltip lists under the file.
const std::string CLIMB_TIP =
    "Replaying climb.csv\nvertical speed derived from the altitude over time\nair "
    "temperature of the standard atmosphere at the altitude";

TEST(SourceTexts, AReplaySaysItsFlightTimeAndItsEnd)
{
    Opening<Replay> opening = open_replay(CLIMB, "climb.csv");
    ASSERT_TRUE(opening.ok()) << opening.error;
    Replay& replay = *opening.source;
    EXPECT_EQ(played_strip_text(replay, false), "0:00:00 / 0:01:05");
    SensorCounts counts;
    replay.next_counts(counts);
    replay.next_counts(counts);
    EXPECT_EQ(played_strip_text(replay, true), "0:00:00 / 0:01:05, paused");
    while (!replay.ended()) {
        replay.next_counts(counts);
    }
    EXPECT_EQ(played_strip_text(replay, false), "0:01:05 / 0:01:05, replay ended");
    EXPECT_EQ(played_tooltip_text(replay, nullptr), CLIMB_TIP);
}

// The lines a reader skipped follow its notes, counted in words that agree with the count.
TEST(SourceTexts, AReplaysTooltipCountsTheLinesItSkipped)
{
    const struct {
        const char* log;
        const char* skipped;
    } cases[] = {
        {"time_s,altitude_ft\n0,100\nx,200\n1,300\n", "\n1 line skipped:\nline 3: "},
        {"time_s,altitude_ft\n0,100\nx,200\ny,250\n1,300\n", "\n2 lines skipped:\nline 3: "},
    };
    for (const auto& c : cases) {
        Opening<Replay> opening = open_replay(c.log, "rough.csv");
        ASSERT_TRUE(opening.ok()) << opening.error;
        const std::string tip = opening.source->tooltip_text();
        EXPECT_EQ(tip.find("Replaying rough.csv\nvertical speed derived"), 0U) << tip;
        EXPECT_NE(tip.find(c.skipped), std::string::npos) << tip;
        EXPECT_NE(tip.back(), '\n') << tip;
    }
}

TEST(SourceTexts, InputsHeldAtTheConvertersEndsAreSaid)
{
    SensorReading reading;
    EXPECT_EQ(held_inputs_text(reading), "");
    reading.pressure_held = true;
    reading.oat_held = true;
    EXPECT_EQ(held_inputs_text(reading), ", pressure held, OAT held");
}

TEST(SourceTexts, ARampSpeaksInTheUnitsItWasAskedIn)
{
    Opening<Ramp> ramp = open_ramp(3280.84, 196.85, SensorUnit::Metres, SensorUnit::MetresPerSecond);
    ASSERT_TRUE(ramp.ok());
    const std::string status = ramp.source->status_text(SensorUnit::Metres, SensorUnit::MetresPerSecond);
    EXPECT_EQ(played_strip_text(*ramp.source, false), status);
    EXPECT_NE(status.find("ramp to 1000 m"), std::string::npos) << status;
    EXPECT_EQ(ramp.source->tooltip_text(), status);
}

TEST(SourceTexts, AFeedSaysItsStateAndStandsByInThePlayedSourcesTooltip)
{
    Opening<FeedInput> feed = open_feed(FeedAddress{});
    ASSERT_TRUE(feed.ok()) << feed.error;
    const std::string address = feed.source->receiver().bound_address();
    EXPECT_EQ(feed.source->strip_text(LiveFeed::Clock::now()),
              "Live feed " + address + ": live, 0 samples/s, 0 rejected");
    Opening<Replay> replay = open_replay(CLIMB, "climb.csv");
    ASSERT_TRUE(replay.ok());
    EXPECT_EQ(played_tooltip_text(*replay.source, feed.source.get()),
              CLIMB_TIP + "\nThe live feed on " + address + " stands by: Stop replay returns to it.");
    Opening<Ramp> ramp = open_ramp(2000.0, 500.0);
    EXPECT_EQ(
        played_tooltip_text(*ramp.source, feed.source.get()),
        ramp.source->status_text() + "\nThe live feed on " + address + " stands by: stopping the ramp returns to it.");
}

}  // namespace
