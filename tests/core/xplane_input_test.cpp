// X-Plane driving the instrument: a stand-in X-Plane on 127.0.0.1 answers the client's requests,
// and its pressure altitude comes back out of the instrument's serial altitude.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "core/input_source.h"
#include "core/sensor_model.h"
#include "core/xplane_input.h"
#include "measure/altitude.h"
#include "measure/measurements.h"
#include "recording_panel.h"
#include "support/test_names.h"
#include "xplane_stand_in.h"

namespace {

constexpr int32_t ALTITUDE = 1;
constexpr int32_t VSI = 2;
constexpr int32_t OAT = 3;

// Feet between the firmware altitudes of the pressure count for `feet` and its neighbour: the
// finest step the instrument can show there.
double one_count_step_ft(double feet)
{
    const int32_t count = pressure_count(pressure_at_altitude_hpa(feet)).count;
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
        input_source_set(&input);
    }
    void TearDown() override
    {
        input_source_set(nullptr);
        InstrumentTest::TearDown();
    }
    // Advances event points until the pressure input is `count` (loopback packets arrive at once,
    // but the kernel gets a moment rather than luck), at most `limit` of them.
    bool advance_until_pressure(int32_t count, int limit = 200)
    {
        for (int i = 0; i < limit && measurements.adc_input_pressure != count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!instrument_advance()) {
                return false;
            }
        }
        return measurements.adc_input_pressure == count;
    }

    XplaneStandIn xplane;
    XplaneInput input;
};

class XplaneAltitude : public XplaneInputTest, public ::testing::WithParamInterface<double> {};

TEST_P(XplaneAltitude, TheSerialAltitudeIsXplanesPressureAltitudeWithinOneCount)
{
    const double feet = GetParam();
    power_on_to_first_cycle();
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
    ASSERT_TRUE(xplane.answer({{ALTITUDE, 2500.0f}, {VSI, 0.0f}, {OAT, 10.0f}}));
    const int32_t good = pressure_count(pressure_at_altitude_hpa(2500)).count;
    ASSERT_TRUE(advance_until_pressure(good));

    const UdpSocket impostor;
    ASSERT_TRUE(impostor.send_to(input.client().local_port(), rref_answer({{ALTITUDE, 9000.0f}})));
    ASSERT_TRUE(xplane.send_raw(rref_answer({{ALTITUDE, std::nanf("")}})));
    ASSERT_TRUE(xplane.send_raw(Bytes{'R', 'R', 'E', 'F', ','}));
    for (int i = 0; i < 200 && input.client().foreign_total() + input.client().rejected_total() < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(advance(1));
    }
    EXPECT_EQ(input.client().foreign_total(), 1u);
    EXPECT_EQ(input.client().rejected_total(), 2u);
    EXPECT_EQ(measurements.adc_input_pressure, good);
}

TEST_F(XplaneInputTest, StoppingTellsXplaneAndHoldsTheInputs)
{
    power_on_to_first_cycle();
    ASSERT_TRUE(xplane.answer({{ALTITUDE, 2500.0f}, {VSI, 0.0f}, {OAT, 10.0f}}));
    const int32_t good = pressure_count(pressure_at_altitude_hpa(2500)).count;
    ASSERT_TRUE(advance_until_pressure(good));
    input.stop();
    const auto stops = xplane.requests(3);
    ASSERT_EQ(stops.size(), 3u);
    for (const SeenRequest& request : stops) {
        EXPECT_EQ(request.freq, 0);
    }
    ASSERT_TRUE(advance(5));
    EXPECT_EQ(measurements.adc_input_pressure, good);
    EXPECT_EQ(input.client().state(), FeedState::Off);
}

}  // namespace
