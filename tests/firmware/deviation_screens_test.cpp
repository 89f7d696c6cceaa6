#include <gtest/gtest.h>

#include <cstdint>

#include "device/hooks.h"
#include "device/settings.h"
#include "display/lcd.h"
#include "measure/measurements.h"
#include "support/frame_check.h"
#include "ui/flight_pages.h"
#include "ui/keys.h"
#include "ui/screens.h"

namespace {

class DeviationScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        firmware_test_power_on_settings();
    }

    // One pass of `screen` on a cleared frame with `key` pending; the handler runs only while it
    // is still the current screen, as the firmware cycle would call it.
    static void run(ScreenHandler screen, KeyCode key)
    {
        current_screen = screen;
        key_pending = key;
        lcd_clear();
        screen();
    }
};

TEST_F(DeviationScreensTest, KnobStepsTheValuesByAHundredAndWraps)
{
    struct Case {
        ScreenHandler screen;
        KeyCode key;
        int64_t before;
        int64_t after;
    };
    const Case cases[] = {
        {screen_dev_reference, KEY_KNOB_CW, 2000, 2100},
        {screen_dev_reference, KEY_KNOB_CW, 39900, 40000},
        {screen_dev_reference, KEY_KNOB_CW, 40000, 0},
        {screen_dev_reference, KEY_KNOB_CCW, 0, 40000},
        {screen_dev_reference, KEY_KNOB_CCW, 100, 0},
        {screen_rel_reference, KEY_KNOB_CW, 40000, 0},
        {screen_rel_reference, KEY_KNOB_CCW, 0, 40000},
        {screen_rel_reference, KEY_KNOB_CCW, 100, 0},
        {screen_rel_reference, KEY_KNOB_CW, 0, 100},
        {screen_dev_band, KEY_KNOB_CW, 500, 600},
        {screen_dev_band, KEY_KNOB_CW, 9900, 10000},
        {screen_dev_band, KEY_KNOB_CW, 10000, 100},
        {screen_dev_band, KEY_KNOB_CCW, 100, 10000},
        {screen_dev_band, KEY_KNOB_CCW, 200, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << screen_name(c.screen) << " key " << int(c.key) << " from " << c.before);
        SetUp();
        if (c.screen == screen_dev_reference) {
            settings.dev_reference = static_cast<int32_t>(c.before);
        } else if (c.screen == screen_rel_reference) {
            settings.rel_reference = static_cast<int32_t>(c.before);
        } else {
            settings.dev_band = static_cast<uint32_t>(c.before);
        }
        const Settings before = settings;
        run(c.screen, c.key);
        const int64_t after = c.screen == screen_dev_reference   ? settings.dev_reference
                              : c.screen == screen_rel_reference ? settings.rel_reference
                                                                 : static_cast<int64_t>(settings.dev_band);
        EXPECT_EQ(after, c.after);
        // Only the screen's own value moves, the screen stays and no hook runs.
        EXPECT_EQ(current_screen, c.screen);
        EXPECT_EQ(key_pending, KEY_NONE);
        EXPECT_EQ(hook_calls.commit_settings, 0u);
        EXPECT_EQ(settings.qnh, before.qnh);
        if (c.screen != screen_dev_reference) {
            EXPECT_EQ(settings.dev_reference, before.dev_reference);
        }
        if (c.screen != screen_rel_reference) {
            EXPECT_EQ(settings.rel_reference, before.rel_reference);
        }
        if (c.screen != screen_dev_band) {
            EXPECT_EQ(settings.dev_band, before.dev_band);
        }
    }
}

TEST_F(DeviationScreensTest, SoftKeysGoOnOrBackAndUnusedKeysAreConsumed)
{
    struct Case {
        ScreenHandler screen;
        KeyCode key;
        ScreenHandler next;
        uint8_t alarm_on;  // dev_alarm_on afterwards, starting from 0 (1 for the OFF case)
    };
    const Case cases[] = {
        {screen_dev_reference, KEY_F1, screen_dev_band, 0},
        {screen_dev_reference, KEY_F2, screen_flight, 0},
        {screen_dev_reference, KEY_SELECT, screen_dev_reference, 0},
        {screen_dev_band, KEY_F1, screen_dev_alarm, 0},
        {screen_dev_band, KEY_F2, screen_flight, 0},
        {screen_dev_band, KEY_SELECT, screen_dev_band, 0},
        {screen_dev_alarm, KEY_F1, screen_flight, 1},
        {screen_dev_alarm, KEY_F2, screen_flight, 0},
        {screen_dev_alarm, KEY_SELECT, screen_dev_alarm, 1},
        {screen_dev_alarm, KEY_KNOB_CW, screen_dev_alarm, 1},
        {screen_dev_alarm, KEY_KNOB_CCW, screen_dev_alarm, 1},
        {screen_rel_reference, KEY_F1, screen_flight, 0},
        {screen_rel_reference, KEY_F2, screen_rel_reference, 0},
        {screen_rel_reference, KEY_SELECT, screen_rel_reference, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << screen_name(c.screen) << " key " << int(c.key));
        SetUp();
        // Start the alarm screen's no-op keys and its OFF from "on", so a wrong toggle shows.
        const bool alarm_starts_on = c.screen == screen_dev_alarm && c.key != KEY_F1;
        settings.dev_alarm_on = alarm_starts_on ? 1 : 0;
        const Settings before = settings;
        run(c.screen, c.key);
        EXPECT_EQ(current_screen, c.next);
        EXPECT_EQ(key_pending, KEY_NONE);
        EXPECT_EQ(settings.dev_alarm_on, c.alarm_on);
        EXPECT_EQ(settings.dev_reference, before.dev_reference);
        EXPECT_EQ(settings.dev_band, before.dev_band);
        EXPECT_EQ(settings.rel_reference, before.rel_reference);
        EXPECT_EQ(hook_calls.commit_settings, 0u);
    }
}

// The F1 chain from the deviation page: reference, band, switch, then back to page 2 with the
// alarm on; the flight screen comes back on the page it left.
TEST_F(DeviationScreensTest, F1WalksTheChainFromTheDeviationPageAndBack)
{
    flight_page = 2;
    current_screen = screen_flight;
    const ScreenHandler chain[] = {screen_dev_reference, screen_dev_band, screen_dev_alarm, screen_flight};
    for (ScreenHandler expected : chain) {
        key_pending = KEY_F1;
        lcd_clear();
        current_screen();
        EXPECT_EQ(current_screen, expected) << screen_name(current_screen);
    }
    EXPECT_EQ(settings.dev_alarm_on, 1);
    EXPECT_EQ(flight_page, 2);
}

TEST_F(DeviationScreensTest, F1OnTheRelativePageOpensItsReferenceAndReturns)
{
    flight_page = 3;
    run(screen_flight, KEY_F1);
    ASSERT_EQ(current_screen, screen_rel_reference);
    run(screen_rel_reference, KEY_KNOB_CW);
    run(screen_rel_reference, KEY_F1);
    EXPECT_EQ(current_screen, screen_flight);
    EXPECT_EQ(settings.rel_reference, 100);
    EXPECT_EQ(flight_page, 3);
}

TEST_F(DeviationScreensTest, ScreensMatchTheirReferenceFrames)
{
    struct State {
        const char* name;
        ScreenHandler screen;
        uint8_t metres;
    };
    const State states[] = {
        {"dev_reference_feet", screen_dev_reference, 0}, {"dev_reference_metres", screen_dev_reference, 1},
        {"dev_band_feet", screen_dev_band, 0},           {"dev_band_metres", screen_dev_band, 1},
        {"dev_alarm_switch", screen_dev_alarm, 0},       {"dev_rel_reference_feet", screen_rel_reference, 0},
    };
    for (const State& s : states) {
        SCOPED_TRACE(s.name);
        SetUp();
        settings.alt_unit_m = s.metres;
        settings.rel_reference = 1200;
        run(s.screen, KEY_NONE);
        EXPECT_TRUE(frame_matches_reference(s.name));
    }
}

}  // namespace
