// How long presenting one LCD frame into the window's 229 x 133 picture takes, written as whole
// scanlines (what the window does) and, for comparison, one QImage::setPixel per picture pixel.
// The window needs the first well under its 50 ms cycle: the goal is under 10 us a frame, and at
// least 50 times faster than the pixel-by-pixel way.
#include <benchmark/benchmark.h>

#include <QImage>

#include <cstdint>

#include "display/lcd.h"
#include "lcd/lcd_picture.h"

namespace {

// Two different, busy frames, so no frame repeats the one before it.
LcdFrame test_frame(uint32_t seed)
{
    LcdFrame frame{};
    for (uint8_t& byte : frame.bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(seed >> 24);
    }
    return frame;
}

// The way the window must not do it: every picture pixel through setPixel, into the same picture.
void picture_write_pixelwise(QImage& picture, const LcdFrame& frame)
{
    for (int x = 0; x < LCD_WIDTH; ++x) {
        for (int y = 0; y < LCD_HEIGHT; ++y) {
            const uint c = lcd_frame_pixel(frame, x, y) ? LCD_DARK_INDEX : LCD_GROUND_INDEX;
            picture.setPixel(2 * x, 2 * y, c);
            picture.setPixel(2 * x + 1, 2 * y, c);
            picture.setPixel(2 * x, 2 * y + 1, c);
            picture.setPixel(2 * x + 1, 2 * y + 1, c);
        }
    }
}

void BM_present_scanlines(benchmark::State& state)
{
    QImage picture = lcd_picture_blank();
    const LcdFrame frames[2] = {test_frame(1), test_frame(2)};
    int i = 0;
    for (auto _ : state) {
        lcd_picture_write(picture, frames[i ^= 1]);
        benchmark::DoNotOptimize(picture.constBits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_present_scanlines);

void BM_present_setpixel(benchmark::State& state)
{
    QImage picture = lcd_picture_blank();
    const LcdFrame frames[2] = {test_frame(1), test_frame(2)};
    int i = 0;
    for (auto _ : state) {
        picture_write_pixelwise(picture, frames[i ^= 1]);
        benchmark::DoNotOptimize(picture.constBits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_present_setpixel);

// The whole of Panel::present_lcd in the window and the picture's write when it is read, as a
// paint reads it: comparison with the last frame, the repaint request and the write, for a frame
// that changed and for one that did not.
void BM_lcd_picture_present_changed(benchmark::State& state)
{
    LcdPicture widget;
    const LcdFrame frames[2] = {test_frame(1), test_frame(2)};
    int i = 0;
    for (auto _ : state) {
        widget.present(frames[i ^= 1]);
        benchmark::DoNotOptimize(widget.picture().constBits());
    }
}
BENCHMARK(BM_lcd_picture_present_changed);

void BM_lcd_picture_present_unchanged(benchmark::State& state)
{
    LcdPicture widget;
    const LcdFrame frame = test_frame(1);
    widget.present(frame);
    for (auto _ : state) {
        widget.present(frame);
        benchmark::DoNotOptimize(widget.picture().constBits());
    }
}
BENCHMARK(BM_lcd_picture_present_unchanged);

}  // namespace
