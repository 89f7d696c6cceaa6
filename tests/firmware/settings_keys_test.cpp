#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/frame_check.h"
#include "ui/hooks.h"
#include "ui/keys.h"
#include "ui/panel_state.h"
#include "ui/screens.h"
#include "ui/settings.h"
#include "ui/units.h"

namespace {

class SettingsKeysTest : public ::testing::Test {
protected:
    void SetUp() override { firmware_test_reset(); }
};

TEST_F(SettingsKeysTest, LatchKeepsOnlyTheFirstKeyUntilConsumed)
{
    key_store(KEY_F1);
    key_store(KEY_SELECT);
    EXPECT_EQ(key_pending, KEY_F1);
    key_pending = KEY_NONE;
    key_store(KEY_KNOB_CCW);
    EXPECT_EQ(key_pending, KEY_KNOB_CCW);
}

TEST_F(SettingsKeysTest, FactoryDefaultsSetEveryFactoryFieldAndLeaveTheRest)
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

TEST_F(SettingsKeysTest, CalibrationResetTouchesOnlyTheThreeOffsetsAndCommits)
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

TEST_F(SettingsKeysTest, UnitSuffixesFollowTheirSettings)
{
    struct Case {
        void (*append)(char*, std::size_t);
        uint8_t* flag;
        const char* off;
        const char* on;
    };
    const Case cases[] = {
        {append_temp_unit, &settings.temp_unit_f, "|C", "|F"},
        {append_alt_unit, &settings.alt_unit_m, "ft", "m"},
        {append_vsi_unit, &settings.vsi_unit_ms, "ft/m", "m/s"},
        {append_qnh_unit, &settings.qnh_unit_inhg, "mB", "\"Hg"},
    };
    for (const Case& c : cases) {
        for (uint8_t flag : {0, 1}) {
            *c.flag = flag;
            char text[16] = "12";
            c.append(text, sizeof text);
            EXPECT_EQ(std::string(text), std::string("12") + (flag == 0 ? c.off : c.on));
        }
    }
}

TEST_F(SettingsKeysTest, UnitSuffixIsCutToTheBuffer)
{
    char text[5] = "123";
    append_vsi_unit(text, sizeof text);
    EXPECT_STREQ(text, "123f");
    char full[4] = "123";
    append_alt_unit(full, sizeof full);
    EXPECT_STREQ(full, "123");
}

TEST_F(SettingsKeysTest, BlinkPhaseTogglesEveryEleventhTick)
{
    int toggles_seen = 0;
    uint8_t last = blink_phase;
    for (int tick = 1; tick <= 44; ++tick) {
        blink_timer_tick();
        if (blink_phase != last) {
            EXPECT_EQ(tick % 11, 0) << "toggled on tick " << tick;
            ++toggles_seen;
            last = blink_phase;
        }
        EXPECT_LE(blink_ticks, 10);
    }
    EXPECT_EQ(toggles_seen, 4);
}

TEST_F(SettingsKeysTest, EveryScreenHasItsName)
{
    for (const ScreenName& entry : screen_names) {
        EXPECT_STREQ(screen_name(entry.handler), entry.name);
        EXPECT_EQ(std::string(entry.name).rfind("screen_", 0), 0u);
    }
    EXPECT_STREQ(screen_name(nullptr), "none");
}

}  // namespace
