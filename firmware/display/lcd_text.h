// What the LCD shows, as text. The font routines note each text as they draw it (font, position,
// characters, which of them inverted), and the screens name the few pictures that carry meaning
// (the VSI bar's arrows, the menu position). The layer lives beside the frame and is cleared with
// it; nothing here reads or draws a pixel. A fixed record: a text that finds no room is dropped
// whole and counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

enum LcdTextFont : uint8_t {
    LCD_TEXT_FONT5,       // 5 x 7 font, cell from row y - 1
    LCD_TEXT_FONT8,       // 8 x 8 font
    LCD_TEXT_FONT8_TALL,  // 8 x 8 font, rows doubled
    LCD_TEXT_DIGITS18,
    LCD_TEXT_DIGITS22,
    LCD_TEXT_SIGN,  // a picture named in words; x, y is where it sits
};

constexpr uint8_t LCD_TEXT_ENTRIES = 32;
constexpr uint16_t LCD_TEXT_CHARS = 384;
constexpr uint8_t LCD_TEXT_NOT_INVERTED = 255;  // inverted_from when no character is inverted
constexpr std::size_t LCD_TEXT_LONGEST = 255;   // an entry's length is a byte

struct LcdTextEntry {
    uint8_t x;              // as the routine got it: 8-bit, already wrapped
    uint8_t y;              // top of the cell, except the 5 x 7 font's (one row lower)
    uint8_t font;           // LcdTextFont
    uint8_t inverted_from;  // first inverted character, the rest too; at or past length: none
    uint8_t selected;       // 1: part of the menu's selected item
    uint8_t length;         // characters, at most 255
    uint16_t first;         // where the characters start in LcdTextLayer::chars
};

struct LcdTextLayer {
    LcdTextEntry entries[LCD_TEXT_ENTRIES + 1];  // the last only holds a text started when the rest are full
    char chars[LCD_TEXT_CHARS];                  // the entries' characters back to back, not NUL-terminated
    uint8_t count;
    uint16_t used;
    uint16_t dropped;     // texts noted since the last clear that found no room
    const char* started;  // the text between lcd_text_start and lcd_text_finish
};

extern LcdTextLayer lcd_text_layer;

// Forgets every note; lcd_clear calls it.
void lcd_text_clear();
// Counts a text that found no room.
void lcd_text_drop();

#ifdef ZR50_TEXT_LAYER_OFF
// Built so only to measure what the notes cost a cycle (text_layer_off_cycle_bench): they
// compile to nothing and the layer stays empty.
inline void lcd_text_start(uint8_t, uint8_t, uint8_t, const char*, uint8_t) {}
inline void lcd_text_finish(const char*) {}
#else
// A text is noted in two halves around its glyph loop, so that nothing of the note stays in a
// register while the loop runs (the loops are most of a cycle): the start writes the entry where
// the next note goes, and the finish takes the pointer the loop stopped at, so the text is never
// measured or walked twice. Inline: they run for every text of every cycle.
inline void lcd_text_start(uint8_t font, uint8_t x, uint8_t y, const char* text, uint8_t inverted_from)
{
    LcdTextLayer& layer = lcd_text_layer;
    LcdTextEntry& entry = layer.entries[layer.count < LCD_TEXT_ENTRIES ? layer.count : LCD_TEXT_ENTRIES];
    entry.x = x;
    entry.y = y;
    entry.font = font;
    entry.inverted_from = inverted_from;
    entry.selected = 0;
    entry.first = layer.used;
    layer.started = text;
}

inline void lcd_text_finish(const char* end)
{
    LcdTextLayer& layer = lcd_text_layer;
    const char* text = layer.started;
    const std::size_t length = static_cast<std::size_t>(end - text);
    const uint8_t count = layer.count;
    const uint16_t used = layer.used;
    // length - 1 wraps for an empty text, which is neither kept nor counted
    if (length - 1 >= LCD_TEXT_LONGEST || count >= LCD_TEXT_ENTRIES ||
        length > static_cast<std::size_t>(LCD_TEXT_CHARS - used)) {
        if (length != 0) {
            lcd_text_drop();
        }
        return;
    }
    layer.entries[count].length = static_cast<uint8_t>(length);
    layer.used = static_cast<uint16_t>(used + length);
    layer.count = static_cast<uint8_t>(count + 1);
    std::memcpy(layer.chars + used, text, length);
}
#endif

void lcd_text_sign(uint8_t x, uint8_t y, const char* name);
// The number of notes so far, then every note since that number marked as the selected item.
uint8_t lcd_text_mark();
void lcd_text_select_since(uint8_t mark);
