#include <gtest/gtest.h>

#include <cstdint>

#include "device/hooks.h"
#include "device/settings.h"
#include "measure/measurements.h"
#include "measure/oat.h"
#include "support/frame_check.h"

namespace {

class OatTest : public ::testing::Test {
protected:
    void SetUp() override { firmware_test_reset(); }

    static void read(int32_t count)
    {
        measurements.adc_input_oat = count;
        oat_update();
    }
};

TEST_F(OatTest, CountsGiveWholeDegreesInBothUnits)
{
    const struct {
        int32_t count;
        int8_t offset;
        int32_t celsius;
        int32_t fahrenheit;
    } cases[] = {
        {2400, 0, 27, 80}, {2185, 0, 0, 32}, {2000, 0, -23, -9},
        {0, 0, -273, -459}, {4096, 0, 239, 462},
        {2400, 5, 32, 89}, {2400, -20, 7, 44},
        {2191, 0, 0, 32},  // 0.75 C truncated before the unit: F steps by whole degrees C
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " offset " << int{c.offset});
        settings.oat_cal_offset = c.offset;
        settings.temp_unit_f = 0;
        read(c.count);
        EXPECT_EQ(measurements.adc_oat, c.count);
        EXPECT_EQ(measurements.oat_c, c.celsius);
        EXPECT_EQ(measurements.oat_shown, c.celsius);

        settings.temp_unit_f = 1;
        read(c.count);
        EXPECT_EQ(measurements.oat_c, c.celsius);
        EXPECT_EQ(measurements.oat_shown, c.fahrenheit);
    }
}

TEST_F(OatTest, CelsiusToFahrenheitTruncatesTowardZero)
{
    const struct {
        int32_t c;
        int32_t f;
    } cases[] = {{-40, -40}, {-1, 31}, {1, 33}, {37, 98}, {0, 32}, {-18, 0}, {-273, -459}};
    for (const auto& c : cases) {
        EXPECT_EQ(c_to_f(c.c), c.f) << c.c << " C";
    }
}

TEST_F(OatTest, BothPairsOfExtremesWidenIndependently)
{
    read(2400);  // 27 C
    max_min_reset();
    measurements.oat_page_min = 0;  // as power-on leaves the page pair
    measurements.oat_page_max = 0;

    read(2400);
    EXPECT_EQ(measurements.oat_min, 27);
    EXPECT_EQ(measurements.oat_max, 27);
    EXPECT_EQ(measurements.oat_page_min, 0);
    EXPECT_EQ(measurements.oat_page_max, 27);

    read(2000);  // -23 C lowers both minimums
    EXPECT_EQ(measurements.oat_min, -23);
    EXPECT_EQ(measurements.oat_page_min, -23);

    read(2185);  // 0 C: inside both ranges, nothing moves
    read(2400);
    EXPECT_EQ(measurements.oat_min, -23);
    EXPECT_EQ(measurements.oat_max, 27);
    EXPECT_EQ(measurements.oat_page_min, -23);
    EXPECT_EQ(measurements.oat_page_max, 27);

    read(2800);  // 77 C
    EXPECT_EQ(measurements.oat_max, 77);
    EXPECT_EQ(measurements.oat_page_max, 77);
}

TEST_F(OatTest, ExtremesAreNotConvertedWhenTheUnitChanges)
{
    read(2400);
    max_min_reset();
    settings.temp_unit_f = 1;
    read(2400);  // 80 F is above the 27 stored in C
    EXPECT_EQ(measurements.oat_max, 80);
    EXPECT_EQ(measurements.oat_min, 27);
}

TEST_F(OatTest, MaxMinResetTakesThePresentValuesAndCommits)
{
    measurements.altitude_shown = 1234;
    measurements.altitude_max = 9000;
    measurements.oat_shown = -5;
    measurements.oat_min = -40;
    measurements.oat_max = 30;
    measurements.oat_page_min = -50;
    measurements.oat_page_max = 60;
    const uint32_t commits = hook_calls.commit_max_min;

    max_min_reset();

    EXPECT_EQ(measurements.altitude_max, 1234);
    EXPECT_EQ(measurements.oat_min, -5);
    EXPECT_EQ(measurements.oat_max, -5);
    EXPECT_EQ(measurements.oat_page_min, -50);  // the page pair has its own reset
    EXPECT_EQ(measurements.oat_page_max, 60);
    EXPECT_EQ(hook_calls.commit_max_min, commits + 1);
}

}  // namespace
