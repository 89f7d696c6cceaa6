// "Zero VSI at rest" presses the instrument's own keys: from the flight page its frames are those
// of the same keys pressed by hand at the same pace; from any other screen (a value being edited,
// a service screen, the deviation screens) it finds its way to the zero and back to the flight
// pages, leaving the settings it passes as they were; the firmware captures the sensor's rest;
// while the instrument is off it refuses and presses nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/instrument/panel_input.h"
#include "core/instrument/vsi_zeroing.h"
#include "core/sensors/sensor_model.h"
#include "device/settings.h"
#include "measure/measurements.h"
#include "recording_panel.h"
#include "support/test_names.h"
#include "ui/flight_pages.h"
#include "ui/screens.h"

namespace {

constexpr int32_t REST = SensorModelSettings{}.vsi_rest_count;

class VsiZeroingTest : public InstrumentTest {
protected:
    // One key, handled in the cycle that follows.
    static void press(KeyCode key)
    {
        panel_key(key);
        ASSERT_TRUE(advance(1));
    }

    // Steps the zeroing at every event point until it ends (at most `limit` event points); the
    // frames of every event point after the first.
    static std::vector<LcdFrame> run(VsiZeroing& zeroing, int limit = 400)
    {
        std::vector<LcdFrame> frames;
        for (int i = 0; i < limit && zeroing.step() == VsiZeroing::State::Running; ++i) {
            if (!instrument_advance()) {
                break;
            }
            frames.push_back(lcd_frame);
        }
        return frames;
    }
};

TEST_F(VsiZeroingTest, FromTheFlightPageItsFramesAreThoseOfTheKeysPressedByHand)
{
    // The way the instrument guide gives it, and back: centre button, down to VSI SETUP, centre button,
    // down to ZERO VSI, centre button, F1 ("ZERO"), a key on DONE, up to DONE, centre button, up
    // to EXIT, centre button.
    const std::vector<KeyCode> by_hand = {KEY_SELECT,
                                          KEY_F2,
                                          KEY_F2,
                                          KEY_F2,
                                          KEY_F2,
                                          KEY_SELECT,
                                          KEY_F2,
                                          KEY_SELECT,
                                          KEY_F1,
                                          KEY_SELECT,
                                          KEY_F1,
                                          KEY_SELECT,
                                          KEY_F1,
                                          KEY_F1,
                                          KEY_F1,
                                          KEY_F1,
                                          KEY_SELECT};
    power_on_to_first_cycle();
    panel_slider(Slider::Vsi, REST);
    std::vector<LcdFrame> pressed;
    for (const KeyCode key : by_hand) {
        panel_key(key);
        for (uint32_t i = 0; i < VsiZeroing::KEY_INTERVAL; ++i) {
            ASSERT_TRUE(instrument_advance());
            pressed.push_back(lcd_frame);
        }
    }
    ASSERT_EQ(current_screen, &screen_flight);
    ASSERT_EQ(settings.vsi_zero_count, static_cast<uint32_t>(REST));

    firmware_test_reset();
    instrument_attach_panel(&panel);
    power_on_to_first_cycle();
    panel_slider(Slider::Vsi, 1000);  // held at rest by the zeroing itself
    VsiZeroing zeroing;
    std::string error;
    ASSERT_TRUE(zeroing.start(error)) << error;
    const std::vector<LcdFrame> driven = run(zeroing);
    EXPECT_EQ(zeroing.state(), VsiZeroing::State::Done) << zeroing.message();
    EXPECT_EQ(zeroing.keys_pressed(), by_hand.size());
    // The last key's frame is the menu's; the flight page shows from the next.
    ASSERT_EQ(driven.size(), (by_hand.size() - 1) * VsiZeroing::KEY_INTERVAL + 1);
    for (std::size_t i = 0; i < driven.size(); ++i) {
        ASSERT_EQ(std::memcmp(driven[i].bytes, pressed[i].bytes, sizeof driven[i].bytes), 0)
            << "event point " << i + 1 << " differs";
    }
    EXPECT_EQ(settings.vsi_zero_count, static_cast<uint32_t>(REST));
}

struct StartScreen {
    const char* name;
    bool calibrate;
    std::vector<KeyCode> keys;  // from the flight page, one per cycle
    ScreenHandler expected;     // where they lead
};

class ZeroingFromAnyScreen : public VsiZeroingTest, public ::testing::WithParamInterface<StartScreen> {};

TEST_P(ZeroingFromAnyScreen, FindsItsWayToTheZeroAndBackToTheFlightPages)
{
    const StartScreen& c = GetParam();
    panel.calibrate = c.calibrate;
    power_on_to_first_cycle();
    panel_slider(Slider::Vsi, 3000);  // off rest: the zero must come from the rest count
    for (const KeyCode key : c.keys) {
        press(key);
    }
    ASSERT_EQ(current_screen, c.expected) << screen_name(current_screen);
    const Settings before = settings;

    VsiZeroing zeroing;
    std::string error;
    ASSERT_TRUE(zeroing.start(error)) << error;
    run(zeroing);
    EXPECT_EQ(zeroing.state(), VsiZeroing::State::Done) << zeroing.message();
    EXPECT_EQ(current_screen, &screen_flight) << screen_name(current_screen);
    EXPECT_EQ(settings.vsi_zero_count, static_cast<uint32_t>(REST));
    EXPECT_EQ(measurements.adc_input_vsi, REST);
    EXPECT_LE(zeroing.keys_pressed(), 30u);
    // Passing through leaves what it passed as it was (an edit is only ended).
    EXPECT_EQ(settings.dev_alarm_on, before.dev_alarm_on);
    EXPECT_EQ(settings.dev_reference, before.dev_reference);
    EXPECT_EQ(settings.contrast, before.contrast);
    EXPECT_EQ(settings.serial_protocol, before.serial_protocol);
    EXPECT_EQ(settings.vsi_filter, before.vsi_filter);
}

constexpr KeyCode S = KEY_SELECT;
constexpr KeyCode U = KEY_F1;
constexpr KeyCode D = KEY_F2;
constexpr KeyCode CW = KEY_KNOB_CW;

INSTANTIATE_TEST_SUITE_P(
    Screens,
    ZeroingFromAnyScreen,
    ::testing::Values(
        StartScreen{"main menu", false, {S}, &screen_main_menu},
        StartScreen{"main menu on calibrate", true, {S, D, D, D, D, D, D}, &screen_main_menu},
        StartScreen{"vsi setup editing the filter", false, {S, D, D, D, D, S, D, D, D, D, S}, &screen_vsi_setup},
        StartScreen{
            "altitude setup editing the protocol", false, {S, D, D, D, S, D, D, D, D, S}, &screen_altitude_setup},
        StartScreen{"contrast", false, {S, D, D, S, D, S}, &screen_contrast},
        StartScreen{"max min on reset", false, {S, D, S, D}, &screen_max_min},
        StartScreen{"adc values", true, {S, D, D, D, D, D, S}, &screen_adc_values},
        StartScreen{"calibrate editing", true, {S, D, D, D, D, D, D, S, D, S}, &screen_calibrate},
        StartScreen{"zero vsi confirmation", false, {S, D, D, D, D, S, D, S}, &screen_zero_vsi},
        StartScreen{"message after a zero by hand", false, {S, D, D, D, D, S, D, S, U}, &screen_message},
        StartScreen{"deviation reference", false, {D, D, U}, &screen_dev_reference},
        StartScreen{"deviation band", false, {D, D, U, U}, &screen_dev_band},
        StartScreen{"deviation alarm", false, {D, D, U, U, U}, &screen_dev_alarm},
        StartScreen{"relative reference", false, {D, D, D, U}, &screen_rel_reference},
        StartScreen{"flight page turned by the knob", false, {D, CW}, &screen_flight}),
    [](const ::testing::TestParamInfo<StartScreen>& info) { return camel_name(info.param.name); });

TEST_F(VsiZeroingTest, WhileOffItRefusesAndPressesNothing)
{
    VsiZeroing zeroing;
    std::string error;
    EXPECT_FALSE(zeroing.start(error));
    EXPECT_EQ(error, vsi_zeroing_off_error());
    EXPECT_EQ(zeroing.state(), VsiZeroing::State::Idle);
    EXPECT_EQ(zeroing.step(), VsiZeroing::State::Idle);
    EXPECT_EQ(key_pending, KEY_NONE);
    EXPECT_EQ(measurements.adc_input_vsi, 0);
}

TEST_F(VsiZeroingTest, SwitchedOffHalfWayItFailsAndSaysSo)
{
    power_on_to_first_cycle();
    VsiZeroing zeroing;
    std::string error;
    ASSERT_TRUE(zeroing.start(error));
    ASSERT_EQ(zeroing.step(), VsiZeroing::State::Running);
    instrument_off();
    EXPECT_FALSE(instrument_advance());
    EXPECT_EQ(zeroing.step(), VsiZeroing::State::Failed);
    EXPECT_NE(zeroing.message().find("went off"), std::string::npos) << zeroing.message();
    EXPECT_EQ(settings.vsi_zero_count, 0u);
}

TEST_F(VsiZeroingTest, StartedDuringTheSplashItWaitsForTheFlightPages)
{
    instrument_on();
    VsiZeroing zeroing;
    std::string error;
    ASSERT_TRUE(zeroing.start(error));
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(zeroing.step(), VsiZeroing::State::Running);
        ASSERT_TRUE(instrument_advance());
    }
    EXPECT_EQ(zeroing.keys_pressed(), 0u) << "the splash takes no keys";
    run(zeroing);
    EXPECT_EQ(zeroing.state(), VsiZeroing::State::Done) << zeroing.message();
    EXPECT_EQ(settings.vsi_zero_count, static_cast<uint32_t>(REST));
}

}  // namespace
