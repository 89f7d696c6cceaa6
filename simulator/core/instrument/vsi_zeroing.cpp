#include "core/instrument/vsi_zeroing.h"

#include <utility>

#include "core/instrument/instrument.h"
#include "core/instrument/panel_input.h"
#include "core/sensors/sensor_model.h"
#include "device/settings.h"
#include "measure/measurements.h"
#include "ui/screens.h"

namespace {

// The main menu's item and the VSI setup's row on the way (the firmware's own menus).
constexpr uint8_t VSI_SETUP_ITEM = 4;
constexpr uint8_t ZERO_VSI_ROW = 1;

// Up (F1) or down (F2) towards `row` in a menu, SELECT on it.
KeyCode towards(uint8_t row)
{
    if (menu_cursor > row) {
        return KEY_F1;
    }
    return menu_cursor < row ? KEY_F2 : KEY_SELECT;
}

// Out of a setup or service menu: end an edit, then up to "*** DONE ***" and SELECT.
KeyCode out_of_menu()
{
    return menu_editing != 0 ? KEY_SELECT : towards(0);
}

}  // namespace

std::string vsi_zeroing_off_error()
{
    return "cannot zero the VSI while the instrument is off; expected on first";
}

bool VsiZeroing::start(std::string& error)
{
    if (power_state == PowerState::Off) {
        error = vsi_zeroing_off_error();
        state_ = State::Idle;
        return false;
    }
    state_ = State::Running;
    captured_ = false;
    capture_pressed_ = false;
    since_key_ = KEY_INTERVAL - 1;  // the first key at once
    keys_ = 0;
    message_.clear();
    return true;
}

void VsiZeroing::fail(std::string message)
{
    state_ = State::Failed;
    message_ = std::move(message);
}

VsiZeroing::State VsiZeroing::step()
{
    if (state_ != State::Running) {
        return state_;
    }
    if (power_state == PowerState::Off) {
        fail("the instrument went off before the VSI was zeroed");
        return state_;
    }
    // Level flight, whatever drives the other inputs: the next cycle reads the rest count.
    panel_slider(Slider::Vsi, SensorModelSettings{}.vsi_rest_count);
    if (key_pending != KEY_NONE) {
        return state_;  // a key is still to be handled; its screen decides the next
    }
    if (capture_pressed_) {
        // The latch is empty again: the ZERO VSI screen took the F1 in the cycle just run.
        captured_ = true;
        capture_pressed_ = false;
    }
    if (power_state != PowerState::Running) {
        return state_;  // the splash takes no keys
    }
    if (captured_ && current_screen == screen_flight) {
        state_ = State::Done;
        return state_;
    }
    if (++since_key_ < KEY_INTERVAL) {
        return state_;
    }
    const KeyCode key = next_key();
    if (key == KEY_NONE) {
        fail("the VSI zero cannot be reached from the screen shown");
        return state_;
    }
    if (keys_ == MAX_KEYS) {
        fail("the way to ZERO VSI was lost after " + std::to_string(MAX_KEYS) + " keys");
        return state_;
    }
    capture_pressed_ = current_screen == screen_zero_vsi && key == KEY_F1;
    panel_key(key);
    ++keys_;
    since_key_ = 0;
    return state_;
}

KeyCode VsiZeroing::next_key() const
{
    const ScreenHandler screen = current_screen;
    if (screen == screen_flight) {
        // An active alarm takes the first key as its acknowledgement; SELECT again then opens the menu.
        return captured_ ? KEY_NONE : KEY_SELECT;
    }
    if (screen == screen_main_menu) {
        return towards(captured_ ? 0 : VSI_SETUP_ITEM);
    }
    if (screen == screen_vsi_setup) {
        return menu_editing != 0 ? KEY_SELECT : towards(captured_ ? 0 : ZERO_VSI_ROW);
    }
    if (screen == screen_zero_vsi) {
        return captured_ ? KEY_SELECT : KEY_F1;  // SELECT cancels, F1 captures
    }
    if (screen == screen_message) {
        return KEY_SELECT;  // any key goes back
    }
    if (screen == screen_display_setup || screen == screen_altitude_setup || screen == screen_max_min ||
        screen == screen_adc_values || screen == screen_calibrate) {
        return out_of_menu();
    }
    if (screen == screen_contrast) {
        return KEY_SELECT;
    }
    if (screen == screen_dev_reference || screen == screen_dev_band) {
        return KEY_F2;  // back to the flight pages, the reference and band as they are
    }
    if (screen == screen_dev_alarm) {
        return settings.dev_alarm_on == 1 ? KEY_F1 : KEY_F2;  // the alarm left as it was
    }
    if (screen == screen_rel_reference) {
        return KEY_F1;
    }
    return KEY_NONE;
}
