// The pieces the menu screens share: title bar, text rows, label/value rows, position indicator.
#pragma once

#include <cstdint>

void ui_title(const char* text);

void ui_text_row(uint8_t x, uint8_t y, char* text, uint8_t inverse);
void ui_text_row(uint8_t x, uint8_t y, const char* text, uint8_t inverse);

void ui_menu_row(uint8_t value_x, uint8_t row, char* label, char* value);
void ui_menu_row(uint8_t value_x, uint8_t row, const char* label, char* value);
void ui_menu_row(uint8_t value_x, uint8_t row, const char* label, const char* value);

void ui_menu_scrollbar(uint8_t cursor, uint8_t count);
