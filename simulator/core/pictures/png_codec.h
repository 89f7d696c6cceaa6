// PNG images without a compression library: 8-bit greyscale or RGB, rows unfiltered, the zlib
// data in stored (uncompressed) deflate blocks. The writer gives that form; the reader takes back
// that form only, from any writer, and says why it refuses anything else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// PNG colour types, with their numbers in the header.
enum class PngColour : uint8_t { Grey = 0, Rgb = 2 };

struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    PngColour colour = PngColour::Grey;
    std::vector<uint8_t> pixels;  // row-major; one byte a pixel (grey) or three (R, G, B)
};

// The light LCD ground of the monochrome images; dark pixels are black.
constexpr uint8_t LCD_GROUND_GREY = 0xC8;

// `image.pixels` must hold width x height pixels.
std::string png_encode(const PngImage& image);
// On anything but the form above returns false and puts the reason into `error`; `image` is
// then empty.
bool png_decode(const std::string& data, PngImage& image, std::string& error);

// Any monochrome picture (row-major, true = dark) as an 8-bit greyscale PNG, `scale` pixels a pixel.
std::string mono_image_to_png(const std::vector<bool>& pixels, int width, int height, int scale);
// A colour picture (row-major, 3 bytes R, G, B a pixel) as an 8-bit RGB PNG, `scale` pixels a pixel.
std::string rgb_image_to_png(const std::vector<uint8_t>& rgb, int width, int height, int scale);
