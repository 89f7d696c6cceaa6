#include <cstdio>

#include "device/hooks.h"
#include "device/settings.h"
#include "display/fonts.h"
#include "display/lcd.h"
#include "measure/altitude.h"
#include "measure/measurements.h"
#include "measure/oat.h"
#include "serial/sentences.h"
#include "tables/icons.h"
#include "ui/keys.h"
#include "ui/menu_furniture.h"
#include "ui/menu_keys.h"
#include "ui/screens.h"

namespace {

constexpr uint8_t DISPLAY_LAST_ROW = 3;
constexpr uint8_t ALTITUDE_LAST_ROW = 5;
constexpr uint8_t VSI_LAST_ROW = 5;
constexpr uint8_t ACTION_ROW = 1;

constexpr uint8_t CONTRAST_MAX = 57;  // 2 x 57 columns: the bar then fills the whole width
constexpr uint8_t VSI_CAL_MIN = 50;
constexpr uint8_t VSI_CAL_MAX = 150;

constexpr uint8_t TEXT_CENTRE = 57;

constexpr const char* RESOLUTION_NAMES[SERIAL_RESOLUTION_COUNT] = {"1ft", "10ft", "25ft", "100ft"};
constexpr uint8_t VSI_FILTER_COUNT = 3;
constexpr const char* VSI_FILTER_NAMES[VSI_FILTER_COUNT] = {"LOW", "MED", "HIGH"};

uint8_t stepped_wrap(uint8_t value, uint8_t count, KeyCode key)
{
    const uint8_t last = static_cast<uint8_t>(count - 1);
    if (key_steps_forward(key)) {
        return wrap_forward(value, last);
    }
    if (key_steps_back(key)) {
        return wrap_back(value, last);
    }
    return value;
}

bool is_value_key(KeyCode key)
{
    return key_steps_forward(key) || key_steps_back(key);
}

// The part every setup menu shares: SELECT leaves from row 0 or toggles editing on any other row
// (the menus with an action row open its screen before they get here), the four movement keys
// move the cursor when not editing. Returns true when the key is a value step for the selected
// row, which the menu then applies itself.
bool setup_menu_key(KeyCode key, uint8_t own_item, uint8_t last_row)
{
    if (key == KEY_SELECT) {
        if (menu_cursor == 0) {
            menu_cursor = own_item;
            menu_editing = 0;
            current_screen = screen_main_menu;
        } else {
            menu_editing = menu_editing == 0 ? 1 : 0;
        }
        return false;
    }
    if (menu_editing == 0) {
        menu_move_cursor(key, last_row);
        return false;
    }
    return is_value_key(key);
}

void toggle_backlight()
{
    if (settings.backlight_on == 1) {
        settings.backlight_on = 0;
        hw_backlight_off();
    } else {
        settings.backlight_on = 1;
        hw_backlight_on();
    }
}

// Extremes recorded in the old unit would be wrong in the new one, so they restart.
void change_temperature_unit()
{
    settings.temp_unit_f = flag_toggled(settings.temp_unit_f);
    oat_update();
    max_min_reset();
}

void change_qnh_unit()
{
    settings.qnh_unit_inhg = flag_toggled(settings.qnh_unit_inhg);
    altitude_update();
    max_min_reset();
}

void step_vsi_cal(KeyCode key)
{
    if (key_steps_forward(key) && settings.vsi_cal_percent < VSI_CAL_MAX) {
        ++settings.vsi_cal_percent;
    } else if (key_steps_back(key) && settings.vsi_cal_percent > VSI_CAL_MIN) {
        --settings.vsi_cal_percent;
    }
}

}  // namespace

void screen_display_setup()
{
    ui_title(" DISP SETUP ");
    menu_done_row();
    menu_action_row("ADJ CONTRAST");
    ui_menu_row(0, 2, "BACKLIGHT: ", flag_text(settings.backlight_on, "OFF", "ON"));
    ui_menu_row(0, 3, "TEMP UNIT: ", flag_text(settings.temp_unit_f, "|C", "|F"));

    const KeyCode key = key_pending;
    if (key == KEY_NONE) {
        return;
    }
    if (key == KEY_SELECT && menu_cursor == ACTION_ROW) {
        menu_cursor = 0;
        current_screen = screen_contrast;
    } else if (setup_menu_key(key, MAIN_MENU_DISPLAY_SETUP, DISPLAY_LAST_ROW)) {
        if (menu_cursor == 2) {
            toggle_backlight();
        } else if (menu_cursor == 3) {
            change_temperature_unit();
        }
    }
    key_pending = KEY_NONE;
}

void screen_altitude_setup()
{
    ui_title(" ALT SETUP ");
    menu_done_row();
    ui_menu_row(0, 1, "ALT UNIT: ", flag_text(settings.alt_unit_m, "ft", "m"));
    ui_menu_row(0, 2, "QNH UNIT: ", flag_text(settings.qnh_unit_inhg, "mB", "\"Hg"));
    ui_menu_row(0, 3, "BAROMETER: ", flag_text(settings.barometer_on, "OFF", "ON"));
    const SentenceFormat* format = serial_format(settings.serial_protocol);
    ui_menu_row(0, 4, format != nullptr ? format->label : "SP: ", format != nullptr ? format->name : "");
    ui_menu_row(0, 5, "SP RES: ",
                table_text(RESOLUTION_NAMES, SERIAL_RESOLUTION_COUNT, settings.serial_resolution));

    const KeyCode key = key_pending;
    if (key == KEY_NONE) {
        return;
    }
    if (setup_menu_key(key, MAIN_MENU_ALTITUDE_SETUP, ALTITUDE_LAST_ROW)) {
        switch (menu_cursor) {
        case 1:
            // The stored maximum keeps its number: it is not converted to the new unit.
            settings.alt_unit_m = flag_toggled(settings.alt_unit_m);
            break;
        case 2:
            change_qnh_unit();
            break;
        case 3:
            settings.barometer_on = flag_toggled(settings.barometer_on);
            break;
        case 4:
            settings.serial_protocol = stepped_wrap(settings.serial_protocol, SERIAL_PROTOCOL_COUNT, key);
            break;
        case 5:
            settings.serial_resolution = stepped_wrap(settings.serial_resolution, SERIAL_RESOLUTION_COUNT, key);
            break;
        default:
            break;
        }
    }
    key_pending = KEY_NONE;
}

void screen_vsi_setup()
{
    char cal[8];
    std::snprintf(cal, sizeof cal, "%d%%", settings.vsi_cal_percent);

    ui_title(" VSI SETUP ");
    menu_done_row();
    menu_action_row("ZERO VSI");
    ui_menu_row(0, 2, "VSI DISP: ", flag_text(settings.vsi_display_on, "OFF", "ON"));
    ui_menu_row(0, 3, "VSI UNIT: ", flag_text(settings.vsi_unit_ms, "ft/m", "m/s"));
    ui_menu_row(0, 4, "VSI CAL: ", cal);
    ui_menu_row(0, 5, "VSI FILT: ", table_text(VSI_FILTER_NAMES, VSI_FILTER_COUNT, settings.vsi_filter));

    const KeyCode key = key_pending;
    if (key == KEY_NONE) {
        return;
    }
    if (key == KEY_SELECT && menu_cursor == ACTION_ROW) {
        current_screen = screen_zero_vsi;  // the cursor stays on "ZERO VSI" for the way back
    } else if (setup_menu_key(key, MAIN_MENU_VSI_SETUP, VSI_LAST_ROW)) {
        switch (menu_cursor) {
        case 2:
            settings.vsi_display_on = flag_toggled(settings.vsi_display_on);
            break;
        case 3:
            settings.vsi_unit_ms = flag_toggled(settings.vsi_unit_ms);
            break;
        case 4:
            step_vsi_cal(key);
            break;
        case 5:
            settings.vsi_filter = stepped_wrap(settings.vsi_filter, VSI_FILTER_COUNT, key);
            break;
        default:
            break;
        }
    }
    key_pending = KEY_NONE;
}

void screen_contrast()
{
    ui_title(" CONTRAST ");
    lcd_fill(0, 15, static_cast<uint8_t>(2 * settings.contrast), 25, 1);
    lcd_rect(0, 15, 113, 25, 1);
    font8_text_centred(TEXT_CENTRE, 40, "USE { } OR ~", 0, 1, 0);
    font8_text_centred(TEXT_CENTRE, 48, "TO ADJUST THE", 0, 1, 0);
    font8_text_centred(TEXT_CENTRE, 56, "CONTRAST", 0, 1, 0);

    const KeyCode key = key_pending;
    if (key == KEY_NONE) {
        return;
    }
    if (key == KEY_SELECT) {
        menu_cursor = ACTION_ROW;  // back on "ADJ CONTRAST"
        current_screen = screen_display_setup;
        hw_commit_settings();
    } else if (is_value_key(key)) {
        if (key_steps_forward(key) && settings.contrast < CONTRAST_MAX) {
            ++settings.contrast;
        } else if (key_steps_back(key) && settings.contrast > 0) {
            --settings.contrast;
        }
        // Also at a limit: the LCD gets the value again whatever it holds.
        hw_apply_contrast();
    }
    key_pending = KEY_NONE;
}

void screen_zero_vsi()
{
    font8_text_centred(TEXT_CENTRE, 5, "ARE YOU SURE", 0, 1, 0);
    font8_text_centred(TEXT_CENTRE, 15, "YOU WANT TO", 0, 1, 0);
    font8_text_centred(TEXT_CENTRE, 25, "ZERO THE VSI", 0, 1, 0);
    font8_text_centred(TEXT_CENTRE, 35, "SENSOR?", 0, 1, 0);
    font8_text(0, 56, " ZERO ", 0, 1, 1);

    const KeyCode key = key_pending;
    if (key == KEY_NONE) {
        return;
    }
    if (key == KEY_F1) {
        // The sensor's count at rest becomes its zero; the drift trim starts again from there.
        settings.vsi_zero_count = static_cast<uint32_t>(measurements.adc_vsi);
        measurements.vsi_drift = 0;
        hw_commit_settings();
        return_screen = screen_vsi_setup;
        current_screen = screen_message;
    } else if (key == KEY_SELECT || key == KEY_KNOB_CW || key == KEY_KNOB_CCW || key == KEY_F2) {
        current_screen = screen_vsi_setup;
    }
    key_pending = KEY_NONE;
}

void screen_message()
{
    ui_title(" MESSAGE ");
    lcd_icon(ICON_MESSAGE);
    font8_text_centred(78, 26, "DONE", 1, 1, 0);

    const KeyCode key = key_pending;
    if (key == KEY_NONE) {
        return;
    }
    // Without a screen to go back to, the message stays rather than leave no screen at all.
    if (key >= KEY_SELECT && key <= KEY_F2 && return_screen != nullptr) {
        current_screen = return_screen;
    }
    key_pending = KEY_NONE;
}
