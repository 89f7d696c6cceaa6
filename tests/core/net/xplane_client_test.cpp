// The X-Plane client against a stand-in X-Plane on 127.0.0.1 (real UDP). Times given to poll are
// made up, so silence and asking again are checked without waiting for them; packets themselves
// travel for real, and each wait for one has a deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/net/xplane_client.h"
#include "xplane_stand_in.h"

namespace {

using namespace std::chrono_literals;
using Clock = XplaneClient::Clock;

constexpr int32_t ALTITUDE = 1;
constexpr int32_t VSI = 2;
constexpr int32_t OAT = 3;

// The three requests as the layout says: one per dataref, at `freq`, each path in its field.
void expect_the_three_requests(const std::vector<SeenRequest>& seen, int32_t freq)
{
    ASSERT_EQ(seen.size(), 3u);
    std::set<std::pair<int32_t, std::string>> asked;
    for (const SeenRequest& request : seen) {
        EXPECT_TRUE(request.well_formed);
        EXPECT_EQ(request.freq, freq);
        asked.insert({request.index, request.path});
    }
    const std::set<std::pair<int32_t, std::string>> expected = {
        {ALTITUDE, "sim/flightmodel2/position/pressure_altitude"},
        {VSI, "sim/cockpit2/gauges/indicators/vvi_fpm_pilot"},
        {OAT, "sim/cockpit2/temperature/outside_air_temp_degc"},
    };
    EXPECT_EQ(asked, expected);
}

class XplaneClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xplane.is_bound());
        std::string error;
        ASSERT_TRUE(client.open(":" + std::to_string(xplane.port()), error)) << error;
        t0 = Clock::now();
        ASSERT_FALSE(client.poll(t0, sample));
        expect_the_three_requests(xplane.requests(3), 20);
    }

    // Polls at `now` until the client has read `packets` more packets (real time, with a deadline);
    // true when one of those polls gave a sample.
    bool poll_until_read(std::size_t packets, Clock::time_point now)
    {
        bool got = false;
        std::size_t read = 0;
        const auto deadline = Clock::now() + 2s;
        while (read < packets && Clock::now() < deadline) {
            got = client.poll(now, sample) || got;
            read += client.last_poll_packets();
        }
        return got && read == packets;
    }

    XplaneStandIn xplane;
    XplaneClient client;
    XplaneSample sample;
    Clock::time_point t0;
};

TEST_F(XplaneClientTest, RequestsComeFromThePortTheAnswersGoTo)
{
    EXPECT_EQ(xplane.client_port(), client.local_port());
    EXPECT_EQ(client.host_text(), "127.0.0.1:" + std::to_string(xplane.port()));
    EXPECT_EQ(client.address_text(), client.host_text());
    EXPECT_EQ(client.asks_total(), 1u);
    EXPECT_EQ(client.send_failures(), 0u);
    EXPECT_EQ(client.state(), FeedState::Live);
}

struct Delivery {
    const char* name;
    std::vector<std::vector<Pair>> packets;
    uint8_t fifth;
};

class XplaneDelivery : public XplaneClientTest, public ::testing::WithParamInterface<Delivery> {};

TEST_P(XplaneDelivery, GivesTheNewestOfEachValueOnceAllThreeHaveCome)
{
    const Delivery& d = GetParam();
    for (std::size_t i = 0; i < d.packets.size(); ++i) {
        ASSERT_TRUE(xplane.answer(d.packets[i], d.fifth));
        const bool last = i + 1 == d.packets.size();
        EXPECT_EQ(poll_until_read(1, t0 + 10ms), last) << "packet " << i;
    }
    EXPECT_EQ(sample.pressure_altitude_ft, 5000.5);
    EXPECT_EQ(sample.vsi_fpm, -750.25);
    EXPECT_EQ(sample.oat_c, 5.125);
    EXPECT_EQ(client.answers_total(), d.packets.size());
    EXPECT_EQ(client.rejected_total(), 0u);
    EXPECT_EQ(client.state(), FeedState::Live);
}

INSTANTIATE_TEST_SUITE_P(
    Table, XplaneDelivery,
    ::testing::Values(
        Delivery{"OnePacket", {{{ALTITUDE, 5000.5f}, {VSI, -750.25f}, {OAT, 5.125f}}}, ','},
        Delivery{"OnePacketOtherOrder", {{{OAT, 5.125f}, {ALTITUDE, 5000.5f}, {VSI, -750.25f}}}, 'O'},
        Delivery{"OnePerValueBackwards", {{{OAT, 5.125f}}, {{VSI, -750.25f}}, {{ALTITUDE, 5000.5f}}}, ','},
        Delivery{"TwoThenOne", {{{VSI, -750.25f}, {ALTITUDE, 5000.5f}}, {{OAT, 5.125f}}}, 0},
        Delivery{"NewerValueReplacesOlderInOnePacket",
                 {{{ALTITUDE, 100.0f}, {VSI, -750.25f}, {OAT, 5.125f}, {ALTITUDE, 5000.5f}}}, ','}),
    [](const ::testing::TestParamInfo<Delivery>& info) { return std::string(info.param.name); });

TEST_F(XplaneClientTest, LaterValuesGiveLaterSamplesAndTheRateCountsAltitudes)
{
    // X-Plane at 20 a second for two seconds of made-up time, the altitude and VSI in one packet
    // and the temperature in another, as it may pack them.
    for (int k = 0; k < 40; ++k) {
        ASSERT_TRUE(xplane.answer({{ALTITUDE, 1000.0f + k}, {VSI, 500.0f}}));
        ASSERT_TRUE(xplane.answer({{OAT, 10.0f}}));
        ASSERT_TRUE(poll_until_read(2, t0 + k * 50ms));
        EXPECT_EQ(sample.pressure_altitude_ft, 1000.0 + k);
    }
    EXPECT_EQ(client.samples_total(), 40u);
    EXPECT_NEAR(client.samples_per_second(), 20.0, 1.5);
}

TEST_F(XplaneClientTest, SilenceIsLostAfterTwoSecondsAndAsksAgainEveryThree)
{
    ASSERT_TRUE(xplane.answer({{ALTITUDE, 1.0f}, {VSI, 2.0f}, {OAT, 3.0f}}));
    ASSERT_TRUE(poll_until_read(1, t0));

    client.poll(t0 + 1999ms, sample);
    EXPECT_EQ(client.state(), FeedState::Live);
    client.poll(t0 + 2s, sample);
    EXPECT_EQ(client.state(), FeedState::Lost);
    EXPECT_EQ(client.lost_for(t0 + 2500ms), 2500ms);
    EXPECT_EQ(client.asks_total(), 1u);
    EXPECT_TRUE(xplane.stays_quiet(20ms));

    client.poll(t0 + 3s, sample);
    EXPECT_EQ(client.asks_total(), 2u);
    expect_the_three_requests(xplane.requests(3), 20);
    client.poll(t0 + 5900ms, sample);
    EXPECT_EQ(client.asks_total(), 2u) << "not again before three more seconds";
    client.poll(t0 + 6s, sample);
    EXPECT_EQ(client.asks_total(), 3u);
    expect_the_three_requests(xplane.requests(3), 20);

    // X-Plane answers again: live at once, and no more asking.
    ASSERT_TRUE(xplane.answer({{ALTITUDE, 4.0f}}));
    EXPECT_TRUE(poll_until_read(1, t0 + 6500ms));
    EXPECT_EQ(client.state(), FeedState::Live);
    EXPECT_EQ(sample.pressure_altitude_ft, 4.0);
    client.poll(t0 + 9s, sample);
    EXPECT_EQ(client.asks_total(), 3u);
}

TEST(XplaneClientLate, AnXplaneStartedAfterTheClientIsFound)
{
    uint16_t port = 0;
    {
        const UdpSocket reserve;  // a port free now, closed again: nobody listens there yet
        ASSERT_TRUE(reserve.is_bound());
        port = reserve.port();
    }
    XplaneClient client;
    std::string error;
    ASSERT_TRUE(client.open("localhost:" + std::to_string(port), error)) << error;
    EXPECT_EQ(client.address_text(), "127.0.0.1:" + std::to_string(port));
    XplaneSample sample;
    const auto t0 = Clock::now();
    client.poll(t0, sample);

    XplaneStandIn xplane(port);
    ASSERT_TRUE(xplane.is_bound());
    EXPECT_TRUE(xplane.stays_quiet(20ms)) << "the first requests went nowhere";
    client.poll(t0 + 2s, sample);
    EXPECT_EQ(client.state(), FeedState::Lost);
    client.poll(t0 + 3s, sample);
    expect_the_three_requests(xplane.requests(3), 20);
    ASSERT_TRUE(xplane.answer({{ALTITUDE, 8000.0f}, {VSI, 0.0f}, {OAT, -1.0f}}));
    bool got = false;
    for (const auto deadline = Clock::now() + 2s; !got && Clock::now() < deadline;) {
        got = client.poll(t0 + 3100ms, sample);
    }
    EXPECT_TRUE(got);
    EXPECT_EQ(client.state(), FeedState::Live);
    EXPECT_EQ(sample.pressure_altitude_ft, 8000.0);
}

TEST_F(XplaneClientTest, BadPacketsAreCountedByKindAndChangeNothing)
{
    ASSERT_TRUE(xplane.answer({{ALTITUDE, 3000.0f}, {VSI, 100.0f}, {OAT, 7.0f}}));
    ASSERT_TRUE(poll_until_read(1, t0));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    Bytes cut = rref_answer({{ALTITUDE, 1.0f}, {VSI, 2.0f}});
    cut.pop_back();
    Bytes data_packet = rref_answer({{ALTITUDE, 1.0f}});
    data_packet[0] = 'D';
    const std::vector<std::pair<Bytes, XplaneReject>> bad = {
        {Bytes{'R', 'R', 'E', 'F'}, XplaneReject::TooShort},
        {rref_answer({}), XplaneReject::TooShort},
        {Bytes(2000, 0), XplaneReject::TooLong},  // beyond the read buffer: cut by the kernel
        {Bytes(XPLANE_ANSWER_MAX + 1, 0), XplaneReject::TooLong},
        {data_packet, XplaneReject::NotRref},
        {cut, XplaneReject::PartialPair},
        {rref_answer({{ALTITUDE, 9.0f}, {VSI, nan}}), XplaneReject::NotFinite},
        {rref_answer({{OAT, -std::numeric_limits<float>::infinity()}}), XplaneReject::NotFinite},
    };
    for (const auto& [packet, kind] : bad) {
        ASSERT_TRUE(xplane.send_raw(packet));
    }
    EXPECT_FALSE(poll_until_read(bad.size(), t0 + 3s)) << "no sample from a bad packet";
    EXPECT_EQ(client.rejected_total(), bad.size());
    EXPECT_EQ(client.rejected(XplaneReject::TooShort), 2u);
    EXPECT_EQ(client.rejected(XplaneReject::TooLong), 2u);
    EXPECT_EQ(client.rejected(XplaneReject::NotRref), 1u);
    EXPECT_EQ(client.rejected(XplaneReject::PartialPair), 1u);
    EXPECT_EQ(client.rejected(XplaneReject::NotFinite), 2u);
    EXPECT_EQ(client.answers_total(), 1u);
    EXPECT_EQ(client.state(), FeedState::Lost) << "bad packets are not answers";
    EXPECT_EQ(sample.pressure_altitude_ft, 3000.0);
    EXPECT_EQ(sample.vsi_fpm, 100.0);
}

TEST_F(XplaneClientTest, PairsUnderIndicesNotAskedAreSkippedAndCounted)
{
    ASSERT_TRUE(xplane.answer({{ALTITUDE, 1.0f}, {0, 66.0f}, {VSI, 2.0f}, {4, 77.0f}, {OAT, 3.0f}}));
    EXPECT_TRUE(poll_until_read(1, t0));
    EXPECT_EQ(client.unknown_values(), 2u);
    EXPECT_EQ(sample.pressure_altitude_ft, 1.0);
    EXPECT_EQ(sample.vsi_fpm, 2.0);
    EXPECT_EQ(sample.oat_c, 3.0);
}

TEST_F(XplaneClientTest, AnswersFromAnotherPortAreIgnored)
{
    const UdpSocket impostor;
    ASSERT_TRUE(impostor.send_to(client.local_port(), rref_answer({{ALTITUDE, 1.0f}, {VSI, 2.0f}, {OAT, 3.0f}})));
    EXPECT_FALSE(poll_until_read(1, t0 + 2s));
    EXPECT_EQ(client.foreign_total(), 1u);
    EXPECT_EQ(client.answers_total(), 0u);
    EXPECT_EQ(client.rejected_total(), 0u);
    EXPECT_EQ(client.state(), FeedState::Lost);
}

TEST_F(XplaneClientTest, StopAsksForRateZeroAndCloses)
{
    client.stop();
    expect_the_three_requests(xplane.requests(3), 0);
    EXPECT_FALSE(client.is_open());
    EXPECT_EQ(client.state(), FeedState::Off);
    EXPECT_FALSE(client.poll(t0 + 1s, sample));
    client.stop();
    EXPECT_TRUE(xplane.stays_quiet(20ms)) << "a stopped client says nothing more";
}

TEST_F(XplaneClientTest, TheSignalSafeStopSendsOnlyTheRateZeroRequests)
{
    client.send_stop_requests();
    expect_the_three_requests(xplane.requests(3), 0);
    EXPECT_TRUE(client.is_open()) << "the program's end closes it";
    EXPECT_EQ(client.asks_total(), 1u);
}

TEST(XplaneClientEnd, DestroyingAnOpenClientAsksForRateZero)
{
    XplaneStandIn xplane;
    ASSERT_TRUE(xplane.is_bound());
    {
        XplaneClient client;
        std::string error;
        ASSERT_TRUE(client.open(":" + std::to_string(xplane.port()), error)) << error;
        expect_the_three_requests(xplane.requests(3), 20);
    }
    expect_the_three_requests(xplane.requests(3), 0);
}

TEST(XplaneClientEnd, ReopeningStopsTheFirstHostAndClearsTheCounters)
{
    XplaneStandIn first;
    XplaneStandIn second;
    XplaneClient client;
    std::string error;
    ASSERT_TRUE(client.open(":" + std::to_string(first.port()), error)) << error;
    expect_the_three_requests(first.requests(3), 20);
    ASSERT_TRUE(client.open(":" + std::to_string(second.port()), error)) << error;
    expect_the_three_requests(first.requests(3), 0);
    expect_the_three_requests(second.requests(3), 20);
    EXPECT_EQ(client.asks_total(), 1u);
}

TEST(XplaneClientEnd, ABadHostLeavesTheClientOffWithOneLine)
{
    XplaneClient client;
    std::string error;
    EXPECT_FALSE(client.open("sim:0", error));
    EXPECT_FALSE(client.is_open());
    EXPECT_EQ(client.state(), FeedState::Off);
    EXPECT_NE(error.find("out of range"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

}  // namespace
