// The instrument's main program: power-on sequence, splash and firmware cycle, run as a state
// machine that stops at every point where the instrument would let the panel handle its events
// (after each splash frame is presented, and at the end of each cycle).
//
// The host calls instrument_on / instrument_off for the ON and OFF buttons, and
// instrument_advance to go on to the next event point. Panel events (keys, sliders, boxes, blink
// ticks) are applied between calls, which is exactly where the instrument handles them.
#pragma once

#include <cstdint>

class Panel;

enum class PowerState : uint8_t { Off, Splash, Running };

extern PowerState power_state;
extern uint8_t power_off_request;
extern uint8_t splash_frames;
extern int8_t splash_title_x;
extern int8_t splash_model_x;

constexpr uint8_t SPLASH_FRAME_COUNT = 80;
constexpr const char* SPLASH_MAKER = "QUENDARFIELD";
constexpr const char* SPLASH_MODEL = "ZR-50";
constexpr const char* SPLASH_VERSION = "1.07";
extern const char* const SPLASH_WEB_ADDRESS;

// The panel the firmware talks to; must be set before instrument_on. Not owned.
void instrument_attach_panel(Panel* panel);

// ON: starts the power-on sequence (a restart when already on) and runs it up to the event point
// of the first splash frame.
void instrument_on();
// OFF: sets power_off_request and nothing else.
void instrument_off();
// Goes on from the current event point to the next one. Returns false when the instrument is off,
// or has just switched off because power_off_request was set at the top of a cycle.
bool instrument_advance();

// The steps themselves, for tests.
void power_on_sequence_start();  // steps 1..5 of the power-on sequence, then splash frame 1 up to its event point
void firmware_cycle();           // steps 1..14 of one cycle (the 15th is the return to the host)
void splash_frame_draw();        // steps 1..8 of a splash frame
void lcd_present();

// Puts every piece of firmware and instrument state back to program start (all zero, power off).
// The panel is detached too: attach it again before instrument_on.
void firmware_reset_all();
