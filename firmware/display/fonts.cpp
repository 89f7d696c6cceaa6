#include "display/fonts.h"

#include <cstddef>

#include "display/lcd.h"
#include "display/lcd_text.h"
#include "tables/glyphs.h"

namespace {

constexpr uint8_t FONT5_ADVANCE = 6;
constexpr uint8_t FONT8_ADVANCE = 8;
constexpr uint8_t DIGITS18_ADVANCE = 18;
constexpr uint8_t DIGITS22_ADVANCE = 22;
constexpr uint8_t DIGITS22_POINT_ADVANCE = 12;

// Length taken modulo 256, as the centring arithmetic is 8-bit.
uint8_t text_length(const char* text)
{
    uint8_t n = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        ++n;
    }
    return n;
}

uint8_t code_of(char c)
{
    return static_cast<uint8_t>(c);
}

// Calls draw(r) for every set bit r of a column byte, lowest first. Most glyph columns are mostly
// clear, so visiting only the set bits keeps text cheap.
template <typename Draw>
void for_each_set_row(uint8_t bits, Draw draw)
{
    while (bits != 0) {
        draw(__builtin_ctz(bits));
        bits = static_cast<uint8_t>(bits & (bits - 1));
    }
}

// Column k (0..4) of the 5 x 7 glyph of a code in 32..130.
uint8_t font5_column(uint8_t code, int k)
{
    return font5_glyphs[5 * (code - FONT5_FIRST) + k];
}

void digits22_minus(uint8_t x, uint8_t y)
{
    for (int r = 13; r <= 16; ++r) {
        lcd_line(x + 4, y + r, x + 15, y + r, 1);
    }
}

// The 5 x 7 font only ever sets pixels. An inverted character lights every pixel of its 6 x 8 cell
// (row y - 1 and the spacing column included) that its glyph leaves clear. A code without a glyph
// draws nothing, inverted or not, and still advances. Each draw_ routine returns where its text
// ends, so the note needs nothing kept from before the loop.
const char* draw_font5(uint8_t x, uint8_t y, const char* text, uint8_t invert_from)
{
    uint8_t i = 0;
    bool inverted = false;
    const char* p = text;
    for (; *p != '\0'; ++p) {
        if (i == invert_from) {
            inverted = true;
        }
        const uint8_t code = code_of(*p);
        const bool known = code >= FONT5_FIRST && code < FONT5_FIRST + FONT5_GLYPHS;
        for (int k = 0; known && k < 6; ++k) {
            const uint8_t b = k < 5 ? font5_column(code, k) : 0;
            for (int r = 0; r < 8; ++r) {
                const bool set = (b & (0x80 >> r)) != 0;
                if (set != inverted) {
                    lcd_pixel(static_cast<uint8_t>(x + k), static_cast<uint8_t>(y + r - 1), 1);
                }
            }
        }
        x = static_cast<uint8_t>(x + FONT5_ADVANCE);
        ++i;
    }
    return p;
}

// Tall form: each glyph row doubled, glyph pixels only, ink 0 clears them, 1 sets them, any other
// ink draws nothing. Normal form: inverse exactly 1 writes the whole cell (glyph off, ground on).
// Codes past the table (above 138) draw nothing; codes below 32 wrap to the top of the table's
// index range and are rejected there as well.
const char* draw_font8(uint8_t x, uint8_t y, const char* text, uint8_t tall, uint8_t ink, uint8_t inverse)
{
    const bool whole_cell = tall != 1 && inverse == 1;
    const char* p = text;
    for (; *p != '\0'; ++p) {
        const uint8_t index = static_cast<uint8_t>(code_of(*p) - FONT8_FIRST);
        if (index >= FONT8_GLYPHS) {
            x = static_cast<uint8_t>(x + FONT8_ADVANCE);
            continue;
        }
        if (tall != 1 && !whole_cell) {
            lcd_set_columns(x, y, &font8_glyphs[8 * index], FONT8_ADVANCE);
            x = static_cast<uint8_t>(x + FONT8_ADVANCE);
            continue;
        }
        for (int k = 0; k < 8; ++k) {
            const uint8_t b = font8_glyphs[8 * index + k];
            if (whole_cell) {
                for (int r = 0; r < 8; ++r) {
                    lcd_pixel(x, static_cast<uint8_t>(y + r), (b & (1u << r)) != 0 ? 0 : 1);
                }
            } else if (tall == 1) {
                if (ink <= 1) {
                    for_each_set_row(b, [&](int r) {
                        lcd_pixel(x, static_cast<uint8_t>(y + 2 * r), ink);
                        lcd_pixel(x, static_cast<uint8_t>(y + 2 * r + 1), ink);
                    });
                }
            }
            x = static_cast<uint8_t>(x + 1);
        }
    }
    return p;
}

// Unknown characters advance like a digit and draw nothing.
const char* draw_digits18(uint8_t x, uint8_t y, const char* text)
{
    const char* p = text;
    for (; *p != '\0'; ++p) {
        const char c = *p;
        if (c == '-') {
            for (int r = 9; r <= 11; ++r) {
                lcd_line(x + 4, y + r, x + 12, y + r, 1);
            }
        } else if (c >= '0' && c <= '9') {
            const int d = c - '0';
            for (int page = 0; page < 3; ++page) {
                lcd_set_columns(x,
                                static_cast<uint8_t>(y + 8 * page),
                                &digits18_glyphs[DIGITS18_STRIP * page + DIGITS18_ADVANCE * d],
                                DIGITS18_ADVANCE);
            }
        }
        x = static_cast<uint8_t>(x + DIGITS18_ADVANCE);
    }
    return p;
}

// '-', '+' and '.' are drawn with lines, not from the table; the point advances only 12 columns.
const char* draw_digits22(uint8_t x, uint8_t y, const char* text)
{
    const char* p = text;
    for (; *p != '\0'; ++p) {
        const char c = *p;
        if (c == '.') {
            lcd_line(x + 2, y + 27, x + 2, y + 28, 1);
            for (int k = 3; k <= 5; ++k) {
                lcd_line(x + k, y + 26, x + k, y + 29, 1);
            }
            lcd_line(x + 6, y + 27, x + 6, y + 28, 1);
            x = static_cast<uint8_t>(x + DIGITS22_POINT_ADVANCE);
            continue;
        }
        if (c == '+') {
            for (int k = 8; k <= 11; ++k) {
                lcd_line(x + k, y + 9, x + k, y + 20, 1);
            }
            digits22_minus(x, y);
        } else if (c == '-') {
            digits22_minus(x, y);
        } else if (c >= '0' && c <= '9') {
            const int slot = c - DIGITS22_FIRST;
            for (int page = 0; page < 4; ++page) {
                lcd_set_columns(x,
                                static_cast<uint8_t>(y + 8 * page),
                                &digits22_glyphs[DIGITS22_SLOT_BYTES * slot + DIGITS22_ADVANCE * page],
                                DIGITS22_ADVANCE);
            }
        }
        x = static_cast<uint8_t>(x + DIGITS22_ADVANCE);
    }
    return p;
}

}  // namespace

void const_text_copy(char (&buffer)[CONST_TEXT_BUFFER], const char* text)
{
    int n = 0;
    while (n < CONST_TEXT_BUFFER - 1 && text[n] != '\0') {
        buffer[n] = text[n];
        ++n;
    }
    buffer[n] = '\0';
}

// Each text is noted in two halves around its glyph loop (see lcd_text_start).
void font5_text(uint8_t x, uint8_t y, char* text, uint8_t invert_from)
{
    lcd_text_start(LCD_TEXT_FONT5, x, y, text, invert_from);
    lcd_text_finish(draw_font5(x, y, text, invert_from));
}

void font5_text(uint8_t x, uint8_t y, const char* text, uint8_t invert_from)
{
    char copy[CONST_TEXT_BUFFER];
    const_text_copy(copy, text);
    font5_text(x, y, copy, invert_from);
}

void font5_text_centred(uint8_t cx, uint8_t y, char* text, uint8_t invert_from)
{
    font5_text(static_cast<uint8_t>(cx - 3 * text_length(text)), y, text, invert_from);
}

void font5_text_centred(uint8_t cx, uint8_t y, const char* text, uint8_t invert_from)
{
    char copy[CONST_TEXT_BUFFER];
    const_text_copy(copy, text);
    font5_text_centred(cx, y, copy, invert_from);
}

void font8_text(uint8_t x, uint8_t y, char* text, uint8_t tall, uint8_t ink, uint8_t inverse)
{
    if (tall == 1 && ink != 1) {  // a tall text in any other ink leaves nothing to read
        draw_font8(x, y, text, tall, ink, inverse);
        return;
    }
    const bool whole_cell = tall != 1 && inverse == 1;
    lcd_text_start(
        tall == 1 ? LCD_TEXT_FONT8_TALL : LCD_TEXT_FONT8, x, y, text, whole_cell ? 0 : LCD_TEXT_NOT_INVERTED);
    lcd_text_finish(draw_font8(x, y, text, tall, ink, inverse));
}

void font8_text(uint8_t x, uint8_t y, const char* text, uint8_t tall, uint8_t ink, uint8_t inverse)
{
    char copy[CONST_TEXT_BUFFER];
    const_text_copy(copy, text);
    font8_text(x, y, copy, tall, ink, inverse);
}

void font8_text_centred(uint8_t cx, uint8_t y, char* text, uint8_t tall, uint8_t ink, uint8_t inverse)
{
    font8_text(static_cast<uint8_t>(cx - 4 * text_length(text)), y, text, tall, ink, inverse);
}

void font8_text_centred(uint8_t cx, uint8_t y, const char* text, uint8_t tall, uint8_t ink, uint8_t inverse)
{
    char copy[CONST_TEXT_BUFFER];
    const_text_copy(copy, text);
    font8_text_centred(cx, y, copy, tall, ink, inverse);
}

void digits18_text(uint8_t x, uint8_t y, const char* text)
{
    lcd_text_start(LCD_TEXT_DIGITS18, x, y, text, LCD_TEXT_NOT_INVERTED);
    lcd_text_finish(draw_digits18(x, y, text));
}

void digits22_text(uint8_t x, uint8_t y, const char* text)
{
    lcd_text_start(LCD_TEXT_DIGITS22, x, y, text, LCD_TEXT_NOT_INVERTED);
    lcd_text_finish(draw_digits22(x, y, text));
}
