#include "core/instrument/instrument.h"

#include <cstring>

#include "core/instrument/panel.h"
#include "core/instrument/panel_input.h"
#include "core/sensors/input_source.h"
#include "device/hooks.h"
#include "device/settings.h"
#include "display/fonts.h"
#include "display/lcd.h"
#include "display/lcd_text.h"
#include "measure/altitude.h"
#include "measure/measurements.h"
#include "measure/oat.h"
#include "measure/vsi.h"
#include "serial/sentences.h"
#include "ui/flight_pages.h"
#include "ui/keys.h"
#include "ui/panel_state.h"
#include "ui/screens.h"

// The power and splash state. Every global that firmware_reset_all puts back to zero:
//   display/lcd        lcd_frame
//   ui/keys            key_pending
//   ui/screens         current_screen, return_screen, menu_cursor, menu_editing
//   device/settings    settings
//   ui/flight_pages    flight_page
//   ui/panel_state     calibrate_enabled, key_step, blink_phase, blink_ticks
//   device/hooks       hook_calls
//   measure            measurements
//   serial/sentences   serial_line
//   core/instrument    power_state, power_off_request, splash_frames, splash_title_x,
//                      splash_model_x, the attached panel
//   core/panel_input   the knob queue
//   core/input_source  the active input source
// A new global goes into this list, into firmware_reset_all and into the instrument's snapshot
// (core/instrument/instrument_snapshot.cpp); the attached panel and the source stay the host's.
PowerState power_state;
uint8_t power_off_request;
uint8_t splash_frames;
int8_t splash_title_x;
int8_t splash_model_x;

// At most 19 characters: the 5 x 7 font takes 6 columns a character and the LCD has 114.
const char* const SPLASH_WEB_ADDRESS = "QUENDARFIELD.AERO";

namespace {

constexpr int8_t SPLASH_TITLE_START = 114;
constexpr int8_t SPLASH_TITLE_END = 10;
constexpr int8_t SPLASH_MODEL_START = -20;
constexpr int8_t SPLASH_MODEL_STOP = 57;
// The model name starts moving once the maker's name has come this far in.
constexpr int8_t SPLASH_MODEL_WAITS_FOR_TITLE = 88;
constexpr uint8_t KEY_STEP_FAST = 10;

// Stands in while no panel is attached (tests that run screens without a host).
class NullPanel final : public Panel {
public:
    void append_serial_line(const char*) override {}
    bool calibrate_checked() const override { return false; }
    bool keyfast_checked() const override { return false; }
    void set_lamp(LampColour) override {}
    void set_lcd_visible(bool) override {}
    void present_lcd(const LcdFrame&) override {}
};

NullPanel null_panel;
Panel* attached_panel;

Panel& panel()
{
    return attached_panel != nullptr ? *attached_panel : null_panel;
}

void measurements_update()
{
    altitude_update();
    vsi_update();
    oat_update();
}

// Steps 10 and 11 of a splash frame: what follows its event point.
void splash_frame_finish()
{
    measurements_update();
    --splash_frames;
}

// Steps 6 to 9 of the power-on sequence. An OFF clicked during the splash is dropped here.
void splash_end()
{
    hw_alarm_lamp_off();
    power_off_request = 0;
    current_screen = screen_flight;
    menu_cursor = 0;
    power_state = PowerState::Running;
}

void alarm_lamp_update()
{
    const Measurements& m = measurements;
    if (m.dev_alarm_active != 0 && m.dev_alarm_ack == 0 && blink_phase == 1) {
        hw_alarm_lamp_on();
        panel().set_lamp(LampColour::Red);
    } else {
        hw_alarm_lamp_off();
        panel().set_lamp(LampColour::Maroon);
    }
}

}  // namespace

void instrument_attach_panel(Panel* p)
{
    attached_panel = p;
}

void instrument_on()
{
    power_on_sequence_start();
    // An active source replaces the pressure input that power-on has just cleared.
    input_source_feed();
}

void instrument_off()
{
    power_off_request = 1;
}

bool instrument_advance()
{
    switch (power_state) {
    case PowerState::Off:
        return false;
    case PowerState::Splash:
        splash_frame_finish();
        if (splash_frames != 0) {
            splash_frame_draw();
        } else {
            splash_end();
            // The request was just cleared, so the first cycle always runs.
            firmware_cycle();
        }
        break;
    case PowerState::Running:
        if (power_off_request != 0) {
            power_state = PowerState::Off;
            return false;
        }
        firmware_cycle();
        break;
    }
    knob_queue_feed();
    input_source_feed();
    return true;
}

void power_on_sequence_start()
{
    max_min_reset();
    settings_factory_defaults();
    settings_reset_calibration();

    Measurements& m = measurements;
    m.dev_alarm_active = 0;
    m.dev_alarm_ack = 0;
    flight_page = 0;
    m.adc_input_pressure = 0;
    settings.dev_alarm_on = 0;
    m.oat_page_min = 0;
    m.oat_page_max = 0;
    key_pending = KEY_NONE;
    knob_queue_clear();

    splash_frames = SPLASH_FRAME_COUNT;
    splash_title_x = SPLASH_TITLE_START;
    splash_model_x = SPLASH_MODEL_START;
    power_state = PowerState::Splash;
    splash_frame_draw();
}

void splash_frame_draw()
{
    lcd_clear();
    font8_text(static_cast<uint8_t>(splash_title_x), 5, SPLASH_MAKER, 1, 1, 0);
    if (splash_title_x > SPLASH_TITLE_END) {
        splash_title_x = static_cast<int8_t>(splash_title_x - 2);
    }
    font8_text_centred(static_cast<uint8_t>(splash_model_x), 28, SPLASH_MODEL, 1, 1, 0);
    font5_text(85, 40, SPLASH_VERSION, TEXT_NOT_INVERTED);
    if (splash_title_x < SPLASH_MODEL_WAITS_FOR_TITLE && splash_model_x < SPLASH_MODEL_STOP) {
        splash_model_x = static_cast<int8_t>(splash_model_x + 2);
    }
    font5_text_centred(57, 56, SPLASH_WEB_ADDRESS, TEXT_NOT_INVERTED);
    lcd_present();
}

void firmware_cycle()
{
    measurements_update();

    serial_build_sentence();
    panel().append_serial_line(serial_line);

    calibrate_enabled = panel().calibrate_checked() ? 1 : 0;
    if (settings.backlight_on == 1) {
        hw_backlight_on();
    } else {
        hw_backlight_off();
    }
    alarm_lamp_update();
    key_step = panel().keyfast_checked() ? KEY_STEP_FAST : 1;

    panel().set_lcd_visible(false);
    lcd_clear();
    if (current_screen != nullptr) {
        current_screen();
    }
    lcd_present();
    panel().set_lcd_visible(true);
}

void lcd_present()
{
    panel().present_lcd(lcd_frame);
}

void firmware_reset_all()
{
    lcd_frame = LcdFrame{};
    lcd_text_clear();
    key_pending = KEY_NONE;
    current_screen = nullptr;
    return_screen = nullptr;
    menu_cursor = 0;
    menu_editing = 0;
    settings = Settings{};
    flight_page = 0;
    calibrate_enabled = 0;
    key_step = 0;
    blink_phase = 0;
    blink_ticks = 0;
    hook_calls = HookCalls{};
    measurements = Measurements{};
    std::memset(serial_line, 0, sizeof serial_line);

    power_state = PowerState::Off;
    power_off_request = 0;
    splash_frames = 0;
    splash_title_x = 0;
    splash_model_x = 0;
    attached_panel = nullptr;
    knob_queue_clear();
    input_source_set(nullptr);
}
