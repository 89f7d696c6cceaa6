// Screens are handler functions switched through current_screen; every handler draws its whole
// screen on the cleared frame, then acts on key_pending and clears it.
#pragma once

#include <cstdint>

using ScreenHandler = void (*)();

extern ScreenHandler current_screen;
extern ScreenHandler return_screen;   // where screen_message goes on any key
extern uint8_t menu_cursor;
extern uint8_t menu_editing;

// The main menu's items in their order, one place for it: the menu's table follows it, and each
// item's screen puts the cursor back on its own item when it is left. The service items (ADC
// values, calibration) come after the user's.
enum MainMenuItem : uint8_t {
    MAIN_MENU_EXIT,
    MAIN_MENU_MAX_MIN,
    MAIN_MENU_DISPLAY_SETUP,
    MAIN_MENU_ALTITUDE_SETUP,
    MAIN_MENU_VSI_SETUP,
    MAIN_MENU_ADC_VALUES,
    MAIN_MENU_CALIBRATE,
    MAIN_MENU_ITEM_COUNT,
};

void screen_flight();
void screen_main_menu();
void screen_max_min();
void screen_display_setup();
void screen_contrast();
void screen_altitude_setup();
void screen_vsi_setup();
void screen_zero_vsi();
void screen_message();
void screen_adc_values();
void screen_calibrate();
void screen_dev_reference();
void screen_dev_band();
void screen_dev_alarm();
void screen_rel_reference();

struct ScreenName {
    const char* name;
    ScreenHandler handler;
};

// Every screen once, with its name: used by the runner's dump and by tests.
inline constexpr ScreenName screen_names[] = {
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
constexpr int SCREEN_COUNT = static_cast<int>(sizeof(screen_names) / sizeof(screen_names[0]));

// "screen_flight" ...; "none" for a null handler, "unknown" for anything not in the table.
const char* screen_name(ScreenHandler handler);
