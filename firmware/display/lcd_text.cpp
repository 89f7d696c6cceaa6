#include "display/lcd_text.h"

#include <cstring>

LcdTextLayer lcd_text_layer;

namespace {

constexpr uint16_t MAX_TEXT_LENGTH = 255;

}  // namespace

// The characters are left as they are: only count and used say what is valid.
void lcd_text_clear()
{
    lcd_text_layer.count = 0;
    lcd_text_layer.used = 0;
    lcd_text_layer.dropped = 0;
}

// memcpy rather than a loop of our own: the library's is faster even on texts of a few
// characters, and this runs for every text of every cycle. The copy comes last, so nothing is
// held across it and it ends the note as a jump.
void lcd_text_note(uint8_t font, uint8_t x, uint8_t y, const char* text, std::size_t length, uint8_t inverted_from)
{
    LcdTextLayer& layer = lcd_text_layer;
    const uint8_t count = layer.count;
    const uint16_t used = layer.used;
    if (length == 0) {
        return;  // nothing drawn, nothing to read
    }
    if (count >= LCD_TEXT_ENTRIES || length > MAX_TEXT_LENGTH ||
        length > static_cast<std::size_t>(LCD_TEXT_CHARS - used)) {
        if (layer.dropped < UINT16_MAX) {
            ++layer.dropped;
        }
        return;
    }
    LcdTextEntry& entry = layer.entries[count];
    entry.x = x;
    entry.y = y;
    entry.font = font;
    entry.inverted_from = inverted_from;
    entry.selected = 0;
    entry.length = static_cast<uint8_t>(length);
    entry.first = used;
    layer.used = static_cast<uint16_t>(used + length);
    layer.count = static_cast<uint8_t>(count + 1);
    std::memcpy(layer.chars + used, text, length);
}

void lcd_text_sign(uint8_t x, uint8_t y, const char* name)
{
    lcd_text_note(LCD_TEXT_SIGN, x, y, name, std::strlen(name), LCD_TEXT_NOT_INVERTED);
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
