#include <gtest/gtest.h>

#include <cstring>

#include "device/hooks.h"
#include "device/settings.h"
#include "support/frame_check.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { firmware_test_reset(); }
};

TEST_F(SettingsTest, FactoryDefaultsSetEveryFactoryFieldAndLeaveTheRest)
{
    std::memset(&settings, 0xA5, sizeof settings);
    settings_factory_defaults();
    EXPECT_EQ(settings.contrast, 37);
    EXPECT_EQ(settings.backlight_on, 1);
    EXPECT_EQ(settings.temp_unit_f, 0);
    EXPECT_EQ(settings.alt_unit_m, 0);
    EXPECT_EQ(settings.serial_protocol, 0);
    EXPECT_EQ(settings.qnh_unit_inhg, 0);
    EXPECT_EQ(settings.barometer_on, 0);
    EXPECT_EQ(settings.dev_band, 500u);
    EXPECT_EQ(settings.dev_reference, 2000);
    EXPECT_EQ(settings.rel_reference, 0);
    EXPECT_EQ(settings.vsi_display_on, 1);
    EXPECT_EQ(settings.vsi_unit_ms, 0);
    EXPECT_EQ(settings.qnh, 1013250u);
    EXPECT_EQ(settings.serial_resolution, 0);
    EXPECT_EQ(settings.vsi_filter, 0);
    // calibration, the VSI zero and the alarm switch are not factory settings
    EXPECT_EQ(settings.vsi_cal_percent, 0xA5);
    EXPECT_EQ(static_cast<uint8_t>(settings.oat_cal_offset), 0xA5);
    EXPECT_EQ(static_cast<uint8_t>(settings.alt_cal_offset), 0xA5);
    EXPECT_EQ(settings.vsi_zero_count, 0xA5A5A5A5u);
    EXPECT_EQ(settings.dev_alarm_on, 0xA5);
    EXPECT_EQ(hook_calls.apply_contrast, 1u);
    EXPECT_EQ(hook_calls.backlight_on, 1u);
    EXPECT_EQ(hook_calls.commit_settings, 0u);
}

TEST_F(SettingsTest, CalibrationResetTouchesOnlyTheThreeOffsetsAndCommits)
{
    settings.alt_cal_offset = -125;
    settings.oat_cal_offset = 20;
    settings.vsi_cal_percent = 150;
    settings.qnh = 1000250;
    settings.vsi_zero_count = 2048;
    settings_reset_calibration();
    EXPECT_EQ(settings.alt_cal_offset, 0);
    EXPECT_EQ(settings.oat_cal_offset, 0);
    EXPECT_EQ(settings.vsi_cal_percent, 100);
    EXPECT_EQ(settings.qnh, 1000250u);
    EXPECT_EQ(settings.vsi_zero_count, 2048u);
    EXPECT_EQ(hook_calls.commit_settings, 1u);
}

}  // namespace
