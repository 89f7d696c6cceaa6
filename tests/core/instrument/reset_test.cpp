// firmware_reset_all must make a run indistinguishable from one at program start, whatever an
// earlier run left behind.
#include <string>
#include <vector>

#include "core/instrument/panel_input.h"
#include "core/pictures/frame_image.h"
#include "device/hooks.h"
#include "device/settings.h"
#include "measure/measurements.h"
#include "recording_panel.h"
#include "serial/sentences.h"
#include "ui/flight_pages.h"
#include "ui/keys.h"
#include "ui/panel_state.h"
#include "ui/screens.h"

namespace {

struct Recording {
    std::vector<std::string> serial;
    std::vector<std::string> frames;
    std::string lamps;
};

// Walks every flight page with some knob and timer traffic, recording all the panel sees.
Recording record_scenario()
{
    RecordingPanel panel;
    instrument_attach_panel(&panel);
    Recording rec;
    const auto step = [&] {
        EXPECT_TRUE(instrument_advance());
        rec.frames.push_back(frame_to_text(panel.presented));
        rec.lamps += panel.lamp == LampColour::Red ? 'R' : 'm';
    };
    panel_slider(Slider::Vsi, 1300);
    panel_slider(Slider::Oat, 1700);
    instrument_on();
    panel_slider(Slider::Pressure, 1900);
    for (int i = 0; i < SPLASH_FRAME_COUNT; ++i) {
        step();
    }
    for (int page = 0; page < FLIGHT_PAGE_COUNT; ++page) {
        panel_key(KEY_KNOB_CW);
        step();
        for (int i = 0; i < 12; ++i) {
            blink_timer_tick();
            step();
        }
        panel_key(KEY_F2);
        step();
    }
    rec.serial = panel.serial_lines;
    instrument_attach_panel(nullptr);
    return rec;
}

void leave_state_behind()
{
    settings.vsi_zero_count = 1234;
    settings.alt_cal_offset = 40;
    settings.serial_protocol = 4;
    measurements.vsi_smooth = 99999;
    measurements.vsi_drift = 77;
    measurements.altitude_x8 = 123456;
    measurements.pressure_altitude_x8 = -5000;
    measurements.altitude_max = 31000;
    measurements.oat_min = -40;
    measurements.adc_input_vsi = 4000;
    blink_phase = 1;
    blink_ticks = 7;
    key_step = 10;
    calibrate_enabled = 1;
    menu_editing = 1;
    menu_cursor = 4;
    return_screen = screen_vsi_setup;
    current_screen = screen_calibrate;
    flight_page = 5;
    hook_calls.commit_settings = 9;
    serial_line[0] = 'X';
    lcd_frame.bytes[100] = 0x55;
    key_pending = KEY_F1;
    power_off_request = 1;
    // Mid-splash with a knob run queued.
    RecordingPanel panel;
    panel.keyfast = true;
    instrument_attach_panel(&panel);
    instrument_on();
    for (int i = 0; i < SPLASH_FRAME_COUNT + 2; ++i) {
        instrument_advance();
    }
    panel_key(KEY_KNOB_CCW);
    instrument_on();
    for (int i = 0; i < 30; ++i) {
        instrument_advance();
    }
    instrument_attach_panel(nullptr);
}

TEST(FirmwareReset, RunAfterResetMatchesRunFromProgramStart)
{
    firmware_test_reset();
    const Recording fresh = record_scenario();
    ASSERT_FALSE(fresh.serial.empty());

    leave_state_behind();
    firmware_test_reset();
    EXPECT_EQ(power_state, PowerState::Off);
    EXPECT_EQ(knob_queue_steps(), 0);
    const Recording again = record_scenario();

    EXPECT_EQ(again.serial, fresh.serial);
    EXPECT_EQ(again.lamps, fresh.lamps);
    ASSERT_EQ(again.frames.size(), fresh.frames.size());
    for (std::size_t i = 0; i < fresh.frames.size(); ++i) {
        ASSERT_EQ(again.frames[i], fresh.frames[i]) << "event point " << i + 1;
    }
    firmware_test_reset();
}

TEST(FirmwareReset, LeftoverStateWouldShowInTheRecording)
{
    // Guards the test above: without the reset the same scenario records something else.
    firmware_test_reset();
    const Recording fresh = record_scenario();
    leave_state_behind();
    const Recording polluted = record_scenario();
    EXPECT_FALSE(polluted.frames == fresh.frames);
    firmware_test_reset();
}

}  // namespace
