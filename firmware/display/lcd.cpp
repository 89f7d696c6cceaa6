#include "display/lcd.h"

#include <cstring>

#include "display/lcd_text.h"
#include "tables/icons.h"

LcdFrame lcd_frame;

const uint8_t pixel_bit_mask[8] = {1, 2, 4, 8, 16, 32, 64, 128};

namespace {

constexpr int ICON_SIZE = 32;
constexpr int ICON_PAGES = 4;
constexpr uint64_t EVERY_BYTE = 0x0101010101010101u;

uint64_t load_eight(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void or_eight(uint8_t* p, uint64_t bits)
{
    const uint64_t v = load_eight(p) | bits;
    std::memcpy(p, &v, sizeof v);
}

}  // namespace

// The text layer goes with the frame: what was read from the last picture is gone with it.
void lcd_clear()
{
    lcd_text_clear();
    for (uint8_t& b : lcd_frame.bytes) {
        b = 0;
    }
}

// Eight columns at a time in one 64-bit word, each byte shifted on its own: the masks drop what a
// shift carries from one byte into its neighbour. The last eight may overlap the eight before,
// which only sets the same pixels twice.
void lcd_set_columns(uint8_t x, uint8_t y, const uint8_t* bits, uint8_t count)
{
    if (y >= LCD_HEIGHT || x + count > LCD_WIDTH || count < 8) {  // rows that wrap or clip, columns past the edge
        for (uint8_t k = 0; k < count; ++k) {
            lcd_set_column_bits(static_cast<uint8_t>(x + k), y, bits[k]);
        }
        return;
    }
    const int page = y / 8;
    const int shift = y % 8;
    uint8_t* upper = &lcd_frame.bytes[LCD_WIDTH * page + x];
    uint8_t* lower = shift != 0 && page + 1 < LCD_PAGES ? upper + LCD_WIDTH : nullptr;
    const uint64_t upper_mask = EVERY_BYTE * static_cast<uint8_t>(0xFF << shift);
    const uint64_t lower_mask = EVERY_BYTE * static_cast<uint8_t>(0xFF >> (8 - shift));
    for (int k = 0;; k += 8) {
        if (k > count - 8) {
            k = count - 8;
        }
        const uint64_t b = load_eight(bits + k);
        or_eight(upper + k, (b << shift) & upper_mask);
        if (lower != nullptr) {
            or_eight(lower + k, (b >> (8 - shift)) & lower_mask);
        }
        if (k == count - 8) {
            return;
        }
    }
}

// Bresenham, walked from (x0, y0): the minor coordinate moves only when the decision value is
// strictly positive, so a tie favours the major axis and the pixels depend on the direction.
// Each plotted coordinate keeps its low 8 bits, which is how negative points wrap off-screen.
void lcd_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t on)
{
    const int32_t dx = x1 > x0 ? x1 - x0 : x0 - x1;
    const int32_t dy = y1 > y0 ? y1 - y0 : y0 - y1;
    const int32_t sx = x0 > x1 ? -1 : 1;
    const int32_t sy = y0 > y1 ? -1 : 1;
    int32_t x = x0;
    int32_t y = y0;

    if (dx >= dy) {
        int32_t d = 2 * dy - dx;
        for (int32_t i = 0; i <= dx; ++i) {
            lcd_pixel(static_cast<uint8_t>(x), static_cast<uint8_t>(y), on);
            if (d > 0) {
                y += sy;
                d += 2 * dy - 2 * dx;
            } else {
                d += 2 * dy;
            }
            x += sx;
        }
    } else {
        int32_t d = 2 * dx - dy;
        for (int32_t i = 0; i <= dy; ++i) {
            lcd_pixel(static_cast<uint8_t>(x), static_cast<uint8_t>(y), on);
            if (d > 0) {
                x += sx;
                d += 2 * dx - 2 * dy;
            } else {
                d += 2 * dx;
            }
            y += sy;
        }
    }
}

void lcd_rect(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, uint8_t on)
{
    lcd_line(x0, y0, x0, y1, on);
    lcd_line(x0, y0, x1, y0, on);
    lcd_line(x1, y0, x1, y1, on);
    lcd_line(x0, y1, x1, y1, on);
}

void lcd_fill(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, uint8_t on)
{
    // The 8-bit counter stops at x1 before it could wrap, since x < x1 <= 255.
    for (uint8_t x = x0; x < x1; ++x) {
        lcd_line(x, y0, x, y1, on);
    }
}

// Whole bytes are copied: the icon's 32 x 32 area takes the icon's pixels, on and off alike.
// An index above 7 draws nothing.
void lcd_icon(uint8_t index)
{
    if (index >= ICON_COUNT) {
        return;
    }
    const int first_page = index == 0 ? 1 : 2;
    const int first_column = index == 0 ? 3 : 4;
    const int source = 512 * (index / 4) + ICON_SIZE * (index % 4);
    for (int q = 0; q < ICON_PAGES; ++q) {
        for (int k = 0; k < ICON_SIZE; ++k) {
            lcd_frame.bytes[LCD_WIDTH * (first_page + q) + first_column + k] =
                icon_sheet[source + ICON_SHEET_WIDTH * q + k];
        }
    }
}
