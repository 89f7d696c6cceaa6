#include <cstdio>

#include "device/hooks.h"
#include "device/settings.h"
#include "display/fonts.h"
#include "measure/measurements.h"
#include "measure/oat.h"
#include "ui/keys.h"
#include "ui/menu_furniture.h"
#include "ui/menu_keys.h"
#include "ui/screens.h"
#include "ui/units.h"

namespace {

constexpr uint8_t CALIBRATE_LAST_ROW = 2;
constexpr int8_t ALT_CAL_LIMIT = 125;  // pressure counts
constexpr int8_t OAT_CAL_LIMIT = 20;   // degrees Celsius

constexpr int ROW_TEXT_SIZE = 32;

// One step of a calibration offset, held within -limit..+limit.
int8_t stepped_offset(int8_t offset, int8_t limit, KeyCode key)
{
    if (key_steps_forward(key) && offset < limit) {
        return static_cast<int8_t>(offset + 1);
    }
    if (key_steps_back(key) && offset > -limit) {
        return static_cast<int8_t>(offset - 1);
    }
    return offset;
}

void temperature_row(uint8_t y, const char* label, int32_t value)
{
    char text[ROW_TEXT_SIZE];
    std::snprintf(text, sizeof text, "%s%d", label, static_cast<int>(value));
    append_temp_unit(text, sizeof text);
    ui_text_row(0, y, text, TEXT_NOT_INVERTED);
}

void count_row(uint8_t y, const char* label, uint32_t count)
{
    char text[ROW_TEXT_SIZE];
    std::snprintf(text, sizeof text, "%s%u", label, static_cast<unsigned>(count));
    ui_text_row(0, y, text, TEXT_NOT_INVERTED);
}

}  // namespace

void screen_max_min()
{
    char altitude[ROW_TEXT_SIZE];
    std::snprintf(altitude, sizeof altitude, "ALT MAX: %ld", static_cast<long>(measurements.altitude_max));

    ui_title(" MAX/MIN ");
    menu_done_row();
    menu_action_row("RESET VALUES");
    ui_text_row(0, 32, altitude, TEXT_NOT_INVERTED);  // in the unit it was recorded in: no suffix
    temperature_row(42, "OAT MIN:", measurements.oat_min);
    temperature_row(52, "OAT MAX:", measurements.oat_max);

    const KeyCode key = key_pending;
    if (key == KEY_NONE) {
        return;
    }
    if (key == KEY_SELECT) {
        if (menu_cursor == 0) {
            menu_cursor = MAIN_MENU_MAX_MIN;
            current_screen = screen_main_menu;
        } else if (menu_cursor == 1) {
            max_min_reset();
        }
    } else if (key_moves_down(key)) {
        menu_cursor = 1;
    } else if (key_moves_up(key)) {
        menu_cursor = 0;
    }
    key_pending = KEY_NONE;
}

void screen_adc_values()
{
    ui_title(" ADC VALUES ");
    menu_done_row();
    count_row(16, "ALTITUDE: ", measurements.adc_pressure);
    count_row(24, "VSI: ", static_cast<uint32_t>(measurements.adc_vsi));
    count_row(32, "OAT: ", static_cast<uint32_t>(measurements.adc_oat));

    const KeyCode key = key_pending;
    if (key == KEY_NONE) {
        return;
    }
    if (key == KEY_SELECT && menu_cursor == 0) {
        menu_cursor = MAIN_MENU_ADC_VALUES;
        current_screen = screen_main_menu;
    }
    key_pending = KEY_NONE;
}

// Each row shows the offset beside the value it produces, so the user can match a reference
// altitude or temperature; the offsets act from the next measurement cycle on.
void screen_calibrate()
{
    char altitude[ROW_TEXT_SIZE];
    char temperature[ROW_TEXT_SIZE];
    std::snprintf(altitude, sizeof altitude, "%+d %ld", settings.alt_cal_offset,
                  static_cast<long>(measurements.pressure_altitude));
    // Calibration works in Celsius whatever unit the pages show.
    std::snprintf(temperature, sizeof temperature, "%+d %d|C", settings.oat_cal_offset,
                  static_cast<int>(measurements.oat_c));

    ui_title(" CALIBRATE ");
    menu_done_row();
    ui_menu_row(0, 1, "ALT: ", altitude);
    ui_menu_row(0, 2, "OAT: ", temperature);

    const KeyCode key = key_pending;
    if (key == KEY_NONE) {
        return;
    }
    if (key == KEY_SELECT) {
        if (menu_cursor == 0) {
            menu_cursor = MAIN_MENU_CALIBRATE;
            current_screen = screen_main_menu;
            hw_commit_settings();
        } else if (menu_cursor <= CALIBRATE_LAST_ROW) {
            menu_editing = menu_editing == 0 ? 1 : 0;
        }
    } else if (menu_editing == 0) {
        menu_move_cursor(key, CALIBRATE_LAST_ROW);
    } else if (menu_cursor == 1) {
        settings.alt_cal_offset = stepped_offset(settings.alt_cal_offset, ALT_CAL_LIMIT, key);
    } else if (menu_cursor == 2) {
        settings.oat_cal_offset = stepped_offset(settings.oat_cal_offset, OAT_CAL_LIMIT, key);
    }
    key_pending = KEY_NONE;
}
