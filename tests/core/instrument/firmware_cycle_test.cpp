// One pass of the firmware loop: what it hands the panel and what it copies from it.
#include <cstring>
#include <string>

#include "core/instrument/panel_input.h"
#include "device/hooks.h"
#include "device/settings.h"
#include "measure/measurements.h"
#include "recording_panel.h"
#include "serial/sentences.h"
#include "ui/keys.h"
#include "ui/panel_state.h"
#include "ui/screens.h"

namespace {

using FirmwareCycleTest = InstrumentTest;

TEST_F(FirmwareCycleTest, ExactlyOneSentencePerCycleAndNoneDuringTheSplash)
{
    instrument_on();
    ASSERT_TRUE(advance(SPLASH_FRAME_COUNT - 1));
    EXPECT_TRUE(panel.serial_lines.empty());

    for (std::size_t cycles = 1; cycles <= 25; ++cycles) {
        ASSERT_TRUE(advance(1));
        ASSERT_EQ(panel.serial_lines.size(), cycles);
        EXPECT_EQ(panel.serial_lines.back(), std::string(serial_line));
        EXPECT_FALSE(panel.serial_lines.back().empty());
    }
}

TEST_F(FirmwareCycleTest, CyclePresentsWithTheLcdHiddenAndShowsItAfterwards)
{
    instrument_on();
    ASSERT_TRUE(advance(SPLASH_FRAME_COUNT - 1));
    // The splash never hides the picture.
    EXPECT_EQ(panel.presents_while_visible, SPLASH_FRAME_COUNT);

    ASSERT_TRUE(advance(10));
    EXPECT_EQ(panel.presents, SPLASH_FRAME_COUNT + 10);
    EXPECT_EQ(panel.presents_while_visible, SPLASH_FRAME_COUNT);
    EXPECT_TRUE(panel.lcd_visible);
    EXPECT_EQ(std::memcmp(panel.presented.bytes, lcd_frame.bytes, LCD_FRAME_BYTES), 0);
}

TEST_F(FirmwareCycleTest, CheckBoxesAreCopiedEveryCycle)
{
    power_on_to_first_cycle();
    EXPECT_EQ(calibrate_enabled, 0);
    EXPECT_EQ(key_step, 1);

    panel.calibrate = true;
    panel.keyfast = true;
    EXPECT_EQ(calibrate_enabled, 0);  // not before the next cycle
    ASSERT_TRUE(advance(1));
    EXPECT_EQ(calibrate_enabled, 1);
    EXPECT_EQ(key_step, 10);

    panel.calibrate = false;
    panel.keyfast = false;
    ASSERT_TRUE(advance(1));
    EXPECT_EQ(calibrate_enabled, 0);
    EXPECT_EQ(key_step, 1);
}

TEST_F(FirmwareCycleTest, BacklightHookFollowsTheSettingEveryCycle)
{
    power_on_to_first_cycle();
    const HookCalls before = hook_calls;
    ASSERT_TRUE(advance(3));
    EXPECT_EQ(hook_calls.backlight_on - before.backlight_on, 3u);
    EXPECT_EQ(hook_calls.backlight_off, before.backlight_off);

    settings.backlight_on = 0;
    ASSERT_TRUE(advance(2));
    EXPECT_EQ(hook_calls.backlight_on - before.backlight_on, 3u);
    EXPECT_EQ(hook_calls.backlight_off - before.backlight_off, 2u);
}

TEST_F(FirmwareCycleTest, LampIsRedBeforeTheFirstOnAndThroughTheFirstSplash)
{
    EXPECT_EQ(panel.lamp, LampColour::Red);
    instrument_on();
    ASSERT_TRUE(advance(SPLASH_FRAME_COUNT - 1));
    EXPECT_EQ(panel.lamp_sets, 0);  // the splash only calls the lamp hook
    ASSERT_TRUE(advance(1));
    EXPECT_EQ(panel.lamp, LampColour::Maroon);
}

struct LampCase {
    const char* name;
    bool alarm_on;
    bool acknowledged;
    uint8_t blink;
    LampColour expected;
};

void PrintTo(const LampCase& c, std::ostream* os)
{
    *os << c.name;
}

class LampTest : public InstrumentTest, public ::testing::WithParamInterface<LampCase> {};

// Puts the deviation reference far from the shown altitude so a switched-on alarm goes off.
TEST_P(LampTest, LampFollowsAlarmAcknowledgementAndBlinkPhase)
{
    const LampCase& c = GetParam();
    power_on_to_first_cycle();
    const int32_t shown = measurements.altitude_shown;
    settings.dev_reference = shown > 20000 ? shown - 10000 : shown + 10000;
    settings.dev_alarm_on = c.alarm_on ? 1 : 0;
    ASSERT_TRUE(advance(1));
    ASSERT_EQ(measurements.dev_alarm_active, c.alarm_on ? 1 : 0);

    measurements.dev_alarm_ack = c.acknowledged ? 1 : 0;
    blink_phase = c.blink;
    const HookCalls before = hook_calls;
    ASSERT_TRUE(advance(1));
    EXPECT_EQ(panel.lamp, c.expected);
    const bool red = c.expected == LampColour::Red;
    EXPECT_EQ(hook_calls.alarm_lamp_on - before.alarm_lamp_on, red ? 1u : 0u);
    EXPECT_EQ(hook_calls.alarm_lamp_off - before.alarm_lamp_off, red ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LampTest,
    ::testing::Values(LampCase{"AlarmBlinkOn", true, false, 1, LampColour::Red},
                      LampCase{"AlarmBlinkOff", true, false, 0, LampColour::Maroon},
                      LampCase{"AcknowledgedBlinkOn", true, true, 1, LampColour::Maroon},
                      LampCase{"AcknowledgedBlinkOff", true, true, 0, LampColour::Maroon},
                      LampCase{"NoAlarmBlinkOn", false, false, 1, LampColour::Maroon},
                      LampCase{"NoAlarmBlinkOff", false, false, 0, LampColour::Maroon}),
    [](const ::testing::TestParamInfo<LampCase>& info) { return std::string(info.param.name); });

TEST_F(FirmwareCycleTest, UnacknowledgedAlarmFlashesTheLampWithTheBlinkTimer)
{
    power_on_to_first_cycle();
    settings.dev_reference = measurements.altitude_shown + 10000;
    settings.dev_alarm_on = 1;
    ASSERT_TRUE(advance(1));
    // Timer ticks arrive between cycles, as they do in the window.
    std::string seen;
    for (int tick = 0; tick < 44; ++tick) {
        blink_timer_tick();
        ASSERT_TRUE(advance(1));
        seen += panel.lamp == LampColour::Red ? 'R' : 'm';
    }
    EXPECT_EQ(seen, std::string(10, 'm') + std::string(11, 'R') + std::string(11, 'm') + std::string(11, 'R') + "m");
}

TEST_F(FirmwareCycleTest, CycleWithoutAScreenDrawsNothingAndDoesNotCrash)
{
    lcd_frame.bytes[0] = 0xFF;
    firmware_cycle();
    EXPECT_EQ(lit_pixels(0, 0, LCD_WIDTH - 1, LCD_HEIGHT - 1), 0);
    EXPECT_EQ(panel.serial_lines.size(), 1u);
}

TEST_F(FirmwareCycleTest, CycleRunsWithoutAPanel)
{
    instrument_attach_panel(nullptr);
    instrument_on();
    EXPECT_TRUE(advance(SPLASH_FRAME_COUNT + 3));
    EXPECT_EQ(current_screen, &screen_flight);
}

}  // namespace
