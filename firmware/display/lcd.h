// The 114 x 64 monochrome LCD frame and the primitives that draw into it.
// Every pixel goes through lcd_pixel, the one place that clips.
#pragma once

#include <cstdint>

constexpr int LCD_WIDTH = 114;
constexpr int LCD_HEIGHT = 64;
constexpr int LCD_PAGES = 8;
constexpr int LCD_FRAME_BYTES = LCD_WIDTH * LCD_PAGES;  // 912

// Page-major: byte 114 * page + x holds column x, rows 8 * page .. 8 * page + 7, bit 0 on top.
struct LcdFrame {
    uint8_t bytes[LCD_FRAME_BYTES];
};

extern LcdFrame lcd_frame;
extern const uint8_t pixel_bit_mask[8];

void lcd_clear();
void lcd_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t on);
void lcd_rect(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, uint8_t on);
void lcd_fill(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, uint8_t on);
void lcd_icon(uint8_t index);

// Sets (on != 0) or clears pixel (x, y); the one place that clips. Inline because every glyph
// pixel of every text goes through it, which makes it most of a cycle's time.
inline void lcd_pixel(uint8_t x, uint8_t y, uint8_t on)
{
    if (x >= LCD_WIDTH || y >= LCD_HEIGHT) {
        return;
    }
    uint8_t& b = lcd_frame.bytes[LCD_WIDTH * (y / 8) + x];
    const uint8_t mask = pixel_bit_mask[y % 8];
    if (on == 0) {
        b = static_cast<uint8_t>(b & ~mask);
    } else {
        b = static_cast<uint8_t>(b | mask);
    }
}

// Sets pixel (x, y + r) for every set bit r of `bits`, exactly as lcd_pixel(x, y + r, 1) would one
// pixel at a time (rows wrap modulo 256, then clip), but a whole column of a glyph at once: the
// bold digits would otherwise spend most of a cycle in lcd_pixel.
inline void lcd_set_column_bits(uint8_t x, uint8_t y, uint8_t bits)
{
    if (bits == 0 || x >= LCD_WIDTH) {
        return;
    }
    if (y > 255 - 7) {  // some rows wrap past 255 onto the top of the display
        for (int r = 0; r < 8; ++r) {
            if ((bits & (1u << r)) != 0) {
                lcd_pixel(x, static_cast<uint8_t>(y + r), 1);
            }
        }
        return;
    }
    if (y >= LCD_HEIGHT) {
        return;
    }
    const int page = y / 8;
    const int shift = y % 8;
    uint8_t& upper = lcd_frame.bytes[LCD_WIDTH * page + x];
    upper = static_cast<uint8_t>(upper | (bits << shift));
    if (shift != 0 && page + 1 < LCD_PAGES) {
        uint8_t& lower = lcd_frame.bytes[LCD_WIDTH * (page + 1) + x];
        lower = static_cast<uint8_t>(lower | (bits >> (8 - shift)));
    }
}

// ORs `count` glyph columns into rows y .. y + 7 from column x on, exactly as lcd_set_column_bits
// on each column in turn (columns wrap modulo 256). A glyph's page is one call: the columns then
// need no clipping of their own and the loop is plain enough for any compiler to unroll.
void lcd_set_columns(uint8_t x, uint8_t y, const uint8_t* bits, uint8_t count);

// The one reader of the page layout: presentation, image writers and tests use it.
inline bool lcd_frame_pixel(const LcdFrame& frame, int x, int y)
{
    if (x < 0 || x >= LCD_WIDTH || y < 0 || y >= LCD_HEIGHT) {
        return false;
    }
    return (frame.bytes[LCD_WIDTH * (y / 8) + x] & pixel_bit_mask[y % 8]) != 0;
}
