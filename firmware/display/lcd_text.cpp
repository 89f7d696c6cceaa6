#include "display/lcd_text.h"

#include <cstring>

LcdTextLayer lcd_text_layer;

// The characters are left as they are: only count and used say what is valid.
void lcd_text_clear()
{
    lcd_text_layer.count = 0;
    lcd_text_layer.used = 0;
    lcd_text_layer.dropped = 0;
}

void lcd_text_drop()
{
    if (lcd_text_layer.dropped < UINT16_MAX) {
        ++lcd_text_layer.dropped;
    }
}

void lcd_text_sign(uint8_t x, uint8_t y, const char* name)
{
    lcd_text_start(LCD_TEXT_SIGN, x, y, name, LCD_TEXT_NOT_INVERTED);
    lcd_text_finish(name + std::strlen(name));
}

uint8_t lcd_text_mark()
{
    return lcd_text_layer.count;
}

void lcd_text_select_since(uint8_t mark)
{
    for (uint8_t i = mark; i < lcd_text_layer.count && i < LCD_TEXT_ENTRIES; ++i) {
        lcd_text_layer.entries[i].selected = 1;
    }
}
