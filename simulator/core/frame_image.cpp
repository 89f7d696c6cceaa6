#include "frame_image.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cctype>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

// The light LCD ground of the PNG images; dark pixels are black.
constexpr uint8_t LCD_GROUND_GREY = 0xC8;

uint32_t crc32_of(const uint8_t* data, std::size_t size, uint32_t crc = 0)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

void put_u32(std::string& out, uint32_t v)
{
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

void put_chunk(std::string& out, const char* type, const std::string& data)
{
    put_u32(out, static_cast<uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    put_u32(out, crc32_of(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
}

// A zlib stream of stored (uncompressed) deflate blocks: no compression library needed, and the
// images are small.
std::string zlib_stored(const std::vector<uint8_t>& raw)
{
    std::string out;
    out.push_back(0x78);
    out.push_back(0x01);
    std::size_t pos = 0;
    do {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        const bool last = pos + n == raw.size();
        out.push_back(static_cast<char>(last ? 1 : 0));
        out.push_back(static_cast<char>(n & 0xFF));
        out.push_back(static_cast<char>(n >> 8));
        out.push_back(static_cast<char>(~n & 0xFF));
        out.push_back(static_cast<char>((~n >> 8) & 0xFF));
        out.append(reinterpret_cast<const char*>(raw.data() + pos), n);
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1;
    uint32_t b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put_u32(out, (b << 16) | a);
    return out;
}

}  // namespace

std::string mono_image_to_png(const std::vector<bool>& pixels, int width, int height, int scale)
{
    if (scale < 1) {
        scale = 1;
    }
    const int out_width = width * scale;
    const int out_height = height * scale;
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(out_height) * (out_width + 1));
    for (int y = 0; y < out_height; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < out_width; ++x) {
            const bool on = pixels[static_cast<std::size_t>(y / scale) * width + x / scale];
            raw.push_back(on ? 0 : LCD_GROUND_GREY);
        }
    }
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put_u32(header, static_cast<uint32_t>(out_width));
    put_u32(header, static_cast<uint32_t>(out_height));
    header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit greyscale, no interlace
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", zlib_stored(raw));
    put_chunk(png, "IEND", std::string());
    return png;
}

std::string frame_to_text(const LcdFrame& frame)
{
    std::string text;
    text.reserve(LCD_HEIGHT * (LCD_WIDTH + 1));
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        for (int x = 0; x < LCD_WIDTH; ++x) {
            text.push_back(lcd_frame_pixel(frame, x, y) ? '#' : '.');
        }
        text.push_back('\n');
    }
    return text;
}

bool frame_from_text(const std::string& text, LcdFrame& frame)
{
    std::memset(frame.bytes, 0, sizeof frame.bytes);
    std::size_t pos = 0;
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        for (int x = 0; x < LCD_WIDTH; ++x, ++pos) {
            if (pos >= text.size()) {
                return false;
            }
            if (text[pos] == '#') {
                frame.bytes[LCD_WIDTH * (y / 8) + x] |= pixel_bit_mask[y % 8];
            } else if (text[pos] != '.') {
                std::memset(frame.bytes, 0, sizeof frame.bytes);
                return false;
            }
        }
        if (pos >= text.size() || text[pos] != '\n') {
            std::memset(frame.bytes, 0, sizeof frame.bytes);
            return false;
        }
        ++pos;
    }
    return true;
}

std::string frame_to_pbm(const LcdFrame& frame)
{
    std::string pbm = "P1\n114 64\n";
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        for (int x = 0; x < LCD_WIDTH; ++x) {
            if (x > 0) {
                pbm.push_back(' ');
            }
            pbm.push_back(lcd_frame_pixel(frame, x, y) ? '1' : '0');
        }
        pbm.push_back('\n');
    }
    return pbm;
}

std::string frame_to_png(const LcdFrame& frame, int scale)
{
    std::vector<bool> pixels(static_cast<std::size_t>(LCD_WIDTH) * LCD_HEIGHT);
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        for (int x = 0; x < LCD_WIDTH; ++x) {
            pixels[static_cast<std::size_t>(y) * LCD_WIDTH + x] = lcd_frame_pixel(frame, x, y);
        }
    }
    return mono_image_to_png(pixels, LCD_WIDTH, LCD_HEIGHT, scale);
}

namespace {

bool ends_with(const std::string& s, const char* suffix)
{
    const std::size_t n = std::strlen(suffix);
    if (s.size() < n) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const char c = s[s.size() - n + i];
        if (std::tolower(static_cast<unsigned char>(c)) != suffix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool write_frame_file(const LcdFrame& frame, const std::string& path, std::string& error)
{
    std::string data;
    if (ends_with(path, ".png")) {
        data = frame_to_png(frame, FRAME_FILE_PNG_SCALE);
    } else if (ends_with(path, ".pbm")) {
        data = frame_to_pbm(frame);
    } else {
        data = frame_to_text(frame);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = std::string("cannot open for writing: ") + std::strerror(errno);
        return false;
    }
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) {
        error = std::string("cannot write: ") + std::strerror(errno);
        return false;
    }
    return true;
}
