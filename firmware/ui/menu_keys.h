// Key rules and rows that the menu screens (setup, service) share.
#pragma once

#include <cstdint>

#include "ui/keys.h"

// Cursor movement while not editing: the knob clockwise and F2 go down, anticlockwise and F1 up.
bool key_moves_down(KeyCode key);
bool key_moves_up(KeyCode key);
// Value steps while editing: clockwise and F1 forward, anticlockwise and F2 back.
bool key_steps_forward(KeyCode key);
bool key_steps_back(KeyCode key);

// Moves menu_cursor one row for a movement key, stopping at row 0 and at last_row.
void menu_move_cursor(KeyCode key, uint8_t last_row);

// "*** DONE ***", row 0 of every menu screen, inverse while the cursor is on it.
void menu_done_row();
// An action row (a text without a value) at row 1, inverse while the cursor is on it.
void menu_action_row(const char* text);

// The text for a two-state setting: a flag counts as set only when it is exactly 1.
const char* flag_text(uint8_t flag, const char* off_text, const char* on_text);
uint8_t flag_toggled(uint8_t flag);

// Entry `index` of a text table, or "" when the index lies outside it.
const char* table_text(const char* const* table, uint8_t count, uint8_t index);

// Wrapping steps over 0..last; a value outside the range steps back into it.
uint8_t wrap_forward(uint8_t value, uint8_t last);
uint8_t wrap_back(uint8_t value, uint8_t last);
