// The first start's inputs: every count at an end of the converter, as a new window or page has
// them after ON, and the standard day at sea level that sets them to a working instrument.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "core/instrument/instrument.h"
#include "core/instrument/lcd_reading.h"
#include "core/instrument/panel_input.h"
#include "core/sensors/standard_day.h"
#include "core/session/session.h"
#include "device/settings.h"
#include "measure/measurements.h"
#include "recording_panel.h"
#include "support/frame_check.h"

namespace {

struct EndsCase {
    const char* name;
    SensorCounts counts;
    bool at_ends;
};

const EndsCase ends_cases[] = {
    {"NothingDeliveredYet", {0, 0, 0}, true},
    {"SlidersDraggedBackToPositionOne", {1, 1, 1}, true},
    {"EveryInputAtFullScale", {4096, 4096, 4096}, true},
    {"OneCountBelowFullScale", {4095, 4095, 4095}, true},
    {"EachAtEitherEnd", {0, 4096, 1}, true},
    {"PressureMoved", {2, 0, 0}, false},
    {"VsiMoved", {0, 2048, 0}, false},
    {"OatMoved", {0, 0, 4094}, false},
    {"AStandardDay", {3346, 2048, 2305}, false},
};

void PrintTo(const EndsCase& c, std::ostream* os)
{
    *os << c.name;
}

class InputsAtEndsTest : public ::testing::TestWithParam<EndsCase> {};

TEST_P(InputsAtEndsTest, EveryInputMustStandAtAnEnd)
{
    EXPECT_EQ(inputs_at_converter_ends(GetParam().counts), GetParam().at_ends);
}

INSTANTIATE_TEST_SUITE_P(Counts,
                         InputsAtEndsTest,
                         ::testing::ValuesIn(ends_cases),
                         [](const ::testing::TestParamInfo<EndsCase>& info) { return std::string(info.param.name); });

class StandardDayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        firmware_test_reset();
        session.attach(&panel);
    }
    void TearDown() override { firmware_test_reset(); }

    void run(int event_points)
    {
        for (int i = 0; i < event_points; ++i) {
            ASSERT_TRUE(session.advance());
        }
    }

    // As a front end applies them: each count where its slider would put it.
    static void apply_standard_day()
    {
        for (const SetPoint& point : standard_day_set_points(instrument_sensor_model())) {
            ASSERT_FALSE(point.count.held);
            const Slider slider = point.channel == SensorChannel::Pressure ? Slider::Pressure
                                  : point.channel == SensorChannel::Vsi    ? Slider::Vsi
                                                                           : Slider::Oat;
            panel_slider(slider, point.count.count);
        }
    }

    RecordingPanel panel;
    Session session;
};

TEST_F(StandardDayTest, ANewInstrumentAfterOnShowsTheConvertersEnd)
{
    session.power_on();
    run(SPLASH_FRAME_COUNT + 40);
    EXPECT_TRUE(present_inputs_at_converter_ends());
    EXPECT_NE(lcd_reading().find(" / 50860 ft / "), std::string::npos) << lcd_reading();
}

TEST_F(StandardDayTest, SetsSeaLevelAtRestAndFifteenDegrees)
{
    // A zeroed instrument, as the VSI's rest reads 0 only against a zero.
    session.restore_memory({2100, 0});
    session.power_on();
    run(SPLASH_FRAME_COUNT + 2);
    apply_standard_day();
    EXPECT_FALSE(present_inputs_at_converter_ends());
    EXPECT_EQ(measurements.adc_input_vsi, 2100);
    // The VSI reads the altitude falling from the converter's end until its filter settles.
    run(600);
    EXPECT_NEAR(measurements.pressure_altitude, 0, 3);
    EXPECT_NEAR(measurements.static_pressure / 1000.0, 1013.25, 0.2);
    EXPECT_EQ(measurements.oat_c, 15);
    EXPECT_EQ(measurements.vsi_fpm, 0);
    EXPECT_EQ(lcd_reading(), "Altimeter MSL / VSI: +0 ft/m / 0 ft / 1013 mB");
}

TEST_F(StandardDayTest, TheVsiRestsAtTheZeroTheInstrumentHolds)
{
    settings.vsi_zero_count = 2100;
    const std::array<SetPoint, 3> points = standard_day_set_points(instrument_sensor_model());
    EXPECT_EQ(points[1].channel, SensorChannel::Vsi);
    EXPECT_EQ(points[1].count.count, 2100);
    settings.vsi_zero_count = 0;
    EXPECT_EQ(standard_day_set_points(instrument_sensor_model())[1].count.count, SensorModelSettings{}.vsi_rest_count);
}

}  // namespace
