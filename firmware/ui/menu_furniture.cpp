#include "ui/menu_furniture.h"

#include <cstring>

#include "display/fonts.h"
#include "display/lcd.h"
#include "display/lcd_text.h"
#include "ui/screens.h"

namespace {

constexpr uint8_t TITLE_CENTRE = 57;
constexpr int32_t TITLE_RULE_Y = 4;
constexpr int32_t TITLE_RULE_END = 118;  // past the right edge; lcd_pixel clips the rest
constexpr uint8_t FIRST_TEXT_Y = 8;      // rows 0..7 belong to the title bar
constexpr uint8_t VISIBLE_ROWS = 7;

constexpr int32_t SCROLL_TRACK_X = 111;
constexpr int32_t SCROLL_TOP = 8;
constexpr int32_t SCROLL_BOTTOM = 63;
constexpr uint8_t SCROLL_THUMB_LEFT = 109;
constexpr uint8_t SCROLL_THUMB_END = 114;  // excluded: the thumb covers 109..113
constexpr float SCROLL_SPAN = 56.0f;

// Lengths are 8-bit, like the instrument's text positions.
uint8_t length8(const char* text)
{
    return static_cast<uint8_t>(std::strlen(text));
}

// Truncates toward zero, then keeps the low 8 bits. Going through int32_t keeps the conversion
// defined for every thumb position an 8-bit cursor can produce (at most 255 * 56 + 64).
uint8_t row_from_float(float value)
{
    return static_cast<uint8_t>(static_cast<int32_t>(value));
}

// Writes a number of at most three digits at `at`; returns the index after it. Cheaper than
// snprintf in a routine that runs every cycle of the menu.
int append_number(char* text, int at, uint16_t value)
{
    if (value >= 100) {
        text[at++] = static_cast<char>('0' + value / 100);
    }
    if (value >= 10) {
        text[at++] = static_cast<char>('0' + value / 10 % 10);
    }
    text[at++] = static_cast<char>('0' + value % 10);
    return at;
}

}  // namespace

void ui_title(const char* text)
{
    char copy[CONST_TEXT_BUFFER];
    const_text_copy(copy, text);
    const int32_t len = length8(copy);
    font8_text(static_cast<uint8_t>(TITLE_CENTRE - 4 * len), 0, copy, 0, 1, 0);
    // The rules end in the title's blank first and last cells, clear of its letters.
    lcd_line(0, TITLE_RULE_Y, 59 - 4 * len, TITLE_RULE_Y, 1);
    lcd_line(4 * len + 55, TITLE_RULE_Y, TITLE_RULE_END, TITLE_RULE_Y, 1);
}

void ui_text_row(uint8_t x, uint8_t y, char* text, uint8_t inverse)
{
    if (y < FIRST_TEXT_Y) {
        return;
    }
    font8_text(x, y, text, 0, 1, inverse);
}

void ui_text_row(uint8_t x, uint8_t y, const char* text, uint8_t inverse)
{
    char copy[CONST_TEXT_BUFFER];
    const_text_copy(copy, text);
    ui_text_row(x, y, copy, inverse);
}

// Past the seventh item the highlight stays on the last visible row; the rows themselves are
// drawn where the caller puts them.
void ui_menu_row(uint8_t value_x, uint8_t row, char* label, char* value)
{
    const uint8_t first = menu_cursor >= VISIBLE_ROWS ? static_cast<uint8_t>(menu_cursor - (VISIBLE_ROWS - 1)) : 0;
    const uint8_t highlighted = static_cast<uint8_t>(menu_cursor - first);
    const bool selected = row == highlighted;
    const uint8_t y = static_cast<uint8_t>(8 * row + FIRST_TEXT_Y);

    const uint8_t mark = lcd_text_mark();
    ui_text_row(0, y, label, selected && menu_editing == 0 ? 1 : 0);
    ui_text_row(static_cast<uint8_t>(value_x + 8 * length8(label)), y, value, selected ? 1 : 0);
    if (selected) {
        lcd_text_select_since(mark);
    }
}

void ui_menu_row(uint8_t value_x, uint8_t row, const char* label, char* value)
{
    char label_copy[CONST_TEXT_BUFFER];
    const_text_copy(label_copy, label);
    ui_menu_row(value_x, row, label_copy, value);
}

void ui_menu_row(uint8_t value_x, uint8_t row, const char* label, const char* value)
{
    char label_copy[CONST_TEXT_BUFFER];
    char value_copy[CONST_TEXT_BUFFER];
    const_text_copy(label_copy, label);
    const_text_copy(value_copy, value);
    ui_menu_row(value_x, row, label_copy, value_copy);
}

// Single precision on purpose: with 5 items the step is 11.2 rows, and the truncated float
// positions are what decide where one thumb ends and the next begins.
void ui_menu_scrollbar(uint8_t cursor, uint8_t count)
{
    lcd_line(SCROLL_TRACK_X, SCROLL_TOP, SCROLL_TRACK_X, SCROLL_BOTTOM, 1);
    if (count == 0) {
        return;  // no items, no thumb
    }
    const float step = SCROLL_SPAN / static_cast<float>(count);
    const float top = static_cast<float>(cursor) * step + static_cast<float>(SCROLL_TOP);
    const float bottom = top + step;
    lcd_fill(SCROLL_THUMB_LEFT, row_from_float(top), SCROLL_THUMB_END, row_from_float(bottom), 1);
    // Named at the track's foot, so the position reads after the item whatever the thumb's place.
    char position[16];  // "item 255 of 255" at most
    std::memcpy(position, "item ", 5);
    int n = append_number(position, 5, static_cast<uint16_t>(cursor + 1));
    std::memcpy(position + n, " of ", 4);
    n = append_number(position, n + 4, count);
    lcd_text_start(LCD_TEXT_SIGN, SCROLL_THUMB_LEFT, SCROLL_BOTTOM, position, LCD_TEXT_NOT_INVERTED);
    lcd_text_finish(position + n);
}
