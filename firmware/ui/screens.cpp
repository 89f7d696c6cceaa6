#include "ui/screens.h"

ScreenHandler current_screen;
ScreenHandler return_screen;
uint8_t menu_cursor;
uint8_t menu_editing;

const ScreenName screen_names[SCREEN_COUNT] = {
    {"screen_flight", screen_flight},
    {"screen_main_menu", screen_main_menu},
    {"screen_max_min", screen_max_min},
    {"screen_display_setup", screen_display_setup},
    {"screen_contrast", screen_contrast},
    {"screen_altitude_setup", screen_altitude_setup},
    {"screen_vsi_setup", screen_vsi_setup},
    {"screen_zero_vsi", screen_zero_vsi},
    {"screen_message", screen_message},
    {"screen_adc_values", screen_adc_values},
    {"screen_calibrate", screen_calibrate},
    {"screen_dev_reference", screen_dev_reference},
    {"screen_dev_band", screen_dev_band},
    {"screen_dev_alarm", screen_dev_alarm},
    {"screen_rel_reference", screen_rel_reference},
};

const char* screen_name(ScreenHandler handler)
{
    if (handler == nullptr) {
        return "none";
    }
    for (const ScreenName& entry : screen_names) {
        if (entry.handler == handler) {
            return entry.name;
        }
    }
    return "unknown";
}
