// Screens are handler functions switched through current_screen; every handler draws its whole
// screen on the cleared frame, then acts on key_pending and clears it.
#pragma once

#include <cstdint>

using ScreenHandler = void (*)();

extern ScreenHandler current_screen;
extern ScreenHandler return_screen;   // where screen_message goes on any key
extern uint8_t menu_cursor;
extern uint8_t menu_editing;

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
constexpr int SCREEN_COUNT = 15;
extern const ScreenName screen_names[SCREEN_COUNT];

// "screen_flight" ...; "none" for a null handler, "unknown" for anything not in the table.
const char* screen_name(ScreenHandler handler);
