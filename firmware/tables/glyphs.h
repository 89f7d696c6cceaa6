// Glyph tables of the four fonts, packed at compile time from the pixel art in the .cpp files.
#pragma once

#include <array>
#include <cstdint>

// Codes 32..130, 5 column bytes each; bit 7 is the row above the text (never set), bit 0 row y + 6.
constexpr int FONT5_FIRST = 32;
constexpr int FONT5_GLYPHS = 99;
extern const std::array<uint8_t, FONT5_GLYPHS * 5> font5_glyphs;

// Codes 32..138, 8 column bytes each, bit 0 on top.
constexpr int FONT8_FIRST = 32;
constexpr int FONT8_GLYPHS = 107;
extern const std::array<uint8_t, FONT8_GLYPHS * 8> font8_glyphs;

// Ten digits as one strip 180 columns wide, 3 pages high; byte 180 * page + column.
constexpr int DIGITS18_STRIP = 180;
extern const std::array<uint8_t, DIGITS18_STRIP * 3> digits18_glyphs;

// 13 slots for the codes 45..57 ('-', '.', '/', '0'..'9'), 88 bytes each: byte 22 * page + column.
constexpr int DIGITS22_FIRST = 45;
constexpr int DIGITS22_SLOTS = 13;
constexpr int DIGITS22_SLOT_BYTES = 88;
extern const std::array<uint8_t, DIGITS22_SLOTS * DIGITS22_SLOT_BYTES> digits22_glyphs;
