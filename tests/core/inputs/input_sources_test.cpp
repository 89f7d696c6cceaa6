// The owner of the sources applies one rule whatever the order of choices: the last one chosen
// drives, stopping a played source returns to a feed still open, a feed chosen ends a played
// source, a feed stopped while standing by changes nothing. Feeds are real: UDP on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/inputs/feed_input.h"
#include "core/inputs/input_sources.h"
#include "core/inputs/replay.h"
#include "core/instrument/panel_input.h"
#include "core/sensors/sensor_model.h"
#include "flight_log_samples.h"
#include "measure/measurements.h"
#include "recording_panel.h"
#include "support/test_names.h"
#include "support/udp_sender.h"

namespace {

// The replay flies level at 1000 ft, the feed sends 5000 ft: the pressure input tells them apart.
constexpr double REPLAY_FT = 1000;
constexpr double FEED_FT = 5000;

int32_t pressure_of(double feet)
{
    return pressure_count(pressure_at_altitude_hpa(feet)).count;
}

std::string feed_datagram(double feet)
{
    return std::to_string(pressure_at_altitude_hpa(feet)) + ",0,10\n";
}

std::unique_ptr<FeedInput> open_feed()
{
    auto feed = std::make_unique<FeedInput>();
    std::string error;
    FeedAddress any_port;  // 127.0.0.1, port 0: the system picks a free one
    EXPECT_TRUE(feed->open(any_port, error)) << error;
    return feed;
}

class InputSourcesTest : public InstrumentTest {
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        power_on_to_first_cycle();
    }

    void choose_replay() { sources.choose_played(std::make_unique<Replay>(level_flight(REPLAY_FT))); }
    uint16_t feed_port() const { return sources.feed_as<FeedInput>()->receiver().bound_port(); }

    // Loopback datagrams arrive at once, but the kernel is given a moment rather than trusted:
    // event points go on until `done`, within two seconds.
    template <class Done>
    bool advance_until(Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline || !instrument_advance()) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    InputSources sources;
};

// ---- the rule over sequences of choices ----

enum class Step { Replay, ReplayOff, Feed, FeedAgain, FeedOff };

struct Sequence {
    const char* steps;  // words: replay, replay_off, feed, feed_again, feed_off
    InputSources::Driver driver;
    bool played_kept;
    bool feed_open;
};

void PrintTo(const Sequence& sequence, std::ostream* os)
{
    *os << '"' << sequence.steps << '"';
}

std::vector<Step> steps_of(const char* text)
{
    std::vector<Step> steps;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        if (word == "replay") {
            steps.push_back(Step::Replay);
        } else if (word == "replay_off") {
            steps.push_back(Step::ReplayOff);
        } else if (word == "feed") {
            steps.push_back(Step::Feed);
        } else if (word == "feed_again") {
            steps.push_back(Step::FeedAgain);
        } else if (word == "feed_off") {
            steps.push_back(Step::FeedOff);
        } else {
            ADD_FAILURE() << "no step " << word;
        }
    }
    return steps;
}

using Driver = InputSources::Driver;

const Sequence SEQUENCES[] = {
    {"replay", Driver::Played, true, false},
    {"feed", Driver::Feed, false, true},
    {"replay feed", Driver::Feed, false, true},
    {"feed replay", Driver::Played, true, true},
    {"feed replay replay_off", Driver::Feed, false, true},
    {"feed replay feed_off", Driver::Played, true, false},
    {"feed replay feed_off replay_off", Driver::Sliders, false, false},
    {"feed replay feed_again", Driver::Feed, false, true},
    {"feed replay replay", Driver::Played, true, true},
    {"feed feed", Driver::Feed, false, true},
    {"replay replay_off", Driver::Sliders, false, false},
    {"feed feed_off", Driver::Sliders, false, false},
    {"replay feed_off", Driver::Played, true, false},
    {"replay feed_again", Driver::Played, true, false},
    {"feed_off replay_off", Driver::Sliders, false, false},
    {"replay feed feed_off", Driver::Sliders, false, false},
    {"replay feed replay_off", Driver::Feed, false, true},
};

class SourceRule : public InputSourcesTest, public ::testing::WithParamInterface<Sequence> {
protected:
    void run(Step step)
    {
        switch (step) {
        case Step::Replay:
            choose_replay();
            break;
        case Step::ReplayOff:
            sources.stop_played();
            break;
        case Step::Feed:
            sources.choose_feed(open_feed());
            break;
        case Step::FeedAgain:
            sources.choose_open_feed();
            break;
        case Step::FeedOff:
            sources.stop_feed();
            break;
        }
    }
};

TEST_P(SourceRule, TheLastChoiceDrivesAndStoppingReturnsToAnOpenFeed)
{
    const Sequence& sequence = GetParam();
    for (const Step step : steps_of(sequence.steps)) {
        run(step);
    }
    EXPECT_EQ(sources.driver(), sequence.driver);
    EXPECT_EQ(sources.played() != nullptr, sequence.played_kept);
    EXPECT_EQ(sources.feed() != nullptr, sequence.feed_open);
    EXPECT_EQ(sources.attached(), sequence.driver != Driver::Sliders);

    // Whatever is open hears 5000 ft; the inputs say who drives.
    std::unique_ptr<UdpSender> sender;
    if (sources.feed() != nullptr) {
        sender = std::make_unique<UdpSender>(feed_port());
        ASSERT_TRUE(sender->send(feed_datagram(FEED_FT)));
        ASSERT_TRUE(advance_until([&] { return sources.feed()->has_sample(); }));
    }
    switch (sequence.driver) {
    case Driver::Played:
        EXPECT_EQ(sources.driving(), sources.played());
        EXPECT_EQ(measurements.adc_input_pressure, pressure_of(REPLAY_FT));
        break;
    case Driver::Feed:
        EXPECT_EQ(sources.driving(), sources.feed());
        EXPECT_EQ(measurements.adc_input_pressure, pressure_of(FEED_FT));
        break;
    case Driver::Sliders:
        EXPECT_EQ(sources.driving(), nullptr);
        panel_slider(Slider::Pressure, 1234);
        ASSERT_TRUE(advance(3));
        EXPECT_EQ(measurements.adc_input_pressure, 1234) << "nothing takes the slider's input";
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, SourceRule, ::testing::ValuesIn(SEQUENCES),
                         [](const ::testing::TestParamInfo<Sequence>& info) { return camel_name(info.param.steps); });

// ---- what the rule means in detail ----

TEST_F(InputSourcesTest, AFeedStandingByIsStillReadButDoesNotDrive)
{
    sources.choose_feed(open_feed());
    UdpSender sender(feed_port());
    choose_replay();
    const int64_t replay_at = sources.played()->next_ms();

    ASSERT_TRUE(sender.send(std::string("not a sample")));
    ASSERT_TRUE(sender.send(feed_datagram(FEED_FT)));
    ASSERT_TRUE(advance_until([&] { return sources.feed()->has_sample(); }));
    EXPECT_EQ(sources.feed()->rejected_total(), 1u);
    EXPECT_EQ(sources.feed()->state(), FeedState::Live);
    EXPECT_EQ(sources.feed()->last_reading().counts.pressure, pressure_of(FEED_FT));
    EXPECT_EQ(measurements.adc_input_pressure, pressure_of(REPLAY_FT));
    EXPECT_GT(sources.played()->next_ms(), replay_at) << "the replay plays on";
}

TEST_F(InputSourcesTest, BackFromAReplayTheFeedsNewestSampleSetsTheInputsAtOnce)
{
    sources.choose_feed(open_feed());
    UdpSender sender(feed_port());
    ASSERT_TRUE(sender.send(feed_datagram(FEED_FT)));
    ASSERT_TRUE(advance_until([&] { return sources.feed()->has_sample(); }));
    choose_replay();
    ASSERT_TRUE(advance(5));
    ASSERT_EQ(measurements.adc_input_pressure, pressure_of(REPLAY_FT));

    // No datagram since: the sender is slow, or lost.
    sources.stop_played();
    EXPECT_EQ(measurements.adc_input_pressure, pressure_of(FEED_FT)) << "before any event point";
    ASSERT_TRUE(advance(5));
    EXPECT_EQ(measurements.adc_input_pressure, pressure_of(FEED_FT));
}

TEST_F(InputSourcesTest, BackFromAReplayAFeedThatNeverSpokeLeavesTheInputsAlone)
{
    sources.choose_feed(open_feed());
    choose_replay();
    sources.stop_played();
    ASSERT_TRUE(advance(3));
    EXPECT_EQ(sources.driver(), Driver::Feed);
    EXPECT_EQ(measurements.adc_input_pressure, pressure_of(REPLAY_FT)) << "they hold, as under a lost feed";
}

TEST_F(InputSourcesTest, StoppingAStandingByFeedDoesNotMoveTheReplaysClock)
{
    sources.choose_feed(open_feed());
    choose_replay();
    ASSERT_TRUE(advance(10));
    const int64_t at = sources.played()->next_ms();
    sources.stop_feed();
    sources.choose_open_feed();  // nothing to choose: no change
    EXPECT_EQ(sources.played()->next_ms(), at);
    ASSERT_TRUE(advance(1));
    EXPECT_EQ(sources.played()->next_ms(), at + Replay::CYCLE_MS);
}

TEST_F(InputSourcesTest, AChosenReplayStartsAtItsFirstFixAtOnce)
{
    choose_replay();
    EXPECT_EQ(sources.played()->next_ms(), 0);
    EXPECT_EQ(measurements.adc_input_pressure, pressure_of(REPLAY_FT));
    ASSERT_TRUE(advance(20));
    EXPECT_EQ(sources.played()->next_ms(), 20 * Replay::CYCLE_MS);
    // A second replay replaces the first and starts again from its own first fix.
    choose_replay();
    EXPECT_EQ(sources.played()->next_ms(), 0);
}

TEST_F(InputSourcesTest, ALentFeedIsLetGoOfButStaysOpen)
{
    const std::unique_ptr<FeedInput> lent = open_feed();
    {
        InputSources scoped;
        scoped.choose_feed(*lent);
        EXPECT_EQ(scoped.feed(), lent.get());
        scoped.stop_feed();
        EXPECT_EQ(scoped.feed(), nullptr);
        EXPECT_TRUE(lent->receiver().is_open());

        scoped.choose_feed(*lent);
        scoped.choose_played(std::make_unique<Replay>(level_flight(REPLAY_FT)));
        scoped.choose_feed(*lent);  // the same feed again: it drives, the replay ends
        EXPECT_EQ(scoped.driver(), Driver::Feed);
        EXPECT_EQ(scoped.played(), nullptr);
        EXPECT_TRUE(scoped.attached());
    }
    EXPECT_EQ(input_source_active(), nullptr) << "the owner let go of the instrument as it went";
    EXPECT_TRUE(lent->receiver().is_open());
}

TEST_F(InputSourcesTest, ChoosingAnOwnedFeedClosesTheOneBefore)
{
    sources.choose_feed(open_feed());
    const uint16_t first = feed_port();
    sources.choose_feed(open_feed());
    EXPECT_NE(feed_port(), first);
    // The first port is free again.
    FeedInput probe;
    std::string error;
    EXPECT_TRUE(probe.open(FeedAddress{0x7f000001, first}, error)) << error;
}

TEST_F(InputSourcesTest, TheConcreteSourcesAreReachableByKind)
{
    sources.choose_feed(open_feed());
    choose_replay();
    EXPECT_STREQ(sources.played()->kind_name(), "replay");
    EXPECT_STREQ(sources.feed()->kind_name(), "flightgear");
    EXPECT_NE(sources.played_as<Replay>(), nullptr);
    EXPECT_NE(sources.feed_as<FeedInput>(), nullptr);
    EXPECT_EQ(sources.feed_as<Replay>(), nullptr);
    EXPECT_EQ(sources.played_as<FeedInput>(), nullptr);
}

TEST_F(InputSourcesTest, AResetUnderneathLeavesTheInstrumentWithoutASourceAndClearLeavesItSo)
{
    choose_replay();
    firmware_reset_all();
    EXPECT_FALSE(sources.attached());
    EXPECT_EQ(sources.driver(), Driver::Played) << "the owner only learns it when it looks";

    Replay elsewhere(level_flight(REPLAY_FT));
    input_source_set(&elsewhere);
    sources.clear();
    EXPECT_EQ(input_source_active(), &elsewhere) << "not the owner's to drop";
    EXPECT_EQ(sources.played(), nullptr);
    EXPECT_EQ(sources.driver(), Driver::Sliders);
    input_source_set(nullptr);
}

}  // namespace
