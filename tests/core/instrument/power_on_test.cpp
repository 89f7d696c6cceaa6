// Power-on sequence, splash and switching off, driven as the window drives them.
#include <cstring>
#include <string>

#include "core/instrument/panel_input.h"
#include "device/hooks.h"
#include "device/settings.h"
#include "measure/altitude.h"
#include "measure/measurements.h"
#include "measure/oat.h"
#include "measure/vsi.h"
#include "recording_panel.h"
#include "ui/flight_pages.h"
#include "ui/keys.h"
#include "ui/screens.h"

namespace {

using PowerOnTest = InstrumentTest;

TEST_F(PowerOnTest, OnStopsAtTheFirstSplashFrameAndEightyEventPointsLaterAfterTheFirstCycle)
{
    instrument_on();
    EXPECT_EQ(power_state, PowerState::Splash);
    EXPECT_EQ(panel.presents, 1);
    EXPECT_EQ(splash_frames, SPLASH_FRAME_COUNT);

    ASSERT_TRUE(advance(SPLASH_FRAME_COUNT - 1));
    EXPECT_EQ(power_state, PowerState::Splash);
    EXPECT_EQ(splash_frames, 1);
    EXPECT_EQ(panel.presents, SPLASH_FRAME_COUNT);

    ASSERT_TRUE(advance(1));
    EXPECT_EQ(power_state, PowerState::Running);
    EXPECT_EQ(splash_frames, 0);
    EXPECT_EQ(current_screen, &screen_flight);
    EXPECT_EQ(panel.serial_lines.size(), 1u);
}

TEST_F(PowerOnTest, AdvanceDoesNothingWhileOff)
{
    EXPECT_FALSE(instrument_advance());
    EXPECT_EQ(power_state, PowerState::Off);
    EXPECT_EQ(panel.presents, 0);
    EXPECT_TRUE(panel.serial_lines.empty());
    EXPECT_EQ(panel.lamp, LampColour::Red);
}

TEST_F(PowerOnTest, OffDuringTheSplashIsDroppedAndTheNextOffSwitchesOff)
{
    instrument_on();
    ASSERT_TRUE(advance(10));
    instrument_off();
    ASSERT_TRUE(advance(SPLASH_FRAME_COUNT - 10));
    EXPECT_EQ(power_state, PowerState::Running);
    EXPECT_EQ(power_off_request, 0);

    ASSERT_TRUE(advance(5));
    instrument_off();
    EXPECT_FALSE(instrument_advance());
    EXPECT_EQ(power_state, PowerState::Off);
    EXPECT_FALSE(instrument_advance());
}

TEST_F(PowerOnTest, OffLetsTheCurrentCycleFinishAndRunsNoOther)
{
    power_on_to_first_cycle();
    const std::size_t lines = panel.serial_lines.size();
    const int presents = panel.presents;
    instrument_off();
    EXPECT_FALSE(instrument_advance());
    EXPECT_EQ(panel.serial_lines.size(), lines);
    EXPECT_EQ(panel.presents, presents);
}

TEST_F(PowerOnTest, AfterOffTheLastFrameAndLampColourStay)
{
    power_on_to_first_cycle();
    const LcdFrame last = panel.presented;
    const LampColour lamp = panel.lamp;
    instrument_off();
    EXPECT_FALSE(instrument_advance());
    EXPECT_EQ(std::memcmp(last.bytes, lcd_frame.bytes, LCD_FRAME_BYTES), 0);
    EXPECT_EQ(std::memcmp(last.bytes, panel.presented.bytes, LCD_FRAME_BYTES), 0);
    EXPECT_EQ(panel.lamp, lamp);
}

TEST_F(PowerOnTest, KeyClickedBeforeOnIsDiscarded)
{
    panel_key(KEY_F2);
    EXPECT_EQ(key_pending, KEY_F2);
    instrument_on();
    EXPECT_EQ(key_pending, KEY_NONE);
    ASSERT_TRUE(advance(SPLASH_FRAME_COUNT));
    EXPECT_EQ(flight_page, 0);
}

TEST_F(PowerOnTest, FirstKeyDuringTheSplashIsHandledInTheFirstCycleAndASecondIsLost)
{
    instrument_on();
    ASSERT_TRUE(advance(20));
    panel_key(KEY_F2);  // next page
    panel_key(KEY_F2);  // the latch is full: lost
    ASSERT_TRUE(advance(SPLASH_FRAME_COUNT - 21));
    EXPECT_EQ(power_state, PowerState::Splash);
    EXPECT_EQ(key_pending, KEY_F2);
    EXPECT_EQ(flight_page, 0);

    ASSERT_TRUE(advance(1));
    EXPECT_EQ(key_pending, KEY_NONE);
    EXPECT_EQ(flight_page, 1);
}

TEST_F(PowerOnTest, PressureInputIsZeroAfterOnWhileVsiAndOatKeepTheirs)
{
    panel_slider(Slider::Pressure, 3000);
    panel_slider(Slider::Vsi, 2100);
    panel_slider(Slider::Oat, 1500);
    instrument_on();
    EXPECT_EQ(measurements.adc_input_pressure, 0);
    EXPECT_EQ(measurements.adc_input_vsi, 2100);
    EXPECT_EQ(measurements.adc_input_oat, 1500);

    ASSERT_TRUE(advance(SPLASH_FRAME_COUNT));
    EXPECT_EQ(measurements.adc_input_pressure, 0);
    panel_slider(Slider::Pressure, 2500);
    ASSERT_TRUE(advance(1));
    EXPECT_EQ(measurements.adc_input_pressure, 2500);
    EXPECT_EQ(measurements.adc_pressure, 2500u);
}

TEST_F(PowerOnTest, PowerOnRestoresFactorySettingsAndClearsWhatItNames)
{
    settings.qnh = 1020000;
    settings.alt_unit_m = 1;
    settings.alt_cal_offset = 50;
    settings.oat_cal_offset = -7;
    settings.vsi_cal_percent = 120;
    settings.dev_alarm_on = 1;
    settings.vsi_zero_count = 2040;
    flight_page = 4;
    menu_cursor = 3;
    menu_editing = 1;
    return_screen = screen_main_menu;
    measurements.dev_alarm_active = 1;
    measurements.dev_alarm_ack = 1;
    measurements.oat_page_min = -5;
    measurements.oat_page_max = 30;
    power_off_request = 1;

    instrument_on();
    EXPECT_EQ(settings.qnh, QNH_STANDARD);
    EXPECT_EQ(settings.alt_unit_m, 0);
    EXPECT_EQ(settings.alt_cal_offset, 0);
    EXPECT_EQ(settings.oat_cal_offset, 0);
    EXPECT_EQ(settings.vsi_cal_percent, 100);
    EXPECT_EQ(settings.dev_alarm_on, 0);
    EXPECT_EQ(flight_page, 0);
    EXPECT_EQ(measurements.dev_alarm_active, 0);
    EXPECT_EQ(measurements.dev_alarm_ack, 0);
    EXPECT_EQ(measurements.oat_page_min, 0);
    EXPECT_EQ(measurements.oat_page_max, 0);
    // Not reset by power-on.
    EXPECT_EQ(settings.vsi_zero_count, 2040u);
    EXPECT_EQ(menu_editing, 1);
    EXPECT_EQ(return_screen, &screen_main_menu);
    EXPECT_EQ(menu_cursor, 3);  // only the end of the splash sets it

    ASSERT_TRUE(advance(SPLASH_FRAME_COUNT - 1));
    EXPECT_EQ(power_off_request, 1);  // cleared only at the end of the splash
    ASSERT_TRUE(advance(1));
    EXPECT_EQ(power_off_request, 0);
    EXPECT_EQ(menu_cursor, 0);
}

TEST_F(PowerOnTest, RestartWhileRunningReplacesTheRunAndOneOffStopsIt)
{
    power_on_to_first_cycle();
    panel_key(KEY_KNOB_CW);
    ASSERT_TRUE(advance(1));
    ASSERT_EQ(settings.qnh, QNH_STANDARD + 1000);
    panel_key(KEY_F2);
    ASSERT_TRUE(advance(1));
    ASSERT_EQ(flight_page, 1);

    // Clicked again and again, as an impatient user would: each replaces the run before it.
    for (int i = 0; i < 5; ++i) {
        instrument_on();
        ASSERT_TRUE(advance(3));
    }
    instrument_on();
    EXPECT_EQ(power_state, PowerState::Splash);
    EXPECT_EQ(settings.qnh, QNH_STANDARD);
    EXPECT_EQ(flight_page, 0);
    EXPECT_EQ(splash_frames, SPLASH_FRAME_COUNT);

    const std::size_t lines = panel.serial_lines.size();
    ASSERT_TRUE(advance(SPLASH_FRAME_COUNT));
    EXPECT_EQ(power_state, PowerState::Running);
    EXPECT_EQ(panel.serial_lines.size(), lines + 1);

    instrument_off();
    EXPECT_FALSE(instrument_advance());
    EXPECT_EQ(power_state, PowerState::Off);
}

TEST_F(PowerOnTest, OnDuringTheSplashRestartsTheSplash)
{
    instrument_on();
    ASSERT_TRUE(advance(40));
    instrument_on();
    EXPECT_EQ(splash_frames, SPLASH_FRAME_COUNT);
    ASSERT_TRUE(advance(SPLASH_FRAME_COUNT - 1));
    EXPECT_EQ(power_state, PowerState::Splash);
    ASSERT_TRUE(advance(1));
    EXPECT_EQ(power_state, PowerState::Running);
}

// Frame f (from 1) draws the maker's name at 116 - 2f until it reaches 10, and centres the model
// name at -20 until frame 14, then 2 further right each frame until 58.
TEST_F(PowerOnTest, SplashTextsSlideToTheirFinalPositions)
{
    const auto title_x = [](int f) { return f <= 53 ? 116 - 2 * f : 10; };
    const auto model_x = [](int f) { return f <= 14 ? -20 : (f <= 53 ? -20 + 2 * (f - 14) : 58); };

    instrument_on();
    for (int f = 2; f <= SPLASH_FRAME_COUNT; ++f) {
        // At the event point of frame f - 1 the positions are those frame f will draw at.
        ASSERT_EQ(splash_title_x, title_x(f)) << "frame " << f;
        ASSERT_EQ(splash_model_x, model_x(f)) << "frame " << f;
        ASSERT_TRUE(advance(1));
    }
    EXPECT_EQ(splash_title_x, 10);
    EXPECT_EQ(splash_model_x, 58);
}

TEST_F(PowerOnTest, SplashFramesFrom53OnAreTheSameStillPicture)
{
    instrument_on();
    ASSERT_TRUE(advance(52));  // frame 53 presented
    const LcdFrame still = panel.presented;
    for (int f = 54; f <= SPLASH_FRAME_COUNT; ++f) {
        ASSERT_TRUE(advance(1));
        ASSERT_EQ(std::memcmp(still.bytes, panel.presented.bytes, LCD_FRAME_BYTES), 0) << "frame " << f;
    }
    ASSERT_TRUE(advance(1));
    EXPECT_NE(std::memcmp(still.bytes, panel.presented.bytes, LCD_FRAME_BYTES), 0);
}

TEST_F(PowerOnTest, LastSplashFrame)
{
    instrument_on();
    ASSERT_TRUE(advance(SPLASH_FRAME_COUNT - 1));
    EXPECT_TRUE(frame_matches_reference("splash_last"));
}

TEST_F(PowerOnTest, SplashFrameMidSlide)
{
    instrument_on();
    ASSERT_TRUE(advance(29));  // frame 30: maker's name at 56, model name centred at 12
    EXPECT_TRUE(frame_matches_reference("splash_frame_30"));
}

TEST_F(PowerOnTest, WebAddressFitsTheLcdInTheSmallFont)
{
    const std::string address = SPLASH_WEB_ADDRESS;
    EXPECT_LE(address.size(), 19u);
    for (const char c : address) {
        EXPECT_TRUE((c >= 'A' && c <= 'Z') || c == '.') << c;
    }
}

// The filters count cycles: the splash's 80 updates plus the first cycle's one have run when the
// first page is drawn. Replaying the updates by hand after the same power-on must agree.
TEST_F(PowerOnTest, MeasurementsRunOncePerSplashFrameBeforeTheFirstPage)
{
    struct Filters {
        int32_t pressure_altitude_x8, altitude_x8, vsi_drift, vsi_fpm, oat_c;
        uint32_t vsi_smooth;
        bool operator==(const Filters&) const = default;
    };
    const auto filters = [] {
        const Measurements& m = measurements;
        return Filters{m.pressure_altitude_x8, m.altitude_x8, m.vsi_drift, m.vsi_fpm, m.oat_c, m.vsi_smooth};
    };
    const auto start = [] {
        firmware_test_reset();
        panel_slider(Slider::Vsi, 3500);
        panel_slider(Slider::Oat, 1800);
        instrument_on();
        panel_slider(Slider::Pressure, 1200);  // during the splash: the filters chase it
    };
    const auto replay = [&](int updates) {
        start();
        for (int i = 0; i < updates; ++i) {
            altitude_update();
            vsi_update();
            oat_update();
        }
        return filters();
    };

    start();
    instrument_attach_panel(&panel);
    ASSERT_TRUE(advance(SPLASH_FRAME_COUNT));
    const Filters after_first_cycle = filters();

    EXPECT_EQ(after_first_cycle, replay(SPLASH_FRAME_COUNT + 1));
    // The replay must be able to tell one update more or less.
    EXPECT_NE(replay(SPLASH_FRAME_COUNT), replay(SPLASH_FRAME_COUNT + 1));
    EXPECT_NE(replay(SPLASH_FRAME_COUNT + 2), replay(SPLASH_FRAME_COUNT + 1));
}

TEST_F(PowerOnTest, PowerOnRestartsTheMaxMinExtremesFromTheShownValues)
{
    power_on_to_first_cycle();
    measurements.altitude_shown = 4321;
    measurements.altitude_max = 9999;
    instrument_on();
    EXPECT_EQ(measurements.altitude_max, 4321);
}

}  // namespace
