#include "ui/menu_keys.h"

#include "display/fonts.h"
#include "display/lcd_text.h"
#include "ui/menu_furniture.h"
#include "ui/screens.h"

namespace {

constexpr uint8_t DONE_CENTRE = 57;
constexpr uint8_t DONE_Y = 8;
constexpr uint8_t ACTION_Y = 16;

uint8_t inverse_when(bool selected)
{
    return selected ? 1 : 0;
}

}  // namespace

bool key_moves_down(KeyCode key)
{
    return key == KEY_KNOB_CW || key == KEY_F2;
}

bool key_moves_up(KeyCode key)
{
    return key == KEY_KNOB_CCW || key == KEY_F1;
}

bool key_steps_forward(KeyCode key)
{
    return key == KEY_KNOB_CW || key == KEY_F1;
}

bool key_steps_back(KeyCode key)
{
    return key == KEY_KNOB_CCW || key == KEY_F2;
}

void menu_move_cursor(KeyCode key, uint8_t last_row)
{
    if (key_moves_down(key) && menu_cursor < last_row) {
        ++menu_cursor;
    } else if (key_moves_up(key) && menu_cursor > 0) {
        --menu_cursor;
    }
}

void menu_done_row()
{
    const uint8_t mark = lcd_text_mark();
    font8_text_centred(DONE_CENTRE, DONE_Y, "*** DONE ***", 0, 1, inverse_when(menu_cursor == 0));
    if (menu_cursor == 0) {
        lcd_text_select_since(mark);
    }
}

void menu_action_row(const char* text)
{
    const uint8_t mark = lcd_text_mark();
    ui_text_row(0, ACTION_Y, text, inverse_when(menu_cursor == 1));
    if (menu_cursor == 1) {
        lcd_text_select_since(mark);
    }
}

const char* flag_text(uint8_t flag, const char* off_text, const char* on_text)
{
    return flag == 1 ? on_text : off_text;
}

uint8_t flag_toggled(uint8_t flag)
{
    return flag == 1 ? 0 : 1;
}

const char* table_text(const char* const* table, uint8_t count, uint8_t index)
{
    return index < count ? table[index] : "";
}

uint8_t wrap_forward(uint8_t value, uint8_t last)
{
    return value >= last ? 0 : static_cast<uint8_t>(value + 1);
}

uint8_t wrap_back(uint8_t value, uint8_t last)
{
    return value == 0 || value > last ? last : static_cast<uint8_t>(value - 1);
}
