// The sensor model against the firmware itself: counts it makes read back, through the
// instrument's own conversions, as the physical values they were made from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/sensors/sensor_model.h"
#include "device/settings.h"
#include "measure/altitude.h"
#include "measure/measurements.h"
#include "measure/oat.h"
#include "measure/vsi.h"
#include "support/frame_check.h"

namespace {

class SensorModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        firmware_test_reset();
        settings.qnh = QNH_STANDARD;
        settings.alt_cal_offset = 0;
        settings.vsi_cal_percent = 100;
        settings.vsi_filter = 0;  // LOW
    }
    void TearDown() override { firmware_test_reset(); }

    // The smoothed pressure altitude the instrument settles at for a pressure count.
    static int32_t settled_altitude(int32_t count)
    {
        measurements.adc_input_pressure = count;
        for (int i = 0; i < 40; ++i) {
            altitude_update();
        }
        return measurements.pressure_altitude;
    }

    static int32_t raw_altitude(int32_t count)
    {
        return raw_altitude_ft(static_pressure_from_count(count), QNH_STANDARD);
    }
};

TEST_F(SensorModelTest, PressureAltitudeSweepReadsBackWithinOneCountsStep)
{
    for (int32_t feet = -1000; feet <= 40000; feet += 250) {
        SCOPED_TRACE(feet);
        const ChannelCount count = pressure_count(pressure_at_altitude_hpa(feet));
        ASSERT_FALSE(count.held);
        ASSERT_GT(count.count, 0);
        ASSERT_LT(count.count, ADC_FULL_SCALE);
        // One count's worth of altitude here, from the neighbours; plus the firmware's truncation.
        const int32_t step = std::max(std::abs(raw_altitude(count.count - 1) - raw_altitude(count.count)),
                                      std::abs(raw_altitude(count.count + 1) - raw_altitude(count.count)));
        EXPECT_LE(std::abs(settled_altitude(count.count) - feet), step / 2 + 1) << "count " << count.count;
    }
}

TEST_F(SensorModelTest, PressureCountIsTheNearestOfItsNeighboursInTheFirmwaresOwnPressure)
{
    for (const double hpa : {1013.25, 977.137, 919.357, 202.3975, 500.0, 1100.0}) {
        SCOPED_TRACE(hpa);
        const int32_t c = pressure_count(hpa).count;
        const double miss = std::fabs(static_pressure_from_count(c) - hpa * 1000.0);
        EXPECT_LE(miss, std::fabs(static_pressure_from_count(c - 1) - hpa * 1000.0));
        EXPECT_LE(miss, std::fabs(static_pressure_from_count(c + 1) - hpa * 1000.0));
    }
    // Figures of the instrument's own conversion: 3346 is 1013.216 hPa, 3213 is 977.137 hPa.
    EXPECT_EQ(pressure_count(1013.25).count, 3346);
    EXPECT_EQ(pressure_count(977.137).count, 3213);
}

struct VsiCase {
    const char* name;
    double altitude_ft;
    double fpm;
};

class SensorModelVsiTest : public SensorModelTest, public ::testing::WithParamInterface<VsiCase> {};

TEST_P(SensorModelVsiTest, ReadsBackWithinOneCountsWorth)
{
    const VsiCase& c = GetParam();
    const SensorModelSettings model;
    const int32_t pressure = pressure_count(pressure_at_altitude_hpa(c.altitude_ft)).count;
    const ChannelCount vsi = vsi_count(c.fpm, pressure, model);
    ASSERT_FALSE(vsi.held);
    if (c.fpm > 0) {
        EXPECT_LT(vsi.count, model.vsi_rest_count) << "a climb pulls the count below rest";
    } else {
        EXPECT_GT(vsi.count, model.vsi_rest_count);
    }

    settings.vsi_zero_count = static_cast<uint32_t>(model.vsi_rest_count);
    measurements.adc_input_pressure = pressure;
    altitude_update();
    measurements.adc_input_vsi = vsi.count;
    // Settle from above so the filter's downward rounding does not cost a count, and keep the
    // altitude moving so the drift trim stays out of it.
    measurements.vsi_smooth = static_cast<uint32_t>(ADC_FULL_SCALE) * 4;
    for (int i = 0; i < 80; ++i) {
        measurements.altitude_ft = measurements.vsi_prev_altitude + 1;
        vsi_update();
    }
    ASSERT_EQ(measurements.vsi_drift, 0);
    const double one_count_fpm = measurements.vsi_factor / 66.0;
    EXPECT_LE(std::fabs(measurements.vsi_fpm - c.fpm), one_count_fpm + 1.0)
        << "factor " << measurements.vsi_factor << ", count " << vsi.count;
    EXPECT_EQ(measurements.vsi_fpm > 0, c.fpm > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Altitudes, SensorModelVsiTest,
    ::testing::Values(VsiCase{"SeaLevelClimb500", 0, 500}, VsiCase{"SeaLevelDescent500", 0, -500},
                      VsiCase{"At5000ClimbFast", 5000, 2000}, VsiCase{"At5000Descent700", 5000, -700},
                      VsiCase{"At18000Climb1000", 18000, 1000}, VsiCase{"At18000Descent3000", 18000, -3000},
                      VsiCase{"At35000Climb300", 35000, 300}, VsiCase{"At39500Descent6000", 39500, -6000},
                      VsiCase{"BelowSeaLevelClimb9000", -800, 9000}),
    [](const ::testing::TestParamInfo<VsiCase>& info) { return std::string(info.param.name); });

TEST_F(SensorModelTest, OatReadsBackAsTheWholeDegreeBelowOrAtTheTemperature)
{
    for (const double celsius : {-56.5, -40.0, -12.3, 0.0, 0.4, 15.0, 27.9, 45.0}) {
        SCOPED_TRACE(celsius);
        const ChannelCount count = oat_count(celsius);
        ASSERT_FALSE(count.held);
        measurements.adc_input_oat = count.count;
        oat_update();
        // 0.125 K a count, rounded to the nearest count, then the firmware truncates.
        EXPECT_GE(measurements.oat_c, std::floor(celsius - 0.0625));
        EXPECT_LE(measurements.oat_c, celsius + 0.0625);
    }
    EXPECT_EQ(oat_count(-273.0).count, 0);
    EXPECT_EQ(oat_count(27.0).count, 2400);
}

struct HeldCase {
    const char* name;
    PhysicalInputs inputs;
    SensorCounts counts;
    bool pressure_held;
    bool vsi_held;
    bool oat_held;
};

class SensorModelHeldTest : public ::testing::TestWithParam<HeldCase> {};

TEST_P(SensorModelHeldTest, CountsBeyondTheConverterHoldAtTheEndAndSaySo)
{
    const HeldCase& c = GetParam();
    const SensorReading reading = sensor_counts(c.inputs, SensorModelSettings{});
    EXPECT_EQ(reading.counts.pressure, c.counts.pressure);
    EXPECT_EQ(reading.counts.vsi, c.counts.vsi);
    EXPECT_EQ(reading.counts.oat, c.counts.oat);
    EXPECT_EQ(reading.pressure_held, c.pressure_held);
    EXPECT_EQ(reading.vsi_held, c.vsi_held);
    EXPECT_EQ(reading.oat_held, c.oat_held);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SensorModelHeldTest,
    ::testing::Values(
        HeldCase{"InRange", {1013.25, 0, 27}, {3346, 2048, 2400}, false, false, false},
        HeldCase{"PressureAboveFullScale", {1300, 0, 27}, {4096, 2048, 2400}, true, false, false},
        HeldCase{"PressureBelowZero", {50, 0, 27}, {0, 2048, 2400}, true, false, false},
        HeldCase{"ClimbPastZero", {1013.25, 50000, 27}, {3346, 0, 2400}, false, true, false},
        HeldCase{"DescentPastFullScale", {1013.25, -50000, 27}, {3346, 4096, 2400}, false, true, false},
        HeldCase{"OatBelowAbsoluteZero", {1013.25, 0, -300}, {3346, 2048, 0}, false, false, true},
        HeldCase{"OatTooHot", {1013.25, 0, 300}, {3346, 2048, 4096}, false, false, true},
        HeldCase{"NotANumberHolds", {std::nan(""), std::nan(""), std::nan("")}, {0, 2048, 0}, true, false, true}),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

TEST(SensorModelVsiRest, TheRestCountIsTheModelsSetting)
{
    SensorModelSettings model;
    model.vsi_rest_count = 1500;
    EXPECT_EQ(vsi_count(0.0, 3346, model).count, 1500);
    // Near sea level one count is 751 / 66 ft/min.
    EXPECT_EQ(vsi_count(751.0 / 66.0 * 100.0, 3346, model).count, 1400);
}

TEST(StandardAtmosphere, AltitudeAndPressureAreInverseAndMatchTheInstrumentsFigures)
{
    EXPECT_NEAR(pressure_altitude_ft(1013.25), 0.0, 1e-9);
    // The instrument's own figures: 977.137 hPa is 1000 ft, 919.357 hPa 2666 ft.
    EXPECT_NEAR(pressure_altitude_ft(977.137), 1000.0, 1.0);
    EXPECT_NEAR(pressure_altitude_ft(919.357), 2666.5, 1.0);
    for (const double feet : {-1000.0, 0.0, 5000.0, 18000.0, 36089.0, 45000.0}) {
        EXPECT_NEAR(pressure_altitude_ft(pressure_at_altitude_hpa(feet)), feet, 1e-6) << feet;
    }
    EXPECT_EQ(pressure_at_altitude_hpa(200000.0), 0.0);
}

TEST(StandardAtmosphere, TemperatureFallsToTheTropopauseAndStaysThere)
{
    EXPECT_DOUBLE_EQ(standard_temperature_c(0.0), 15.0);
    EXPECT_DOUBLE_EQ(standard_temperature_c(10000.0), -4.8);
    EXPECT_NEAR(standard_temperature_c(36089.0), -56.5, 0.05);
    EXPECT_DOUBLE_EQ(standard_temperature_c(45000.0), -56.5);
    EXPECT_DOUBLE_EQ(standard_temperature_c(-1000.0), 16.98);
}

}  // namespace
