// An altitude ramp through the sensor model: the pressure altitude along the way, the VSI count of
// the rate, its end at the target, and what the firmware's own measurement reads from it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "core/inputs/ramp.h"
#include "core/sensors/input_source.h"
#include "core/sensors/set_point.h"
#include "device/settings.h"
#include "measure/altitude.h"
#include "measure/measurements.h"
#include "measure/oat.h"
#include "measure/vsi.h"
#include "support/frame_check.h"

namespace {

struct RampCase {
    const char* name;
    double from_ft;
    double to_ft;
    double rate_fpm;
};

class RampTest : public ::testing::TestWithParam<RampCase> {};

TEST_P(RampTest, PressureFollowsTheStandardAtmosphereAtTheRateAndHoldsAtTheTarget)
{
    const RampCase& c = GetParam();
    SensorModelSettings model;
    model.vsi_rest_count = 2040;
    Ramp ramp(c.from_ft, c.to_ft, c.rate_fpm, -12.5, model);
    const int64_t duration_ms = std::llround(std::fabs(c.to_ft - c.from_ft) / c.rate_fpm * 60000.0);
    ASSERT_EQ(ramp.duration_ms(), duration_ms);
    const double sign = c.to_ft > c.from_ft ? 1.0 : -1.0;
    const int32_t oat = oat_count(-12.5).count;

    SensorCounts counts;
    for (int64_t k = 0; k * Ramp::CYCLE_MS < duration_ms; ++k) {
        ASSERT_TRUE(ramp.next_counts(counts));
        ASSERT_FALSE(ramp.ended()) << k;
        // On the straight line from start to target over the whole milliseconds of the ramp.
        const double feet = c.from_ft + (c.to_ft - c.from_ft) * static_cast<double>(k * Ramp::CYCLE_MS) /
                                            static_cast<double>(duration_ms);
        ASSERT_NEAR(pressure_altitude_ft(ramp.last_inputs().pressure_hpa), feet, 1e-6) << k;
        ASSERT_EQ(ramp.next_ms(), k * Ramp::CYCLE_MS);
        const int32_t pressure = pressure_count(pressure_at_altitude_hpa(feet)).count;
        ASSERT_EQ(counts.pressure, pressure) << k;
        ASSERT_EQ(counts.vsi, vsi_count(sign * c.rate_fpm, pressure, model).count) << k;
        ASSERT_EQ(counts.oat, oat) << k;
        if (sign > 0) {
            ASSERT_LT(counts.vsi, model.vsi_rest_count) << "a climb pulls the VSI count below rest";
        } else {
            ASSERT_GT(counts.vsi, model.vsi_rest_count);
        }
    }
    // At the target it ends by itself and stays there, level.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ramp.next_counts(counts));
        EXPECT_TRUE(ramp.ended());
        EXPECT_EQ(ramp.next_ms(), duration_ms);
        EXPECT_EQ(ramp.altitude_ft(), c.to_ft);
        EXPECT_EQ(counts.pressure, pressure_count(pressure_at_altitude_hpa(c.to_ft)).count);
        EXPECT_EQ(counts.vsi, model.vsi_rest_count);
        EXPECT_EQ(counts.oat, oat);
    }
}

INSTANTIATE_TEST_SUITE_P(Table,
                         RampTest,
                         ::testing::Values(RampCase{"ClimbFromSeaLevel", 0, 2000, 500},
                                           RampCase{"DescentThroughSeaLevel", 1000, -500, 1200},
                                           RampCase{"HighClimb", 30000, 31000, 2000},
                                           RampCase{"SlowDescent", 5000, 4990, 7},
                                           RampCase{"RateNotACycleMultiple", 100, 1234.5, 333}),
                         [](const ::testing::TestParamInfo<RampCase>& info) { return std::string(info.param.name); });

TEST(RampEnds, ARampToWhereItStandsIsOverAtOnce)
{
    Ramp ramp(1500, 1500, 500, 15);
    EXPECT_EQ(ramp.duration_ms(), 0);
    EXPECT_FALSE(ramp.ended()) << "not before its first answer";
    SensorCounts counts;
    ramp.next_counts(counts);
    EXPECT_TRUE(ramp.ended());
    EXPECT_EQ(counts.vsi, SensorModelSettings{}.vsi_rest_count);
    EXPECT_EQ(counts.pressure, pressure_count(pressure_at_altitude_hpa(1500)).count);
}

TEST(RampEnds, TheSpeedIsAMagnitudeHeldWithinTheLimits)
{
    EXPECT_EQ(Ramp(0, 1000, -500, 15).rate_fpm(), 500);
    EXPECT_EQ(Ramp(0, 1000, 0, 15).rate_fpm(), RAMP_MIN_RATE_FPM);
    EXPECT_EQ(Ramp(0, 1000, 1e9, 15).rate_fpm(), RAMP_MAX_RATE_FPM);
    EXPECT_EQ(ramp_duration_ms(0, 1000, 0), 0);
    EXPECT_EQ(ramp_altitude_ft(0, 1000, 60000, 30000), 500);
    EXPECT_EQ(ramp_altitude_ft(0, 1000, 60000, 90000), 1000);
    EXPECT_EQ(ramp_altitude_ft(0, 1000, 0, 0), 1000);
}

TEST(RampStatus, SaysTheTargetTheRateAndTheTimeLeftInTheUnitsAskedFor)
{
    // 600 ft at 600 ft/min: a minute.
    Ramp ramp(400, 1000, 600, 15);
    EXPECT_EQ(ramp.status_text(), "ramp to 1000 ft at 600 fpm \u00b7 1:00 left");
    SensorCounts counts;
    for (int k = 0; k <= 200; ++k) {
        ramp.next_counts(counts);
    }
    EXPECT_EQ(ramp.status_text(), "ramp to 1000 ft at 600 fpm \u00b7 0:50 left");
    EXPECT_EQ(ramp.status_text(SensorUnit::Metres, SensorUnit::MetresPerSecond),
              "ramp to 304.8 m at 3.05 m/s \u00b7 0:50 left");
    for (int k = 0; k < 1000; ++k) {
        ramp.next_counts(counts);
    }
    EXPECT_EQ(ramp.status_text(), "ramp to 1000 ft at 600 fpm \u00b7 at the target");
}

// The ramp as the instrument's input source, read by the firmware's own updates.
class RampThroughTheFirmwareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        firmware_test_power_on_settings();
        settings.vsi_zero_count = 2048;
    }
    void TearDown() override
    {
        input_source_set(nullptr);
        firmware_test_reset();
    }

    static void cycle()
    {
        input_source_feed();
        altitude_update();
        vsi_update();
        oat_update();
    }
};

TEST_F(RampThroughTheFirmwareTest, PressureAltitudeRisesSteadilyAndTheVsiReadsTheRate)
{
    // 500 ft/min for a minute from 1000 ft: 1200 cycles, 0.417 ft each.
    Ramp ramp(1000, 1500, 500, 15, instrument_sensor_model());
    input_source_set(&ramp);
    double lowest_vsi = 1e9;
    double highest_vsi = -1e9;
    for (int k = 1; k < 1200; ++k) {
        cycle();
        const double feet = 1000.0 + 500.0 * k / 1200.0;
        const int32_t count = measurements.adc_input_pressure;
        const double step = std::fabs(altitude_ft_of_count(count - 1) - altitude_ft_of_count(count));
        // The altitude filter lags a few cycles behind; one count's step and the truncation on top.
        ASSERT_NEAR(measurements.pressure_altitude, feet, step + 8) << "cycle " << k;
        if (k > 200) {
            lowest_vsi = std::min<double>(lowest_vsi, measurements.vsi_fpm);
            highest_vsi = std::max<double>(highest_vsi, measurements.vsi_fpm);
        }
    }
    // One count is 11.4 ft/min here. At 0.4 ft a cycle the shown altitude stands still for most
    // cycles, and the firmware takes a reading then for drift: its trim soon reaches its limit of
    // 10 counts against the climb. The reading stays steady below the rate by that much.
    const double count_fpm = 751.0 / 66.0;
    EXPECT_GE(lowest_vsi, 500 - 11 * count_fpm);
    EXPECT_LE(highest_vsi, 500 + count_fpm);
    EXPECT_LE(highest_vsi - lowest_vsi, 2 * count_fpm) << "a steady reading";
    for (int k = 0; k < 100; ++k) {
        cycle();
    }
    EXPECT_TRUE(ramp.ended());
    EXPECT_NEAR(measurements.pressure_altitude, 1500, 8);
    EXPECT_LE(std::abs(measurements.vsi_fpm), 20) << "level once the ramp holds";
}

TEST_F(RampThroughTheFirmwareTest, SetsOutFromWhereTheInputsStandAgainstTheInstrumentsZero)
{
    measurements.adc_input_pressure = 3000;
    measurements.adc_input_oat = 2345;
    settings.vsi_zero_count = 1990;
    const std::unique_ptr<Ramp> ramp = ramp_from_present_inputs(20000, 1000);
    EXPECT_EQ(ramp->from_ft(), altitude_ft_of_count(3000));
    EXPECT_EQ(ramp->model().vsi_rest_count, 1990);
    SensorCounts counts;
    ramp->next_counts(counts);
    EXPECT_EQ(counts.pressure, 3000) << "the first answer is where the inputs stood";
    EXPECT_EQ(counts.oat, 2345) << "the temperature holds";
    EXPECT_LT(counts.vsi, 1990);
}

}  // namespace
