#include "core/pictures/frame_diff.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/pictures/frame_image.h"

FrameDifference compare_frames(const LcdFrame& actual, const LcdFrame& expected)
{
    FrameDifference difference;
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        for (int x = 0; x < LCD_WIDTH; ++x) {
            if (lcd_frame_pixel(actual, x, y) != lcd_frame_pixel(expected, x, y) && difference.pixels++ == 0) {
                difference.first_x = x;
                difference.first_y = y;
            }
        }
    }
    return difference;
}

std::string frame_difference_png(const LcdFrame& actual, const LcdFrame& expected)
{
    constexpr uint8_t GROUND = 0xC8;  // the light LCD colour of the frame PNGs
    std::vector<uint8_t> rgb(static_cast<std::size_t>(3 * LCD_WIDTH * LCD_HEIGHT));
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        for (int x = 0; x < LCD_WIDTH; ++x) {
            const bool on = lcd_frame_pixel(actual, x, y);
            const bool differs = on != lcd_frame_pixel(expected, x, y);
            uint8_t* px = &rgb[3 * (static_cast<std::size_t>(y) * LCD_WIDTH + x)];
            px[0] = differs ? 0xFF : on ? 0 : GROUND;
            px[1] = differs ? 0x00 : on ? 0 : GROUND;
            px[2] = differs ? 0x00 : on ? 0 : GROUND;
        }
    }
    return rgb_image_to_png(rgb, LCD_WIDTH, LCD_HEIGHT, FRAME_FILE_PNG_SCALE);
}
