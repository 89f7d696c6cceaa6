// Writes the four glyph tables and the icon sheet as PNG images at 4x, so the pixel art can be
// looked at as the LCD shows it. Usage: glyph-sheets OUTPUT_DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/pictures/frame_image.h"
#include "tables/glyphs.h"
#include "tables/icons.h"

namespace {

constexpr int SCALE = 4;

// One bool per pixel, row after row, all blank at the start. set() drops points outside the
// canvas, so the sheet functions draw without checking bounds themselves.
struct Canvas {
    int width;
    int height;
    std::vector<bool> pixels;

    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {}

    void set(int x, int y)
    {
        if (x >= 0 && x < width && y >= 0 && y < height) {
            pixels[static_cast<std::size_t>(y) * width + x] = true;
        }
    }
};

bool save(const Canvas& canvas, const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string png = mono_image_to_png(canvas.pixels, canvas.width, canvas.height, SCALE);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    // A stream that could not be opened stays failed through write(), so this one test reports a
    // missing directory as well as a failed write.
    if (!out) {
        std::fprintf(stderr, "glyph-sheets: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Glyphs in rows of 16, one blank pixel between cells.
Canvas font5_sheet()
{
    // A glyph takes 5 columns by 8 rows of its 7 by 10 cell, which leaves two blank pixels each
    // way.
    constexpr int cell_w = 7;
    constexpr int cell_h = 10;
    // Adding 15 before dividing rounds a part-filled last row up: 100 glyphs would need 115 / 16 =
    // 7 rows.
    Canvas c(16 * cell_w + 1, (FONT5_GLYPHS + 15) / 16 * cell_h + 1);
    for (int g = 0; g < FONT5_GLYPHS; ++g) {
        const int ox = 1 + (g % 16) * cell_w;
        const int oy = 1 + (g / 16) * cell_h;
        for (int k = 0; k < 5; ++k) {
            const uint8_t b = font5_glyphs[5 * g + k];
            for (int r = 0; r < 8; ++r) {
                // The top pixel of a column is the high bit here; the other tables are read with
                // the low bit on top.
                if ((b & (0x80 >> r)) != 0) {
                    c.set(ox + k, oy + r);
                }
            }
        }
    }
    return c;
}

Canvas font8_sheet()
{
    constexpr int cell = 10;
    Canvas c(16 * cell + 1, (FONT8_GLYPHS + 15) / 16 * cell + 1);
    for (int g = 0; g < FONT8_GLYPHS; ++g) {
        const int ox = 1 + (g % 16) * cell;
        const int oy = 1 + (g / 16) * cell;
        for (int k = 0; k < 8; ++k) {
            const uint8_t b = font8_glyphs[8 * g + k];
            for (int r = 0; r < 8; ++r) {
                if ((b & (1u << r)) != 0) {
                    c.set(ox + k, oy + r);
                }
            }
        }
    }
    return c;
}

Canvas digits18_sheet()
{
    // Three pages of 8 rows make 24, and a one-pixel border on each side brings the height to 26.
    Canvas c(DIGITS18_STRIP + 2, 26);
    for (int page = 0; page < 3; ++page) {
        for (int s = 0; s < DIGITS18_STRIP; ++s) {
            const uint8_t b = digits18_glyphs[DIGITS18_STRIP * page + s];
            for (int r = 0; r < 8; ++r) {
                if ((b & (1u << r)) != 0) {
                    c.set(1 + s, 1 + 8 * page + r);
                }
            }
        }
    }
    return c;
}

Canvas digits22_sheet()
{
    constexpr int digits = 10;
    // The table starts at the character DIGITS22_FIRST, so '0' sits this many slots in. Slots
    // outside the ten digits are not drawn.
    constexpr int first_digit_slot = '0' - DIGITS22_FIRST;
    Canvas c(digits * 24 + 1, 34);
    for (int d = 0; d < digits; ++d) {
        const int slot = first_digit_slot + d;
        for (int page = 0; page < 4; ++page) {
            for (int k = 0; k < 22; ++k) {
                // Within a slot the bytes run page by page, 22 columns to a page, four pages from
                // top to bottom.
                const uint8_t b = digits22_glyphs[DIGITS22_SLOT_BYTES * slot + 22 * page + k];
                for (int r = 0; r < 8; ++r) {
                    if ((b & (1u << r)) != 0) {
                        c.set(1 + 24 * d + k, 1 + 8 * page + r);
                    }
                }
            }
        }
    }
    return c;
}

// The sheet as stored, with one blank pixel between icons.
Canvas icon_sheet_image()
{
    Canvas c(4 * 33 + 1, 2 * 33 + 1);
    for (int page = 0; page < 8; ++page) {
        for (int col = 0; col < ICON_SHEET_WIDTH; ++col) {
            const uint8_t b = icon_sheet[ICON_SHEET_WIDTH * page + col];
            for (int r = 0; r < 8; ++r) {
                if ((b & (1u << r)) != 0) {
                    const int y = 8 * page + r;
                    // The division adds one pixel for each icon border passed: column 31 lands on
                    // x = 32 and column 32 on x = 34, so x = 33 stays blank. Rows work the same
                    // way.
                    c.set(1 + col + col / 32, 1 + y + y / 32);
                }
            }
        }
    }
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: glyph-sheets OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // The && chain stops at the first sheet that fails, so later ones are not written. The
    // directory must already exist, since opening a file does not create it.
    const bool ok = save(font5_sheet(), dir + "/font5.png") && save(font8_sheet(), dir + "/font8.png") &&
                    save(digits18_sheet(), dir + "/digits18.png") &&
                    save(digits22_sheet(), dir + "/digits22.png") && save(icon_sheet_image(), dir + "/icons.png");
    return ok ? 0 : 1;
}
