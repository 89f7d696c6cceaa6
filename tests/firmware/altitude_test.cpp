#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

#include "device/settings.h"
#include "measure/altitude.h"
#include "measure/measurements.h"
#include "support/frame_check.h"
#include "tables/vsi_tables.h"

namespace {

// Count 3346 reads 1013216 thousandths of a mB: 0 ft against the standard pressure.
constexpr int32_t SEA_LEVEL_COUNT = 3346;

class AltitudeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        firmware_test_reset();
        settings.qnh = QNH_STANDARD;
    }

    // The QNH (thousandths of a mB) at which count 3346 gives exactly `target_ft`; the raw QNH
    // altitude grows with the QNH, so a bisection finds it.
    static uint32_t qnh_for_raw_altitude(int32_t target_ft)
    {
        const uint32_t sp = static_pressure_from_count(SEA_LEVEL_COUNT);
        uint32_t lo = 500000;
        uint32_t hi = 2000000;
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (raw_altitude_ft(sp, mid) < target_ft) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        return lo;
    }

    // Runs one altitude_update whose smoothed QNH altitude comes out as exactly `ft`.
    static void update_at_altitude_ft(int32_t ft)
    {
        settings.qnh = qnh_for_raw_altitude(ft);
        ASSERT_EQ(raw_altitude_ft(static_pressure_from_count(SEA_LEVEL_COUNT), settings.qnh), ft);
        measurements.adc_input_pressure = SEA_LEVEL_COUNT;
        measurements.altitude_x8 = ft * 8;  // already settled there: the filter holds it exactly
        altitude_update();
        ASSERT_EQ(measurements.altitude_ft, ft);
    }
};

struct PressureCase {
    int32_t count;
    uint32_t pressure;
    int32_t altitude_ft;
};

TEST_F(AltitudeTest, CountsGiveTheirPressureAndPressureAltitude)
{
    const PressureCase cases[] = {
        {3346, 1013216, 0}, {3213, 977137, 1000}, {3000, 919357, 2666},
        {4096, 1216666, -5151}, {0, 105555, 50860},
    };
    for (const PressureCase& c : cases) {
        SCOPED_TRACE(c.count);
        firmware_test_reset();
        settings.qnh = QNH_STANDARD;
        measurements.adc_input_pressure = c.count;
        altitude_update();
        EXPECT_EQ(measurements.adc_pressure, static_cast<uint32_t>(c.count));
        EXPECT_EQ(measurements.static_pressure, c.pressure);
        EXPECT_EQ(raw_altitude_ft(c.pressure, QNH_STANDARD), c.altitude_ft);
        // From the zero state every one of these either jumps or is 0 ft, so it shows unfiltered.
        EXPECT_EQ(measurements.pressure_altitude, c.altitude_ft);
        EXPECT_EQ(measurements.altitude_ft, c.altitude_ft);  // qnh standard: same altitude
    }
}

TEST_F(AltitudeTest, PressureIsRoundedToSinglePrecisionBeforeScaling)
{
    // 20.2398003 kPa rounds to the float 20.2397995: 202397, where the double would give 202398.
    EXPECT_EQ(static_pressure_from_count(357), 202397u);
}

TEST_F(AltitudeTest, QnhAltitudeUsesTheQnhAndLeavesThePressureAltitudeAlone)
{
    const struct {
        uint32_t qnh;
        int32_t altitude_ft;
    } cases[] = {{1020250, 191}, {1000250, -356}, {940250, -2082}, {1013250, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qnh);
        firmware_test_reset();
        settings.qnh = c.qnh;
        measurements.adc_input_pressure = SEA_LEVEL_COUNT;
        altitude_update();
        EXPECT_EQ(measurements.altitude_ft, c.altitude_ft);
        EXPECT_EQ(measurements.pressure_altitude, 0);
    }
}

TEST_F(AltitudeTest, CalibrationOffsetShiftsTheCountAndClampsAtZero)
{
    const struct {
        int32_t count;
        int8_t offset;
        uint32_t pressure;
        int32_t pressure_altitude;
        int32_t vsi_factor;
    } cases[] = {
        {100, -125, 105555, 50860, 2941},  // below zero counts as zero
        {0, -1, 105555, 50860, 2941},
        {3221, 125, 1013216, 0, 751},
        {3471, -125, 1013216, 0, 751},
        {3338, -125, 977137, 1000, 751},   // corrected 3213: the factor follows n, not the raw count
        {3337, -125, 976866, 1008, 775},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " " << int{c.offset});
        firmware_test_reset();
        settings.qnh = QNH_STANDARD;
        settings.alt_cal_offset = c.offset;
        measurements.adc_input_pressure = c.count;
        altitude_update();
        EXPECT_EQ(measurements.adc_pressure, static_cast<uint32_t>(c.count));  // the sample is uncorrected
        EXPECT_EQ(measurements.static_pressure, c.pressure);
        EXPECT_EQ(measurements.pressure_altitude, c.pressure_altitude);
        EXPECT_EQ(measurements.vsi_factor, c.vsi_factor);
    }
}

TEST_F(AltitudeTest, VsiFactorFollowsTheBandOfTheCorrectedCount)
{
    const struct {
        int32_t count;
        int32_t factor;
    } cases[] = {
        {4221, 751}, {4096, 751}, {3213, 751}, {3212, 775}, {3084, 775}, {3083, 793},
        {337, 2857}, {336, 2857}, {335, 2941}, {0, 2941}, {-1, 2941},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vsi_factor_for_count(c.count), c.factor) << "count " << c.count;
    }
}

TEST_F(AltitudeTest, EveryBoundStartsItsOwnRow)
{
    const auto& table = vsi_factor_table;
    for (std::size_t row = 0; row < std::size(table.bounds); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(vsi_factor_for_count(table.bounds[row]), table.factors[row]);
        EXPECT_EQ(vsi_factor_for_count(table.bounds[row] - 1), table.factors[row + 1]);
    }
}

TEST_F(AltitudeTest, WholeCountRangeGivesFallingPressureAndRisingAltitude)
{
    // Every slider position with the extreme offsets and QNHs: no jump in the wrong direction
    // (and, under the sanitizers, nothing undefined).
    const int8_t offsets[] = {-125, 0, 125};
    const uint32_t qnhs[] = {QNH_LOWER_LIMIT + 1, QNH_STANDARD, QNH_UPPER_LIMIT - 1};
    for (const int8_t offset : offsets) {
        for (const uint32_t qnh : qnhs) {
            firmware_test_reset();
            settings.alt_cal_offset = offset;
            settings.qnh = qnh;
            uint32_t last_pressure = 0;
            int32_t last_raw = INT32_MAX;
            for (int32_t count = 0; count <= ADC_FULL_SCALE; ++count) {
                measurements.adc_input_pressure = count;
                altitude_update();
                const int32_t raw = raw_altitude_ft(measurements.static_pressure, qnh);
                ASSERT_GE(measurements.static_pressure, last_pressure) << count;
                ASSERT_LE(raw, last_raw) << count;
                ASSERT_GE(measurements.vsi_factor, 751);
                ASSERT_LE(measurements.vsi_factor, 2941);
                last_pressure = measurements.static_pressure;
                last_raw = raw;
            }
        }
    }
}

TEST_F(AltitudeTest, FilterJumpsBeyond25FeetAndSmoothsWithin)
{
    const struct {
        int32_t state;
        int32_t raw;
        int32_t new_state;
        int32_t output;
    } cases[] = {
        {8000, 1025, 8025, 1003},
        {8000, 1026, 8208, 1026},
        {8000, 975, 7975, 996},
        {8000, 974, 7792, 974},
        {-8000, -990, -7990, -999},  // rounds toward minus infinity
        {0, 25, 25, 3},              // the first update smooths from zero within 25 ft
        {0, -25, -25, -4},
        {0, 26, 208, 26},
        {0, -26, -208, -26},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.state << " -> " << c.raw);
        int32_t state = c.state;
        EXPECT_EQ(altitude_filter_step(c.raw, &state), c.output);
        EXPECT_EQ(state, c.new_state);
    }
}

TEST_F(AltitudeTest, FilterSettlesOneFootLowFromBelowAndExactlyFromAbove)
{
    int32_t state = 8000;  // showing 1000
    int32_t output = 0;
    for (int i = 1; i <= 21; ++i) {
        output = altitude_filter_step(1010, &state);
    }
    EXPECT_EQ(state, 8072);
    for (int i = 22; i <= 60; ++i) {
        output = altitude_filter_step(1010, &state);
        ASSERT_EQ(state, 8073) << "update " << i;
    }
    EXPECT_EQ(output, 1009);

    state = 8160;  // showing 1020
    for (int i = 0; i < 60; ++i) {
        output = altitude_filter_step(1010, &state);
    }
    EXPECT_EQ(state, 8080);
    EXPECT_EQ(output, 1010);
}

TEST_F(AltitudeTest, BothAltitudesKeepTheirOwnFilterState)
{
    measurements.adc_input_pressure = SEA_LEVEL_COUNT;
    measurements.pressure_altitude_x8 = 80;  // showing 10 ft
    settings.qnh = 1020250;                  // 191 ft: jumps
    altitude_update();
    EXPECT_EQ(measurements.pressure_altitude_x8, 70);
    EXPECT_EQ(measurements.pressure_altitude, 8);
    EXPECT_EQ(measurements.altitude_x8, 191 * 8);
    EXPECT_EQ(measurements.altitude_ft, 191);
}

TEST_F(AltitudeTest, MetresTruncateTowardZero)
{
    const struct {
        int32_t ft;
        int32_t m;
    } cases[] = {{1000, 304}, {-1000, -304}, {3281, 1000}, {4, 1}, {-4, -1}, {3, 0}, {-3, 0}};
    settings.alt_unit_m = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ft);
        update_at_altitude_ft(c.ft);
        EXPECT_EQ(measurements.altitude_shown, c.m);
    }
    settings.alt_unit_m = 0;
    update_at_altitude_ft(1000);
    EXPECT_EQ(measurements.altitude_shown, 1000);
}

TEST_F(AltitudeTest, MaximumOnlyRisesAndComparesSigned)
{
    update_at_altitude_ft(-500);
    EXPECT_EQ(measurements.altitude_max, 0);
    update_at_altitude_ft(1000);
    EXPECT_EQ(measurements.altitude_max, 1000);
    update_at_altitude_ft(500);
    EXPECT_EQ(measurements.altitude_max, 1000);

    measurements.altitude_max = -2000;  // e.g. after a reset low down
    update_at_altitude_ft(-1500);
    EXPECT_EQ(measurements.altitude_max, -1500);
}

TEST_F(AltitudeTest, DeviationAlarmBandIncludesItsLimits)
{
    const struct {
        int32_t reference;
        uint32_t band;
        int32_t ft;
        uint8_t active;
    } cases[] = {
        {0, 500, -500, 0}, {0, 500, 500, 0}, {0, 500, 0, 0},
        {0, 500, 501, 1},  {0, 500, -501, 1},  // a lower limit below zero is an ordinary one
        {2000, 500, 1500, 0}, {2000, 500, 2500, 0},
        {2000, 500, 1499, 1}, {2000, 500, 2501, 1},
    };
    settings.dev_alarm_on = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.reference << " +- " << c.band << " at " << c.ft);
        settings.dev_reference = c.reference;
        settings.dev_band = c.band;
        update_at_altitude_ft(c.ft);
        EXPECT_EQ(measurements.dev_alarm_active, c.active);
    }
}

TEST_F(AltitudeTest, DeviationAlarmComparesInTheDisplayUnit)
{
    settings.dev_alarm_on = 1;
    settings.alt_unit_m = 1;
    settings.dev_reference = 600;  // m
    settings.dev_band = 100;
    update_at_altitude_ft(2297);  // 700 m: on the upper limit
    EXPECT_EQ(measurements.dev_alarm_active, 0);
    update_at_altitude_ft(2301);  // 701 m
    EXPECT_EQ(measurements.dev_alarm_active, 1);
}

TEST_F(AltitudeTest, AcknowledgementLastsUntilBackInBandOrSwitchedOff)
{
    settings.dev_alarm_on = 1;
    settings.dev_reference = 2000;
    settings.dev_band = 500;

    update_at_altitude_ft(3000);
    ASSERT_EQ(measurements.dev_alarm_active, 1);
    measurements.dev_alarm_ack = 1;  // the pilot acknowledges on the flight screen
    update_at_altitude_ft(3100);
    EXPECT_EQ(measurements.dev_alarm_active, 1);
    EXPECT_EQ(measurements.dev_alarm_ack, 1);

    update_at_altitude_ft(2500);
    EXPECT_EQ(measurements.dev_alarm_active, 0);
    EXPECT_EQ(measurements.dev_alarm_ack, 0);

    update_at_altitude_ft(3000);
    measurements.dev_alarm_ack = 1;
    settings.dev_alarm_on = 0;
    update_at_altitude_ft(3000);
    EXPECT_EQ(measurements.dev_alarm_active, 0);
    EXPECT_EQ(measurements.dev_alarm_ack, 0);
}

TEST_F(AltitudeTest, AdcReadsTheThreeWiredChannels)
{
    measurements.adc_input_pressure = 11;
    measurements.adc_input_vsi = 22;
    measurements.adc_input_oat = 33;
    EXPECT_EQ(adc_read(0), 11);
    EXPECT_EQ(adc_read(1), 22);
    EXPECT_EQ(adc_read(5), 33);
    for (const uint8_t channel : {2, 3, 4, 6, 255}) {
        EXPECT_EQ(adc_read(channel), 0) << int{channel};
    }
}

}  // namespace
