#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "device/settings.h"
#include "measure/measurements.h"
#include "measure/vsi.h"
#include "support/frame_check.h"

namespace {

class VsiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        firmware_test_reset();
        settings.vsi_cal_percent = 100;
        settings.vsi_zero_count = 2000;
        measurements.vsi_factor = 751;  // sea level band, as altitude_update would set it
    }

    // One update while the aircraft climbs a foot, so the drift trim stays out of the way.
    static void update_moving()
    {
        measurements.altitude_ft = measurements.vsi_prev_altitude + 1;
        vsi_update();
    }

    // The "LOW" filter state already settled exactly on `count`.
    static void settle_low_at(int32_t count)
    {
        settings.vsi_filter = 0;
        measurements.vsi_smooth = static_cast<uint32_t>(count) * 4;
        measurements.adc_input_vsi = count;
    }
};

TEST_F(VsiTest, CountAgainstZeroGivesSignedSpeedInBothUnits)
{
    const struct {
        int32_t count;
        int32_t fpm;
        int32_t centi_ms;
    } cases[] = {
        {1900, 1137, 577},    // climb: count below the zero count
        {2010, -113, -57},    // descent
        {2001, 0, 0},         // 11 ft/min is inside the dead band
        {2002, -22, -11},
        {1998, 22, 11},
        {2000, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        settings.vsi_unit_ms = 0;
        settle_low_at(c.count);
        update_moving();
        EXPECT_EQ(measurements.adc_vsi, c.count);
        EXPECT_EQ(measurements.vsi_fpm, c.fpm);
        EXPECT_EQ(measurements.vsi_shown, c.fpm);

        settings.vsi_unit_ms = 1;
        settle_low_at(c.count);
        update_moving();
        EXPECT_EQ(measurements.vsi_fpm, c.fpm);
        EXPECT_EQ(measurements.vsi_shown, c.centi_ms);
    }
}

TEST_F(VsiTest, ClampTo9999ComesBeforeTheCalibrationPercentage)
{
    const struct {
        int32_t count;
        uint8_t percent;
        int32_t fpm;
    } cases[] = {
        {1100, 100, 9999},   // d = 900 gives 10240
        {1100, 150, 14998},
        {1100, 50, 4999},
        {2900, 150, -14998},
        {1900, 150, 1705},   // 1137 x 1.5, truncated
        {1900, 50, 568},
        {2002, 91, -20},     // 22 x 0.91: exactly 20 is outside the dead band
        {1998, 90, 0},       // 19.8 truncates to 19: inside
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " at " << int{c.percent} << "%");
        settings.vsi_cal_percent = c.percent;
        settle_low_at(c.count);
        update_moving();
        EXPECT_EQ(measurements.vsi_fpm, c.fpm);
    }
}

TEST_F(VsiTest, FactorOfTheAltitudeBandScalesTheSpeed)
{
    measurements.vsi_factor = 2941;  // the thinnest air of the table
    settle_low_at(1900);
    update_moving();
    EXPECT_EQ(measurements.vsi_fpm, 100 * 2941 / 66);
}

// With zero count 0 and factor 66 the reading is minus the smoothed count, so the filter's
// output can be watched through vsi_fpm.
class VsiFilterTest : public VsiTest {
protected:
    void SetUp() override
    {
        VsiTest::SetUp();
        settings.vsi_zero_count = 0;
        measurements.vsi_factor = 66;
    }
};

TEST_F(VsiFilterTest, LowFilterFillsFromZero)
{
    const uint32_t states[] = {1000, 1750, 2312, 2734, 3050};
    const int32_t counts[] = {250, 437, 578, 683, 762};
    measurements.adc_input_vsi = 1000;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i + 1);
        update_moving();
        EXPECT_EQ(measurements.vsi_smooth, states[i]);
        EXPECT_EQ(measurements.vsi_fpm, -counts[i]);
    }
}

TEST_F(VsiFilterTest, EachStrengthSettlesOneCountLowFromBelow)
{
    const struct {
        uint8_t filter;
        uint32_t settled;
        int updates;
    } cases[] = {
        {0, 3997, 27}, {1, 7993, 57}, {2, 15985, 117},
        {3, 3997, 27}, {255, 3997, 27},  // an unknown strength filters as "LOW"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.filter});
        SetUp();  // each strength fills from a zero state
        settings.vsi_filter = c.filter;
        measurements.adc_input_vsi = 1000;
        for (int i = 1; i < c.updates; ++i) {
            update_moving();
        }
        EXPECT_NE(measurements.vsi_smooth, c.settled);
        for (int i = c.updates; i < c.updates + 50; ++i) {
            update_moving();
            ASSERT_EQ(measurements.vsi_smooth, c.settled) << "update " << i;
        }
        EXPECT_EQ(measurements.vsi_fpm, -999);
    }
}

TEST_F(VsiFilterTest, FromAboveTheFilterSettlesExactly)
{
    settings.vsi_filter = 0;
    measurements.vsi_smooth = 4 * 1100;
    measurements.adc_input_vsi = 1000;
    for (int i = 0; i < 100; ++i) {
        update_moving();
    }
    EXPECT_EQ(measurements.vsi_smooth, 4000u);
    EXPECT_EQ(measurements.vsi_fpm, -1000);
}

TEST_F(VsiFilterTest, ChangingStrengthKeepsTheStateUnscaled)
{
    settings.vsi_filter = 0;
    measurements.vsi_smooth = 3997;
    measurements.adc_input_vsi = 1000;
    settings.vsi_filter = 1;
    update_moving();
    EXPECT_EQ(measurements.vsi_smooth, (7u * 3997 + 8000) >> 3);
    EXPECT_EQ(measurements.vsi_fpm, -static_cast<int32_t>(((7u * 3997 + 8000) >> 3) >> 3));
}

TEST_F(VsiTest, DriftCorrectsWholeCountsTruncatedTowardZero)
{
    const struct {
        int32_t drift;
        int32_t count;
        int32_t corrected;
    } cases[] = {
        {-1, 1000, 1000}, {-9, 1000, 1000}, {-10, 1000, 999}, {-19, 1000, 999},
        {9, 1000, 1000},  {10, 1000, 1001}, {100, 1000, 1010}, {-100, 1000, 990},
        {-100, 5, 0},     // below zero counts as zero, never as a wrapped huge count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "drift " << c.drift << " count " << c.count);
        measurements.vsi_drift = c.drift;
        settle_low_at(c.corrected);  // a state settled on the corrected count stays put
        measurements.adc_input_vsi = c.count;
        update_moving();
        EXPECT_EQ(measurements.vsi_smooth, static_cast<uint32_t>(c.corrected) * 4);
        EXPECT_EQ(measurements.vsi_drift, c.drift);  // the altitude moved: no trim
    }
}

TEST_F(VsiTest, DriftTrimPullsASteadyClimbReadingTowardZero)
{
    settle_low_at(1900);  // +1137 ft/min with the altitude standing still at 0
    for (int i = 1; i <= 100; ++i) {
        vsi_update();
        ASSERT_EQ(measurements.vsi_drift, i);
    }
    for (int i = 0; i < 200; ++i) {
        vsi_update();
        ASSERT_EQ(measurements.vsi_drift, 100);
    }
    // Corrected count 1910, approached from below: settles at 1909, d = 91.
    EXPECT_EQ(measurements.vsi_fpm, 1035);
}

TEST_F(VsiTest, DriftTrimPullsASteadyDescentReadingTowardZero)
{
    settle_low_at(2100);
    for (int i = 1; i <= 100; ++i) {
        vsi_update();
        ASSERT_EQ(measurements.vsi_drift, -i);
    }
    for (int i = 0; i < 200; ++i) {
        vsi_update();
    }
    EXPECT_EQ(measurements.vsi_drift, -100);
    EXPECT_EQ(measurements.vsi_fpm, -1024);  // corrected 2090 from above: d = 90
}

TEST_F(VsiTest, DriftTrimWaitsForTheAltitudeToStandStill)
{
    settle_low_at(1900);
    measurements.vsi_prev_altitude = 500;
    measurements.altitude_ft = 501;
    vsi_update();
    EXPECT_EQ(measurements.vsi_drift, 0);
    EXPECT_EQ(measurements.vsi_prev_altitude, 501);
    vsi_update();  // 501 again
    EXPECT_EQ(measurements.vsi_drift, 1);
}

TEST_F(VsiTest, DriftTrimSeesReadingsInsideTheDeadBandButNotAtZero)
{
    settle_low_at(2001);  // 11 ft/min descent, shown as 0
    vsi_update();
    EXPECT_EQ(measurements.vsi_fpm, 0);
    EXPECT_EQ(measurements.vsi_drift, -1);

    measurements.vsi_drift = 0;
    settle_low_at(2000);
    vsi_update();
    EXPECT_EQ(measurements.vsi_fpm, 0);
    EXPECT_EQ(measurements.vsi_drift, 0);
}

TEST_F(VsiTest, WholeInputRangeStaysWithinTheCalibratedLimits)
{
    // Every count, every strength, the extreme percentages and drifts, zero counts at both ends.
    for (const uint32_t zero : {0u, 2000u, 4096u}) {
        for (const uint8_t filter : {0, 1, 2}) {
            for (const int32_t drift : {-100, 0, 100}) {
                firmware_test_reset();
                settings.vsi_zero_count = zero;
                settings.vsi_filter = filter;
                settings.vsi_cal_percent = 150;
                settings.vsi_unit_ms = 1;
                measurements.vsi_factor = 2941;
                for (int32_t count = 0; count <= ADC_FULL_SCALE; count += 7) {
                    measurements.vsi_drift = drift;
                    measurements.adc_input_vsi = count;
                    update_moving();
                    ASSERT_LE(measurements.vsi_fpm, 14998);
                    ASSERT_GE(measurements.vsi_fpm, -14998);
                    ASSERT_LE(measurements.vsi_shown, 7618);
                    ASSERT_GE(measurements.vsi_shown, -7618);
                }
            }
        }
    }
}

}  // namespace
