// The whole state of the firmware and of the instrument around it at one moment, as a plain value:
// every global that firmware_reset_all puts back, but the attached panel and the input source,
// which are the host's. Putting a snapshot back and running on gives the same frames and sentences
// as running on from where it was taken: the state is all global, and the inputs reach it only at
// event points.
#pragma once

#include <cstdint>

#include "core/instrument/instrument.h"
#include "core/instrument/panel_input.h"
#include "device/hooks.h"
#include "device/settings.h"
#include "display/lcd.h"
#include "display/lcd_text.h"
#include "measure/measurements.h"
#include "serial/sentences.h"
#include "ui/keys.h"
#include "ui/screens.h"

struct InstrumentSnapshot {
    LcdFrame frame;
    LcdTextLayer text;
    KeyCode key_pending;
    ScreenHandler current_screen;
    ScreenHandler return_screen;
    uint8_t menu_cursor;
    uint8_t menu_editing;
    Settings settings;
    uint8_t flight_page;
    uint8_t calibrate_enabled;
    uint8_t key_step;
    uint8_t blink_phase;
    uint8_t blink_ticks;
    HookCalls hook_calls;
    Measurements measurements;
    char serial_line[SERIAL_LINE_SIZE];
    PowerState power_state;
    uint8_t power_off_request;
    uint8_t splash_frames;
    int8_t splash_title_x;
    int8_t splash_model_x;
    KnobQueue knob_queue;
};

InstrumentSnapshot instrument_snapshot_take();
// The same into `snapshot`, without a copy on the way (the journal takes one every second).
void instrument_snapshot_take_into(InstrumentSnapshot& snapshot);
// All but the LCD's frame and text layer, which are left as they are: every splash frame and
// every cycle clears them and draws again from nothing, so a snapshot run on for at least one
// event point does not need them.
void instrument_snapshot_take_state_into(InstrumentSnapshot& snapshot);
// Every field back into its global; the panel and the source are left as they are.
void instrument_snapshot_put_back(const InstrumentSnapshot& snapshot);
