#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "device/hooks.h"
#include "device/settings.h"
#include "measure/measurements.h"
#include "menu_test_driver.h"
#include "support/frame_check.h"
#include "ui/screens.h"

namespace {

using namespace menu_test;

class ServiceScreensTest : public MenuScreensTest {};

// --- frames ---

class ServiceFrameTest : public ServiceScreensTest, public ::testing::WithParamInterface<ScreenFrame> {};

TEST_P(ServiceFrameTest, MatchesReference)
{
    expect_frame(GetParam());
}

void extremes_celsius()
{
    measurements.altitude_max = 12345;
    measurements.oat_min = -12;
    measurements.oat_max = 34;
}

// The maximum is shown as stored, without a unit; a negative one keeps its sign.
void extremes_fahrenheit()
{
    settings.temp_unit_f = 1;
    measurements.altitude_max = -250;
    measurements.oat_min = 10;
    measurements.oat_max = 93;
}

void converter_counts()
{
    measurements.adc_pressure = 3346;
    measurements.adc_vsi = 2048;
    measurements.adc_oat = 4096;
}

void calibration_live_values()
{
    measurements.pressure_altitude = 1234;
    measurements.oat_c = 15;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ServiceFrameTest,
    ::testing::Values(
        ScreenFrame{"service_max_min_done", screen_max_min, 0, 0, extremes_celsius},
        ScreenFrame{"service_max_min_reset_row", screen_max_min, 1, 0, extremes_fahrenheit},
        ScreenFrame{"service_adc_values", screen_adc_values, 0, 0, converter_counts},
        ScreenFrame{"service_calibrate_done", screen_calibrate, 0, 0, calibration_live_values},
        ScreenFrame{"service_calibrate_alt_max_editing", screen_calibrate, 1, 1,
                    [] {
                        settings.alt_cal_offset = 125;
                        measurements.pressure_altitude = -1234;
                    }},
        ScreenFrame{"service_calibrate_alt_min", screen_calibrate, 1, 0,
                    [] {
                        settings.alt_cal_offset = -125;
                        measurements.pressure_altitude = 40321;
                    }},
        // the calibration row stays in Celsius whatever the pages show
        ScreenFrame{"service_calibrate_oat_max_editing", screen_calibrate, 2, 1,
                    [] {
                        settings.temp_unit_f = 1;
                        settings.oat_cal_offset = 20;
                        measurements.oat_c = 35;
                    }},
        ScreenFrame{"service_calibrate_oat_min", screen_calibrate, 2, 0,
                    [] {
                        settings.oat_cal_offset = -20;
                        measurements.oat_c = -2;
                    }}),
    frame_name);

// --- max/min ---

struct MaxMinKey {
    uint8_t start;
    KeyCode key;
    uint8_t expected;
};

class MaxMinKeyTest : public ServiceScreensTest, public ::testing::WithParamInterface<MaxMinKey> {};

TEST_P(MaxMinKeyTest, MovesBetweenItsTwoRows)
{
    const MaxMinKey& c = GetParam();
    enter(screen_max_min, c.start);
    cycle(c.key);
    EXPECT_EQ(menu_cursor, c.expected) << "from " << int(c.start) << ": " << key_names({c.key});
    EXPECT_EQ(current_screen, screen_max_min);
}

INSTANTIATE_TEST_SUITE_P(Keys, MaxMinKeyTest,
                         ::testing::Values(MaxMinKey{0, CW, 1}, MaxMinKey{0, F2, 1}, MaxMinKey{1, CW, 1},
                                           MaxMinKey{1, F2, 1}, MaxMinKey{1, CCW, 0}, MaxMinKey{1, F1, 0},
                                           MaxMinKey{0, CCW, 0}, MaxMinKey{0, F1, 0}),
    [](const ::testing::TestParamInfo<MaxMinKey>& info) {
        const MaxMinKey& c = info.param;
        return "From" + std::to_string(c.start) + keys_name({c.key}) + "To" + std::to_string(c.expected);
    });

TEST_F(ServiceScreensTest, ResetValuesRestartsTheExtremesAndStays)
{
    measurements.altitude_shown = 3200;
    measurements.altitude_max = 9000;
    measurements.oat_shown = -3;
    measurements.oat_min = -30;
    measurements.oat_max = 25;
    enter(screen_max_min, 1);
    cycle(SEL);
    EXPECT_EQ(measurements.altitude_max, 3200);
    EXPECT_EQ(measurements.oat_min, -3);
    EXPECT_EQ(measurements.oat_max, -3);
    EXPECT_EQ(current_screen, screen_max_min);
    EXPECT_EQ(menu_cursor, 1);
    EXPECT_EQ(hook_calls.commit_max_min, 1u);
    EXPECT_EQ(hook_calls.commit_settings, 0u);
}

TEST_F(ServiceScreensTest, MaxMinDoneReturnsToItsItemWithoutResetting)
{
    measurements.altitude_max = 9000;
    enter(screen_max_min, 0);
    cycle(SEL);
    EXPECT_EQ(current_screen, screen_main_menu);
    EXPECT_EQ(menu_cursor, 1);
    EXPECT_EQ(measurements.altitude_max, 9000);
    EXPECT_EQ(hook_calls.commit_max_min + hook_calls.commit_settings, 0u);
}

// --- ADC values ---

TEST_F(ServiceScreensTest, AdcValuesIgnoresAllButSelect)
{
    enter(screen_adc_values, 0);
    press({CW, CCW, F1, F2});
    EXPECT_EQ(current_screen, screen_adc_values);
    EXPECT_EQ(menu_cursor, 0);
    cycle(SEL);
    EXPECT_EQ(current_screen, screen_main_menu);
    EXPECT_EQ(menu_cursor, 5);
    const HookCalls none{};
    EXPECT_EQ(std::memcmp(&hook_calls, &none, sizeof none), 0);
}

TEST_F(ServiceScreensTest, AdcValuesShowsTheCountsOfThisCycle)
{
    converter_counts();
    enter(screen_adc_values, 0);
    draw();
    const auto first = frame_bytes();
    measurements.adc_vsi = 2049;
    draw();
    EXPECT_NE(frame_bytes(), first);
    EXPECT_EQ(lit_pixels(0, 40, 113, 63), 0);  // three rows only
}

// --- calibration ---

struct OffsetCase {
    uint8_t row;
    int8_t start;
    Keys keys;
    int8_t expected;
};

class CalibrateOffsetTest : public ServiceScreensTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(CalibrateOffsetTest, StepsTheOffsetAndStopsAtItsLimits)
{
    const OffsetCase& c = GetParam();
    int8_t& offset = c.row == 1 ? settings.alt_cal_offset : settings.oat_cal_offset;
    int8_t& other = c.row == 1 ? settings.oat_cal_offset : settings.alt_cal_offset;
    offset = c.start;
    enter(screen_calibrate, c.row);
    cycle(SEL);
    ASSERT_EQ(menu_editing, 1);
    press(c.keys);
    EXPECT_EQ(offset, c.expected) << "row " << int(c.row) << " from " << int(c.start) << ": " << key_names(c.keys);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(menu_cursor, c.row);
    EXPECT_EQ(hook_calls.commit_settings, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, CalibrateOffsetTest,
    ::testing::Values(OffsetCase{1, 0, {F1}, 1}, OffsetCase{1, 0, {CW}, 1}, OffsetCase{1, 0, {F2}, -1},
                      OffsetCase{1, 0, {CCW}, -1}, OffsetCase{1, 125, {CW}, 125}, OffsetCase{1, 125, {F1}, 125},
                      OffsetCase{1, -125, {CCW}, -125}, OffsetCase{1, -125, {F2}, -125},
                      OffsetCase{1, 123, {CW, F1, CW, F1}, 125}, OffsetCase{1, -124, {F2, CCW}, -125},
                      OffsetCase{2, 0, {F1}, 1}, OffsetCase{2, 0, {F2}, -1}, OffsetCase{2, 20, {CW}, 20},
                      OffsetCase{2, 20, {F1}, 20}, OffsetCase{2, -20, {CCW}, -20}, OffsetCase{2, -20, {F2}, -20},
                      OffsetCase{2, 18, {CW, CW, CW}, 20}, OffsetCase{2, -19, {F2, F2}, -20}),
    [](const ::testing::TestParamInfo<OffsetCase>& info) {
        const OffsetCase& c = info.param;
        return std::string(c.row == 1 ? "Altitude" : "Temperature") + "From" + signed_name(c.start) +
               keys_name(c.keys) + "To" + signed_name(c.expected);
    });

struct CalibrateCursorCase {
    uint8_t start;
    Keys keys;
    uint8_t expected;
};

class CalibrateCursorTest : public ServiceScreensTest, public ::testing::WithParamInterface<CalibrateCursorCase> {};

TEST_P(CalibrateCursorTest, MovesOverItsThreeRows)
{
    const CalibrateCursorCase& c = GetParam();
    enter(screen_calibrate, c.start);
    press(c.keys);
    EXPECT_EQ(menu_cursor, c.expected) << "from " << int(c.start) << ": " << key_names(c.keys);
    EXPECT_EQ(settings.alt_cal_offset, 0);
    EXPECT_EQ(settings.oat_cal_offset, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, CalibrateCursorTest,
                         ::testing::Values(CalibrateCursorCase{0, {CW}, 1}, CalibrateCursorCase{0, {F2, F2}, 2},
                                           CalibrateCursorCase{2, {CW}, 2}, CalibrateCursorCase{2, {F2}, 2},
                                           CalibrateCursorCase{2, {F1}, 1}, CalibrateCursorCase{1, {CCW, CCW}, 0},
                                           CalibrateCursorCase{0, {F1}, 0}),
    [](const ::testing::TestParamInfo<CalibrateCursorCase>& info) {
        const CalibrateCursorCase& c = info.param;
        return "From" + std::to_string(c.start) + keys_name(c.keys) + "To" + std::to_string(c.expected);
    });

TEST_F(ServiceScreensTest, CalibrationIsLeftOnlyFromDoneAndCommitsOnce)
{
    enter(screen_calibrate, 0);
    press({CW, SEL, F1, F1, SEL, F2, SEL, F2, F2, SEL});  // alt +2, oat -2
    EXPECT_EQ(settings.alt_cal_offset, 2);
    EXPECT_EQ(settings.oat_cal_offset, -2);
    EXPECT_EQ(current_screen, screen_calibrate);
    EXPECT_EQ(hook_calls.commit_settings, 0u);
    press({CCW, CCW, SEL});
    EXPECT_EQ(current_screen, screen_main_menu);
    EXPECT_EQ(menu_cursor, 6);
    EXPECT_EQ(menu_editing, 0);
    EXPECT_EQ(hook_calls.commit_settings, 1u);
}

TEST_F(ServiceScreensTest, SelectOnDoneNeverStartsEditing)
{
    enter(screen_calibrate, 1);
    press({SEL, SEL, F1});  // editing on and off, then up to row 0
    ASSERT_EQ(menu_cursor, 0);
    cycle(SEL);
    EXPECT_EQ(menu_editing, 0);
    EXPECT_EQ(current_screen, screen_main_menu);
}

}  // namespace
