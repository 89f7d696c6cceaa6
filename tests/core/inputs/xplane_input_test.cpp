// X-Plane driving the instrument through the owner of the sources: a stand-in X-Plane on
// 127.0.0.1 answers the client's requests, its pressure altitude comes back out of the
// instrument's serial altitude, and the client takes the live feed's slot by the same rule as
// the FlightGear feed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "core/inputs/feed_input.h"
#include "core/inputs/input_sources.h"
#include "core/inputs/replay.h"
#include "core/inputs/xplane_input.h"
#include "core/sensors/sensor_model.h"
#include "flight_log_samples.h"
#include "measure/altitude.h"
#include "measure/measurements.h"
#include "recording_panel.h"
#include "support/test_names.h"
#include "xplane_stand_in.h"

namespace {

constexpr int32_t ALTITUDE = 1;
constexpr int32_t VSI = 2;
constexpr int32_t OAT = 3;

int32_t pressure_of(double feet)
{
    return pressure_count(pressure_at_altitude_hpa(feet)).count;
}

// Feet between the firmware altitudes of the pressure count for `feet` and its neighbour: the
// finest step the instrument can show there.
double one_count_step_ft(double feet)
{
    const int32_t count = pressure_of(feet);
    const double here = pressure_altitude_ft(static_pressure_from_count(count) / 1000.0);
    const double next = pressure_altitude_ft(static_pressure_from_count(count + 1) / 1000.0);
    return std::fabs(here - next);
}

class XplaneInputTest : public InstrumentTest {
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        ASSERT_TRUE(xplane.is_bound());
        std::string error;
        ASSERT_TRUE(input.open(":" + std::to_string(xplane.port()), error)) << error;
        ASSERT_EQ(xplane.requests(3).size(), 3u);
    }
    void TearDown() override
    {
        sources.clear();
        InstrumentTest::TearDown();
    }
    // Event points go on until the pressure input is `count` (loopback packets arrive at once,
    // but the kernel gets a moment rather than luck), within two seconds.
    bool advance_until_pressure(int32_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (measurements.adc_input_pressure != count) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (std::chrono::steady_clock::now() > deadline || !instrument_advance()) {
                return false;
            }
        }
        return true;
    }

    XplaneStandIn xplane;
    XplaneInput input;
    InputSources sources;
};

class XplaneAltitude : public XplaneInputTest, public ::testing::WithParamInterface<double> {};

TEST_P(XplaneAltitude, TheSerialAltitudeIsXplanesPressureAltitudeWithinOneCount)
{
    const double feet = GetParam();
    power_on_to_first_cycle();
    sources.choose_feed(input);
    ASSERT_TRUE(xplane.answer({{OAT, -5.0f}, {VSI, 0.0f}, {ALTITUDE, static_cast<float>(feet)}}));
    const SensorReading expected = sensor_counts({pressure_at_altitude_hpa(feet), 0.0, -5.0}, {});
    ASSERT_TRUE(advance_until_pressure(expected.counts.pressure));
    EXPECT_EQ(measurements.adc_input_vsi, expected.counts.vsi);
    EXPECT_EQ(measurements.adc_input_oat, expected.counts.oat);
    EXPECT_TRUE(input.has_sample());
    EXPECT_FALSE(input.last_reading().pressure_held);

    ASSERT_TRUE(advance(40));  // the altitude filter settles
    ASSERT_FALSE(panel.serial_lines.empty());
    const std::string& sentence = panel.serial_lines.back();
    const int shown = std::stoi(sentence.substr(4, 6));  // "#AL +05000T+25..": the signed altitude
    EXPECT_LE(std::fabs(shown - feet), one_count_step_ft(feet) + 1.0) << sentence;
}

INSTANTIATE_TEST_SUITE_P(Table, XplaneAltitude, ::testing::Values(0.0, 1234.0, 5000.0, 17500.0, 31000.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return signed_name(std::lround(info.param)) + "Feet";
                         });

TEST_F(XplaneInputTest, BadAndForeignPacketsLeaveTheInputsWhereXplaneSetThem)
{
    power_on_to_first_cycle();
    sources.choose_feed(input);
    ASSERT_TRUE(xplane.answer({{ALTITUDE, 2500.0f}, {VSI, 0.0f}, {OAT, 10.0f}}));
    ASSERT_TRUE(advance_until_pressure(pressure_of(2500)));

    const UdpSocket impostor;
    ASSERT_TRUE(impostor.send_to(input.client().local_port(), rref_answer({{ALTITUDE, 9000.0f}})));
    ASSERT_TRUE(xplane.send_raw(rref_answer({{ALTITUDE, std::nanf("")}})));
    ASSERT_TRUE(xplane.send_raw(Bytes{'R', 'R', 'E', 'F', ','}));
    for (int i = 0; i < 200 && input.client().foreign_total() + input.client().rejected_total() < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(advance(1));
    }
    EXPECT_EQ(input.client().foreign_total(), 1u);
    EXPECT_EQ(input.rejected_total(), 2u);
    EXPECT_EQ(measurements.adc_input_pressure, pressure_of(2500));
}

TEST_F(XplaneInputTest, AReplayOverXplaneReturnsToItsNewestValuesWhenStopped)
{
    power_on_to_first_cycle();
    sources.choose_feed(input);
    sources.choose_played(std::make_unique<Replay>(level_flight()));
    EXPECT_EQ(measurements.adc_input_pressure, pressure_of(1000));

    // X-Plane standing by is still read: its answers count, but the replay drives.
    ASSERT_TRUE(xplane.answer({{ALTITUDE, 7000.0f}, {VSI, 0.0f}, {OAT, 0.0f}}));
    for (int i = 0; i < 200 && input.client().answers_total() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(advance(1));
    }
    EXPECT_EQ(input.client().answers_total(), 1u);
    EXPECT_EQ(measurements.adc_input_pressure, pressure_of(1000));

    sources.stop_played();
    EXPECT_EQ(sources.driver(), InputSources::Driver::Feed);
    EXPECT_EQ(measurements.adc_input_pressure, pressure_of(7000)) << "its newest values, at once";
}

TEST_F(XplaneInputTest, ItTakesTheFeedSlotAndAnOwnedOneTellsXplaneToStopWhenReplaced)
{
    auto owned = std::make_unique<XplaneInput>();
    std::string error;
    ASSERT_TRUE(owned->open(":" + std::to_string(xplane.port()), error)) << error;
    ASSERT_EQ(xplane.requests(3).size(), 3u);
    sources.choose_feed(std::move(owned));
    ASSERT_NE(sources.feed_as<XplaneInput>(), nullptr);
    EXPECT_STREQ(sources.feed()->kind_name(), "xplane");
    EXPECT_EQ(sources.driver(), InputSources::Driver::Feed);

    auto flightgear = std::make_unique<FeedInput>();
    ASSERT_TRUE(flightgear->open(FeedAddress{}, error)) << error;
    sources.choose_feed(std::move(flightgear));
    EXPECT_STREQ(sources.feed()->kind_name(), "flightgear");
    EXPECT_EQ(sources.feed_as<XplaneInput>(), nullptr);
    const auto stops = xplane.requests(3);
    ASSERT_EQ(stops.size(), 3u);
    for (const SeenRequest& request : stops) {
        EXPECT_EQ(request.freq, 0);
    }
}

TEST_F(XplaneInputTest, StoppingTellsXplaneAndHoldsTheInputs)
{
    power_on_to_first_cycle();
    sources.choose_feed(input);
    ASSERT_TRUE(xplane.answer({{ALTITUDE, 2500.0f}, {VSI, 0.0f}, {OAT, 10.0f}}));
    ASSERT_TRUE(advance_until_pressure(pressure_of(2500)));
    sources.stop_feed();
    input.stop();
    const auto stops = xplane.requests(3);
    ASSERT_EQ(stops.size(), 3u);
    for (const SeenRequest& request : stops) {
        EXPECT_EQ(request.freq, 0);
    }
    ASSERT_TRUE(advance(5));
    EXPECT_EQ(measurements.adc_input_pressure, pressure_of(2500));
    EXPECT_EQ(input.state(), FeedState::Off);
}

}  // namespace
