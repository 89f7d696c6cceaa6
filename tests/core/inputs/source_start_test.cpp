// The one start and stop every front end goes through: a source opened by its kind's row from
// text, the live source already open at that address driving again on its own socket, a refusal
// that changes nothing, a stop that names its kind, and a source told to stop once it is ended
// for good (never a lent one). Feeds are real: UDP on 127.0.0.1.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/inputs/feed_input.h"
#include "core/inputs/input_sources.h"
#include "core/inputs/ramp.h"
#include "core/inputs/replay.h"
#include "core/inputs/source_opening.h"
#include "flight_log_samples.h"
#include "measure/measurements.h"
#include "recording_panel.h"

namespace {

// A live source that counts how often it is told to stop.
class CountedFeed final : public LiveFeed {
public:
    explicit CountedFeed(int& stops) : stops_(stops) {}
    bool next_counts(SensorCounts&) override { return false; }
    SourceKind kind() const override { return SourceKind::Xplane; }
    std::string strip_text(Clock::time_point) const override { return "counted"; }
    std::string address() const override { return "127.0.0.1:49000"; }
    std::string standing_by_name() const override { return "The counted feed"; }
    FeedState state() const override { return FeedState::Live; }
    uint64_t rejected_total() const override { return 0; }
    void stop() override { ++stops_; }

private:
    int& stops_;
};

class SourceStartTest : public InstrumentTest {
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        power_on_to_first_cycle();
    }

    // A feed on a free port (port 0, which no typed address may name), and the address it is open at.
    std::string start_feed()
    {
        const SourceStart started = sources.start(opening_as<DrivingSource>(open_feed(FeedAddress{})));
        EXPECT_TRUE(started.ok()) << started.error;
        return sources.feed() != nullptr ? sources.feed()->address() : std::string();
    }

    InputSources sources;
};

TEST_F(SourceStartTest, TheFeedOpenAtTheSameAddressDrivesAgainOnItsOwnSocket)
{
    const std::string address = start_feed();
    const LiveFeed* open = sources.feed();
    ASSERT_NE(open, nullptr);
    sources.choose_played(std::make_unique<Replay>(level_flight()));
    ASSERT_EQ(sources.driver(), InputSources::Driver::Played);

    // A second socket on that port would be refused; the open one drives and the replay ends.
    const SourceStart again = sources.start(SourceKind::Feed, address);
    EXPECT_TRUE(again.ok()) << again.error;
    EXPECT_EQ(sources.feed(), open);
    EXPECT_EQ(sources.driver(), InputSources::Driver::Feed);
    EXPECT_EQ(sources.played(), nullptr);

    // Opened already: it replaces the open one, whatever its address.
    start_feed();
    EXPECT_NE(sources.feed(), open);
    EXPECT_NE(sources.feed()->address(), address);
}

TEST_F(SourceStartTest, ARefusedStartChangesNothingAndSaysWhyTwice)
{
    sources.choose_played(std::make_unique<Replay>(level_flight()));
    const PlayedSource* playing = sources.played();

    const SourceStart feed = sources.start(SourceKind::Feed, "127.0.0.1:99999");
    EXPECT_EQ(feed.error, "Cannot start the live feed: " + feed.reason);
    EXPECT_NE(feed.reason.find("99999"), std::string::npos) << feed.reason;

    const SourceStart ramp = sources.start(SourceKind::Ramp, "to 5000 ft at 0 fpm");
    EXPECT_EQ(ramp.error.rfind("Cannot start the ramp: ", 0), 0u) << ramp.error;
    EXPECT_NE(ramp.error.find("expected to N ft|m at R fpm|m/s"), std::string::npos) << ramp.error;

    const SourceStart replay = sources.start(SourceKind::Replay, "/nonexistent/climb.igc");
    EXPECT_EQ(replay.error.rfind("Cannot replay climb.igc: ", 0), 0u) << replay.error;

    EXPECT_EQ(sources.played(), playing);
    EXPECT_EQ(sources.driver(), InputSources::Driver::Played);
    EXPECT_EQ(sources.feed(), nullptr);
}

TEST_F(SourceStartTest, ARampOpensFromTheBenchsWordsInItsOwnUnits)
{
    ASSERT_TRUE(sources.start(SourceKind::Ramp, "to 1500 m at 5 m/s").ok());
    const Ramp* ramp = sources.played_as<Ramp>();
    ASSERT_NE(ramp, nullptr);
    EXPECT_NEAR(ramp->to_ft(), 1500.0 / 0.3048, 1e-6);
    EXPECT_NEAR(ramp->rate_fpm(), 5.0 / 0.3048 * 60.0, 1e-6);
    EXPECT_EQ(ramp->strip_text({}).rfind("ramp to 1500 m at 5 m/s", 0), 0u) << ramp->strip_text({});
    // Its first answer already set the inputs.
    EXPECT_EQ(measurements.adc_input_pressure, ramp->last_reading().counts.pressure);
}

TEST_F(SourceStartTest, AFileOpensFromItsBytesWhereTheFrontEndReadsIt)
{
    const std::string climb = "time_s,altitude_ft\n0,100\n10,200\n";
    ASSERT_TRUE(sources.start(SourceKind::Replay, SourceText{"climb.csv", climb}).ok());
    ASSERT_NE(sources.played_as<Replay>(), nullptr);
    EXPECT_EQ(sources.played()->origin(), "climb.csv");
    EXPECT_EQ(sources.played()->duration_ms(), 10000);
}

TEST_F(SourceStartTest, AStopNamesItsKindAndLeavesTheOthers)
{
    start_feed();
    ASSERT_TRUE(sources.start(SourceKind::Ramp, "to 5000 ft at 500 fpm").ok());

    EXPECT_FALSE(sources.stop(SourceKind::Replay));
    EXPECT_FALSE(sources.stop(SourceKind::Xplane));
    EXPECT_NE(sources.played(), nullptr);

    EXPECT_TRUE(sources.stop(SourceKind::Ramp));
    EXPECT_EQ(sources.played(), nullptr);
    EXPECT_EQ(sources.driver(), InputSources::Driver::Feed);

    EXPECT_TRUE(sources.stop(SourceKind::Feed));
    EXPECT_EQ(sources.feed(), nullptr);
    EXPECT_EQ(sources.driver(), InputSources::Driver::Sliders);
    EXPECT_FALSE(sources.stop(SourceKind::Feed));
}

TEST_F(SourceStartTest, AnOwnedSourceIsToldToStopOnceItEndsAndALentOneNever)
{
    int stops = 0;
    sources.choose_feed(std::make_unique<CountedFeed>(stops));
    sources.choose_played(std::make_unique<Replay>(level_flight()));
    EXPECT_EQ(stops, 0);  // standing by, still open
    sources.stop(SourceKind::Replay);
    EXPECT_EQ(stops, 0);
    start_feed();  // replaces it
    EXPECT_EQ(stops, 1);

    int lent_stops = 0;
    CountedFeed lent(lent_stops);
    sources.choose_feed(lent);
    sources.stop_feed();
    sources.choose_feed(lent);
    sources.clear();
    EXPECT_EQ(lent_stops, 0);
    EXPECT_EQ(stops, 1);
}

TEST_F(SourceStartTest, AnEndedFeedGivesItsPortBack)
{
    const std::string address = start_feed();
    ASSERT_TRUE(sources.start(SourceKind::Xplane, "127.0.0.1:49999").ok());
    EXPECT_EQ(sources.feed()->kind(), SourceKind::Xplane);
    // Closed as it was replaced: the same port opens again.
    const SourceStart again = sources.start(SourceKind::Feed, address);
    EXPECT_TRUE(again.ok()) << again.error;
    EXPECT_EQ(sources.feed()->address(), address);
}

}  // namespace
