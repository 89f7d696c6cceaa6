// Set points in units through the sensor model, read back by the firmware's own measurement
// updates; values beyond the converter held at its ends with one line saying so; and counts back
// to units.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/sensors/set_point.h"
#include "device/settings.h"
#include "measure/altitude.h"
#include "measure/measurements.h"
#include "measure/oat.h"
#include "measure/vsi.h"
#include "support/frame_check.h"

namespace {

class SetPointTest : public ::testing::Test {
protected:
    void SetUp() override { firmware_test_power_on_settings(); }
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

    // Altitude of one count at `count`: the larger step to a neighbour.
    static double altitude_step_ft(int32_t count)
    {
        return std::max(std::fabs(altitude_ft_of_count(count - 1) - altitude_ft_of_count(count)),
                        std::fabs(altitude_ft_of_count(count + 1) - altitude_ft_of_count(count)));
    }
};

struct AltitudeCase {
    const char* name;
    double value;
    SensorUnit unit;
};

class SetAltitudeTest : public SetPointTest, public ::testing::WithParamInterface<AltitudeCase> {};

TEST_P(SetAltitudeTest, TheInstrumentSettlesWithinOneCountsStep)
{
    const AltitudeCase& c = GetParam();
    const SetPoint point = set_point(c.value, c.unit, 0, instrument_sensor_model());
    ASSERT_EQ(point.channel, SensorChannel::Pressure);
    ASSERT_FALSE(point.count.held);
    const double feet = to_base(c.value, c.unit);
    EXPECT_EQ(point.base, feet);
    // Half a count either way, and the firmware truncates to whole feet.
    EXPECT_LE(std::fabs(settled_altitude(point.count.count) - feet), altitude_step_ft(point.count.count) / 2 + 1)
        << "count " << point.count.count;
}

INSTANTIATE_TEST_SUITE_P(Table,
                         SetAltitudeTest,
                         ::testing::Values(AltitudeCase{"BelowSeaLevelFeet", -1000, SensorUnit::Feet},
                                           AltitudeCase{"SeaLevel", 0, SensorUnit::Feet},
                                           AltitudeCase{"Feet400", 400, SensorUnit::Feet},
                                           AltitudeCase{"Feet5000", 5000, SensorUnit::Feet},
                                           AltitudeCase{"Feet18000", 18000, SensorUnit::Feet},
                                           AltitudeCase{"Feet35000", 35000, SensorUnit::Feet},
                                           AltitudeCase{"Feet40000", 40000, SensorUnit::Feet},
                                           AltitudeCase{"BelowSeaLevelMetres", -300, SensorUnit::Metres},
                                           AltitudeCase{"Metres1500", 1500, SensorUnit::Metres},
                                           AltitudeCase{"Metres12000", 12000, SensorUnit::Metres}),
                         [](const ::testing::TestParamInfo<AltitudeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SetPointTest, PressureInHectopascalsOrInchesReadsBackWithinHalfACount)
{
    // One count is 5 V / 4096 of the sensor's 45 mV per kPa: 0.2713 hPa.
    const double half_count_hpa = 10.0 / (4096 * 0.009) / 2;
    for (const auto& [value, unit] : {std::pair{1013.25, SensorUnit::Hectopascal},
                                      std::pair{850.0, SensorUnit::Hectopascal},
                                      std::pair{29.92, SensorUnit::InchOfMercury},
                                      std::pair{20.0, SensorUnit::InchOfMercury},
                                      std::pair{200.0, SensorUnit::Hectopascal}}) {
        SCOPED_TRACE(format_quantity(value, unit));
        const SetPoint point = set_point(value, unit, 0, instrument_sensor_model());
        ASSERT_EQ(point.channel, SensorChannel::Pressure);
        ASSERT_FALSE(point.count.held);
        settled_altitude(point.count.count);
        EXPECT_NEAR(measurements.static_pressure / 1000.0, to_base(value, unit), half_count_hpa + 0.001);
    }
}

TEST_F(SetPointTest, VerticalSpeedIsRelativeToTheInstrumentsZeroOrTheSensorsRest)
{
    // Never zeroed: the sensor's resting count.
    settings.vsi_zero_count = 0;
    EXPECT_EQ(instrument_sensor_model().vsi_rest_count, SensorModelSettings{}.vsi_rest_count);
    const int32_t sea_level = pressure_count(1013.25).count;
    EXPECT_EQ(set_point(0, SensorUnit::FeetPerMinute, sea_level, instrument_sensor_model()).count.count, 2048);

    // Zeroed at 1990: a level set point is 1990, a climb below it, a descent above.
    settings.vsi_zero_count = 1990;
    const SensorModelSettings model = instrument_sensor_model();
    EXPECT_EQ(model.vsi_rest_count, 1990);
    EXPECT_EQ(set_point(0, SensorUnit::FeetPerMinute, sea_level, model).count.count, 1990);
    EXPECT_LT(set_point(500, SensorUnit::FeetPerMinute, sea_level, model).count.count, 1990);
    EXPECT_GT(set_point(-2.5, SensorUnit::MetresPerSecond, sea_level, model).count.count, 1990);
}

TEST_F(SetPointTest, VerticalSpeedReadsBackOnceTheFilterHasSettled)
{
    settings.vsi_zero_count = 2050;
    for (const double feet : {0.0, 10000.0, 30000.0}) {
        for (const auto& [value, unit] :
             {std::pair{1000.0, SensorUnit::FeetPerMinute}, std::pair{-3.0, SensorUnit::MetresPerSecond}}) {
            SCOPED_TRACE(std::to_string(feet) + " ft, " + format_quantity(value, unit));
            const int32_t pressure = set_point(feet, SensorUnit::Feet, 0, instrument_sensor_model()).count.count;
            const SetPoint point = set_point(value, unit, pressure, instrument_sensor_model());
            ASSERT_EQ(point.channel, SensorChannel::Vsi);
            measurements.adc_input_pressure = pressure;
            measurements.adc_input_vsi = point.count.count;
            altitude_update();
            measurements.vsi_smooth = static_cast<uint32_t>(point.count.count) * 4;
            measurements.vsi_drift = 0;
            for (int i = 0; i < 40; ++i) {
                // The altitude moves, so the drift trim keeps out of it.
                measurements.altitude_ft = measurements.vsi_prev_altitude + 1;
                vsi_update();
            }
            const double one_count_fpm = measurements.vsi_factor / 66.0;
            EXPECT_NEAR(measurements.vsi_fpm, to_base(value, unit), one_count_fpm + 1.0);
            EXPECT_NEAR(vsi_fpm_of_count(point.count.count, pressure, instrument_sensor_model()),
                        to_base(value, unit),
                        one_count_fpm / 2);
        }
    }
}

TEST_F(SetPointTest, TemperatureInCelsiusOrFahrenheitShowsItsWholeDegree)
{
    struct Case {
        double value;
        SensorUnit unit;
        int32_t shown_c;
    };
    for (const Case& c : {Case{15, SensorUnit::Celsius, 15},
                          Case{-40, SensorUnit::Celsius, -40},
                          Case{-56.5, SensorUnit::Celsius, -57},
                          Case{212, SensorUnit::Fahrenheit, 100},
                          Case{-40, SensorUnit::Fahrenheit, -40},
                          Case{59, SensorUnit::Fahrenheit, 15}}) {
        SCOPED_TRACE(format_quantity(c.value, c.unit));
        const SetPoint point = set_point(c.value, c.unit, 0, instrument_sensor_model());
        ASSERT_EQ(point.channel, SensorChannel::Oat);
        ASSERT_FALSE(point.count.held);
        measurements.adc_input_oat = point.count.count;
        oat_update();
        EXPECT_EQ(measurements.oat_c, c.shown_c);
        EXPECT_EQ(oat_count(oat_c_of_count(point.count.count)).count, point.count.count);
    }
}

struct HeldCase {
    const char* name;
    double value;
    SensorUnit unit;
    SensorChannel channel;
    int32_t count;
    const char* message;
};

class SetPointHeldTest : public SetPointTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(SetPointHeldTest, HoldsAtTheConvertersEndAndSaysWhere)
{
    const HeldCase& c = GetParam();
    settings.vsi_zero_count = 0;
    const int32_t sea_level = pressure_count(1013.25).count;
    const SetPoint point = set_point(c.value, c.unit, sea_level, instrument_sensor_model());
    EXPECT_EQ(point.channel, c.channel);
    EXPECT_TRUE(point.count.held);
    EXPECT_EQ(point.count.count, c.count);
    EXPECT_EQ(set_point_held_message(c.value, c.unit, point, sea_level, instrument_sensor_model()), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    SetPointHeldTest,
    ::testing::Values(HeldCase{"AboveTheSensorsTop",
                               60000,
                               SensorUnit::Feet,
                               SensorChannel::Pressure,
                               0,
                               "60000 ft is beyond the converter's range; held at count 0 (50860 ft, 105.6 hPa)"},
                      HeldCase{"AboveTheFormulasTopInMetres",
                               50000,
                               SensorUnit::Metres,
                               SensorChannel::Pressure,
                               0,
                               "50000 m is beyond the converter's range; held at count 0 (15502.1 m, 105.6 hPa)"},
                      HeldCase{
                          "FarBelowSeaLevel",
                          -10000,
                          SensorUnit::Feet,
                          SensorChannel::Pressure,
                          4096,
                          "-10000 ft is beyond the converter's range; held at count 4096 (-5151.8 ft, 1216.7 hPa)"},
                      HeldCase{"PressureTooHigh",
                               36,
                               SensorUnit::InchOfMercury,
                               SensorChannel::Pressure,
                               4096,
                               "36 inHg is beyond the converter's range; held at count 4096 (35.9 inHg, -5152 ft)"},
                      HeldCase{"ClimbPastTheSensor",
                               30000,
                               SensorUnit::FeetPerMinute,
                               SensorChannel::Vsi,
                               0,
                               "30000 fpm is beyond the converter's range; held at count 0 (23303.8 fpm)"},
                      HeldCase{"SinkPastTheSensor",
                               -200,
                               SensorUnit::MetresPerSecond,
                               SensorChannel::Vsi,
                               4096,
                               "-200 m/s is beyond the converter's range; held at count 4096 (-118.4 m/s)"},
                      HeldCase{"TooHot",
                               300,
                               SensorUnit::Celsius,
                               SensorChannel::Oat,
                               4096,
                               "300 C is beyond the converter's range; held at count 4096 (239 C)"},
                      HeldCase{"BelowAbsoluteZero",
                               -500,
                               SensorUnit::Fahrenheit,
                               SensorChannel::Oat,
                               0,
                               "-500 F is beyond the converter's range; held at count 0 (-459.4 F)"}),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

TEST_F(SetPointTest, AValueInRangeSaysNothing)
{
    const SetPoint point = set_point(5000, SensorUnit::Feet, 0, instrument_sensor_model());
    EXPECT_FALSE(point.count.held);
    EXPECT_EQ(set_point_held_message(5000, SensorUnit::Feet, point, 0, instrument_sensor_model()), "");
}

TEST(CountsToUnits, TheWayBackMatchesTheFirmwaresFigures)
{
    // Count 3346 is 1013.216 hPa; 3213 is 977.137 hPa, 1000 ft.
    EXPECT_NEAR(pressure_hpa_of_count(3346), 1013.216, 0.001);
    EXPECT_NEAR(altitude_ft_of_count(3213), 1000.0, 1.0);
    EXPECT_EQ(oat_c_of_count(2400), 27.0);
    EXPECT_EQ(oat_c_of_count(0), -273.0);
    SensorModelSettings model;
    model.vsi_rest_count = 2000;
    // Near sea level one count is 751 / 66 ft/min.
    EXPECT_NEAR(vsi_fpm_of_count(1900, 3346, model), 100 * 751.0 / 66.0, 1e-9);
    EXPECT_NEAR(vsi_fpm_of_count(2100, 3346, model), -100 * 751.0 / 66.0, 1e-9);
}

// What a bench shows as the input now: a set point's count read back in its own unit lands within
// one count's step of the value set, in every unit.
struct PresentInputCase {
    double value;
    SensorUnit unit;
    const char* name;
};

class PresentInputTest : public SetPointTest, public ::testing::WithParamInterface<PresentInputCase> {};

TEST_P(PresentInputTest, ASetPointReadsBackWithinOneCount)
{
    const PresentInputCase& c = GetParam();
    measurements.adc_input_pressure = 3213;  // 1000 ft, for the VSI's factor band
    const SetPoint point = set_point(c.value, c.unit, measurements.adc_input_pressure, instrument_sensor_model());
    ASSERT_FALSE(point.count.held);
    int32_t& input = point.channel == SensorChannel::Pressure ? measurements.adc_input_pressure
                     : point.channel == SensorChannel::Vsi    ? measurements.adc_input_vsi
                                                              : measurements.adc_input_oat;
    input = point.count.count + 1;
    const double neighbour = present_input_in(c.unit);
    input = point.count.count;
    const double shown = present_input_in(c.unit);
    EXPECT_NEAR(shown, c.value, std::fabs(neighbour - shown)) << "count " << point.count.count;
}

INSTANTIATE_TEST_SUITE_P(Units,
                         PresentInputTest,
                         ::testing::Values(PresentInputCase{5000, SensorUnit::Feet, "feet"},
                                           PresentInputCase{1500, SensorUnit::Metres, "metres"},
                                           PresentInputCase{950, SensorUnit::Hectopascal, "hectopascals"},
                                           PresentInputCase{28.5, SensorUnit::InchOfMercury, "inches_of_mercury"},
                                           PresentInputCase{800, SensorUnit::FeetPerMinute, "feet_a_minute_climbing"},
                                           PresentInputCase{-3, SensorUnit::MetresPerSecond, "metres_a_second_sinking"},
                                           PresentInputCase{-10, SensorUnit::Celsius, "celsius"},
                                           PresentInputCase{50, SensorUnit::Fahrenheit, "fahrenheit"}),
                         [](const ::testing::TestParamInfo<PresentInputCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SetPointTest, ADurationIsNoInput)
{
    EXPECT_EQ(present_input_in(SensorUnit::Second), 0.0);
}

}  // namespace
