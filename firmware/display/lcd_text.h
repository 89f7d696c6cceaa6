// What the LCD shows, as text. The font routines note each text as they draw it (font, position,
// characters, which of them inverted), and the screens name the few pictures that carry meaning
// (the VSI bar's arrows, the menu position). The layer lives beside the frame and is cleared with
// it; nothing here reads or draws a pixel. A fixed record: a text that finds no room is dropped
// whole and counted.
#pragma once

#include <cstddef>
#include <cstdint>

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
    LcdTextEntry entries[LCD_TEXT_ENTRIES];
    char chars[LCD_TEXT_CHARS];  // the entries' characters back to back, not NUL-terminated
    uint8_t count;
    uint16_t used;
    uint16_t dropped;  // texts noted since the last clear that found no room
};

extern LcdTextLayer lcd_text_layer;

// Forgets every note; lcd_clear calls it.
void lcd_text_clear();
// Noted after the drawing, with the length the glyph loop counted: the loops are most of a cycle
// and stay as they were, and the note neither measures nor walks the text again.
void lcd_text_note(uint8_t font, uint8_t x, uint8_t y, const char* text, std::size_t length, uint8_t inverted_from);
void lcd_text_sign(uint8_t x, uint8_t y, const char* name);
// The number of notes so far, then every note since that number marked as the selected item.
uint8_t lcd_text_mark();
void lcd_text_select_since(uint8_t mark);
