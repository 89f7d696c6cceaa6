// FlightGear's pushes handed in by a front end that owns the WebSocket (the page): the same
// reading, status line and one-source rule as the native client, without a socket.
#include <gtest/gtest.h>

#include <string>

#include "core/inputs/flightgear_push_input.h"
#include "core/inputs/input_sources.h"

namespace {

std::string push(const char* path, double value)
{
    return std::string(R"({"path":")") + path + R"(","value":)" + std::to_string(value) + "}";
}

TEST(FlightgearPushInput, PushesMakeCountsTheStatusSaysLiveAndANewConnectionStartsAfresh)
{
    FlightgearPushInput input;
    std::string error;
    ASSERT_TRUE(input.open("", error)) << error;
    EXPECT_EQ(input.host_text(), "127.0.0.1:5400");
    input.set_link(true, "");
    input.take_push(push("/environment/pressure-inhg", 29.92));
    input.take_push(push("/velocities/vertical-speed-fps", 0));
    input.take_push("{\"path\":\"/environment/temperature-degc\",\"value\":nan}");
    SensorCounts counts;
    EXPECT_FALSE(input.next_counts(counts)) << "no temperature yet";
    input.take_push(push("/environment/temperature-degc", 15));
    ASSERT_TRUE(input.next_counts(counts));
    EXPECT_EQ(counts.pressure, sensor_counts({29.92 * 33.8638866667, 0, 15}, {}).counts.pressure);
    EXPECT_EQ(input.rejected_total(), 1u);
    const auto now = FlightgearPushInput::Clock::now();
    EXPECT_EQ(input.status_text(now), "FlightGear 127.0.0.1:5400: live, 0 updates/s, 1 rejected");

    // A new connection pushes every property again: the old values are forgotten.
    input.set_link(false, "closed by FlightGear");
    input.set_link(true, "");
    input.take_push(push("/environment/pressure-inhg", 29.0));
    EXPECT_FALSE(input.next_counts(counts));
}

TEST(FlightgearPushInput, ABadHostIsRefusedAndTheFeedTakesTheLiveSlot)
{
    FlightgearPushInput bad;
    std::string error;
    EXPECT_FALSE(bad.open("sim:0", error));
    EXPECT_EQ(error, "port '0' is out of range: expected 1 to 65535");

    InputSources sources;
    auto feed = std::make_unique<FlightgearPushInput>();
    ASSERT_TRUE(feed->open(":5401", error));
    sources.choose_feed(std::move(feed));
    ASSERT_NE(sources.feed(), nullptr);
    EXPECT_STREQ(sources.feed()->kind_name(), "flightgear_web");
    EXPECT_EQ(sources.driver(), InputSources::Driver::Feed);
}

}  // namespace
