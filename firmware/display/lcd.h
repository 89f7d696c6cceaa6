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
void lcd_pixel(uint8_t x, uint8_t y, uint8_t on);
void lcd_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t on);
void lcd_rect(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, uint8_t on);
void lcd_fill(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, uint8_t on);
void lcd_icon(uint8_t index);

// The one reader of the page layout: presentation, image writers and tests use it.
inline bool lcd_frame_pixel(const LcdFrame& frame, int x, int y)
{
    if (x < 0 || x >= LCD_WIDTH || y < 0 || y >= LCD_HEIGHT) {
        return false;
    }
    return (frame.bytes[LCD_WIDTH * (y / 8) + x] & pixel_bit_mask[y % 8]) != 0;
}
