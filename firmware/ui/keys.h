// The instrument's five keys and the one-slot latch through which the panel delivers them.
#pragma once

#include <cstdint>

using KeyCode = uint8_t;

constexpr KeyCode KEY_NONE = 0;
constexpr KeyCode KEY_SELECT = 1;    // round centre button
constexpr KeyCode KEY_KNOB_CW = 2;
constexpr KeyCode KEY_KNOB_CCW = 3;
constexpr KeyCode KEY_F1 = 4;        // up arrow
constexpr KeyCode KEY_F2 = 5;        // down arrow

extern KeyCode key_pending;

// Stores the key only when none is pending; a second press before the next cycle is dropped.
void key_store(KeyCode key);
