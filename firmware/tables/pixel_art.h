// Compile-time packing of pixel art into the LCD's column byte layouts.
//
// Art is written as one string literal per glyph or icon, one quoted row per line, '#' for a set
// pixel and '.' for a clear one, so a glyph can be read and changed in a diff.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pixel_art {

constexpr std::size_t length(const char* s)
{
    std::size_t n = 0;
    while (s[n] != '\0') {
        ++n;
    }
    return n;
}

// True when every piece of art has exactly width * height characters, all '#' or '.'.
template <std::size_t N>
constexpr bool well_formed(const char* const (&art)[N], std::size_t width, std::size_t height)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (length(art[i]) != width * height) {
            return false;
        }
        for (std::size_t k = 0; k < width * height; ++k) {
            if (art[i][k] != '#' && art[i][k] != '.') {
                return false;
            }
        }
    }
    return true;
}

constexpr bool set_at(const char* art, std::size_t width, std::size_t x, std::size_t y)
{
    return art[y * width + x] == '#';
}

// True when column `column` of every piece of art is clear, except the pieces listed in `allowed`.
template <std::size_t N>
constexpr bool column_clear(const char* const (&art)[N], std::size_t width, std::size_t height,
                            std::size_t column, const bool (&allowed)[N])
{
    for (std::size_t i = 0; i < N; ++i) {
        if (allowed[i]) {
            continue;
        }
        for (std::size_t y = 0; y < height; ++y) {
            if (set_at(art[i], width, column, y)) {
                return false;
            }
        }
    }
    return true;
}

// True when no piece of art has a set pixel outside columns x0..x1 and rows y0..y1.
template <std::size_t N>
constexpr bool inside(const char* const (&art)[N], std::size_t width, std::size_t height, std::size_t x0,
                      std::size_t x1, std::size_t y0, std::size_t y1)
{
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t y = 0; y < height; ++y) {
            for (std::size_t x = 0; x < width; ++x) {
                const bool outside = x < x0 || x > x1 || y < y0 || y > y1;
                if (outside && set_at(art[i], width, x, y)) {
                    return false;
                }
            }
        }
    }
    return true;
}

// True when every piece of art has a set pixel in row `top` and in row `bottom`: figures of one
// height line up in a number.
template <std::size_t N>
constexpr bool reaches_rows(const char* const (&art)[N], std::size_t width, std::size_t top, std::size_t bottom)
{
    for (std::size_t i = 0; i < N; ++i) {
        bool at_top = false;
        bool at_bottom = false;
        for (std::size_t x = 0; x < width; ++x) {
            at_top = at_top || set_at(art[i], width, x, top);
            at_bottom = at_bottom || set_at(art[i], width, x, bottom);
        }
        if (!at_top || !at_bottom) {
            return false;
        }
    }
    return true;
}

// The byte of one column of one 8-row page: bit r is row 8 * page + r, bit 0 on top. (The 5 x 7
// font counts its rows the other way, from bit 6 down, and packs itself.)
template <std::size_t Width, std::size_t Height>
constexpr uint8_t page_byte(const char* art, std::size_t column, std::size_t page)
{
    uint8_t b = 0;
    for (std::size_t r = 0; r < 8; ++r) {
        const std::size_t y = page * 8 + r;
        if (y < Height && set_at(art, Width, column, y)) {
            b = static_cast<uint8_t>(b | (1u << r));
        }
    }
    return b;
}

}  // namespace pixel_art
