#include "frame_image.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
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

namespace {

// PNG colour types this unit writes and reads.
constexpr uint8_t PNG_GREY = 0;
constexpr uint8_t PNG_RGB = 2;

// `raw` holds the rows, each led by its filter byte.
std::string png_from_rows(const std::vector<uint8_t>& raw, int width, int height, uint8_t colour_type)
{
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put_u32(header, static_cast<uint32_t>(width));
    put_u32(header, static_cast<uint32_t>(height));
    header.push_back(8);  // bit depth
    header.push_back(static_cast<char>(colour_type));
    header += std::string("\x00\x00\x00", 3);  // deflate, no filter method, no interlace
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", zlib_stored(raw));
    put_chunk(png, "IEND", std::string());
    return png;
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
    return png_from_rows(raw, out_width, out_height, PNG_GREY);
}

std::string rgb_image_to_png(const std::vector<uint8_t>& rgb, int width, int height, int scale)
{
    if (scale < 1) {
        scale = 1;
    }
    const int out_width = width * scale;
    const int out_height = height * scale;
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(out_height) * (3 * out_width + 1));
    for (int y = 0; y < out_height; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < out_width; ++x) {
            const std::size_t at = 3 * (static_cast<std::size_t>(y / scale) * width + x / scale);
            raw.insert(raw.end(), rgb.begin() + static_cast<std::ptrdiff_t>(at),
                       rgb.begin() + static_cast<std::ptrdiff_t>(at + 3));
        }
    }
    return png_from_rows(raw, out_width, out_height, PNG_RGB);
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

namespace {

bool refuse_frame(LcdFrame& frame, std::string& error, std::string reason)
{
    std::memset(frame.bytes, 0, sizeof frame.bytes);
    error = std::move(reason);
    return false;
}

void set_pixel(LcdFrame& frame, int x, int y)
{
    frame.bytes[LCD_WIDTH * (y / 8) + x] |= pixel_bit_mask[y % 8];
}

uint32_t get_u32(const std::string& s, std::size_t at)
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3]));
}

// Undoes zlib_stored: stored deflate blocks only (a compressing writer's output is refused).
bool zlib_unstore(const std::string& z, std::vector<uint8_t>& raw, std::string& error)
{
    if (z.size() < 6 || (static_cast<uint8_t>(z[0]) & 0x0F) != 8 ||
        ((static_cast<uint8_t>(z[0]) << 8) | static_cast<uint8_t>(z[1])) % 31 != 0 ||
        (static_cast<uint8_t>(z[1]) & 0x20) != 0) {
        error = "bad zlib header";
        return false;
    }
    std::size_t pos = 2;
    for (;;) {
        if (pos + 5 > z.size()) {
            error = "image data cut short";
            return false;
        }
        const auto head = static_cast<uint8_t>(z[pos]);
        if ((head & 0x06) != 0) {
            error = "compressed image data; only the stored form that zr50 writes is read";
            return false;
        }
        const std::size_t n = static_cast<uint8_t>(z[pos + 1]) | (static_cast<uint8_t>(z[pos + 2]) << 8);
        const std::size_t check = static_cast<uint8_t>(z[pos + 3]) | (static_cast<uint8_t>(z[pos + 4]) << 8);
        if ((n ^ check) != 0xFFFF) {
            error = "bad stored block length";
            return false;
        }
        pos += 5;
        if (n > z.size() - pos) {
            error = "image data cut short";
            return false;
        }
        raw.insert(raw.end(), z.begin() + static_cast<std::ptrdiff_t>(pos),
                   z.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
        if ((head & 1) != 0) {
            return true;
        }
    }
}

}  // namespace

bool frame_from_pbm(const std::string& data, LcdFrame& frame, std::string& error)
{
    std::memset(frame.bytes, 0, sizeof frame.bytes);
    std::size_t pos = 0;
    const auto skip_blanks = [&] {
        while (pos < data.size()) {
            if (data[pos] == '#') {
                while (pos < data.size() && data[pos] != '\n') {
                    ++pos;
                }
            } else if (std::isspace(static_cast<unsigned char>(data[pos])) != 0) {
                ++pos;
            } else {
                return;
            }
        }
    };
    const auto number = [&](int& value) {
        skip_blanks();
        value = 0;
        const std::size_t start = pos;
        while (pos < data.size() && pos - start < 6 && data[pos] >= '0' && data[pos] <= '9') {
            value = value * 10 + (data[pos++] - '0');
        }
        return pos > start;
    };
    if (data.compare(0, 2, "P1") != 0) {
        return refuse_frame(frame, error, "not a plain PBM (P1)");
    }
    pos = 2;
    int width = 0;
    int height = 0;
    if (!number(width) || !number(height) || width != LCD_WIDTH || height != LCD_HEIGHT) {
        return refuse_frame(frame, error, "PBM is not 114 x 64");
    }
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        for (int x = 0; x < LCD_WIDTH; ++x) {
            skip_blanks();
            if (pos >= data.size() || (data[pos] != '0' && data[pos] != '1')) {
                return refuse_frame(frame, error, "PBM pixels cut short or not 0/1");
            }
            if (data[pos++] == '1') {
                set_pixel(frame, x, y);
            }
        }
    }
    return true;
}

bool frame_from_png(const std::string& data, LcdFrame& frame, std::string& error)
{
    std::memset(frame.bytes, 0, sizeof frame.bytes);
    if (data.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) {
        return refuse_frame(frame, error, "not a PNG");
    }
    std::size_t pos = 8;
    std::string header;
    std::string zdata;
    bool ended = false;
    while (!ended) {
        if (pos + 12 > data.size()) {
            return refuse_frame(frame, error, "PNG cut short");
        }
        const uint32_t length = get_u32(data, pos);
        if (length > data.size() - pos - 12) {
            return refuse_frame(frame, error, "PNG chunk runs past the end");
        }
        const std::string type = data.substr(pos + 4, 4);
        const auto* body = reinterpret_cast<const uint8_t*>(data.data() + pos + 4);
        if (crc32_of(body, length + 4) != get_u32(data, pos + 8 + length)) {
            return refuse_frame(frame, error, "PNG chunk " + type + " fails its CRC");
        }
        const std::string content = data.substr(pos + 8, length);
        if (type == "IHDR") {
            header = content;
        } else if (type == "IDAT") {
            zdata += content;
        } else if (type == "IEND") {
            ended = true;
        }
        pos += 12 + length;
    }
    if (header.size() != 13) {
        return refuse_frame(frame, error, "PNG without a header");
    }
    const uint32_t width = get_u32(header, 0);
    const uint32_t height = get_u32(header, 4);
    const auto depth = static_cast<uint8_t>(header[8]);
    const auto colour = static_cast<uint8_t>(header[9]);
    if (depth != 8 || (colour != PNG_GREY && colour != PNG_RGB) || header[10] != 0 || header[11] != 0 ||
        header[12] != 0) {
        return refuse_frame(frame, error, "PNG is not 8-bit greyscale or RGB without interlace");
    }
    if (width == 0 || width % LCD_WIDTH != 0 || height != width / LCD_WIDTH * LCD_HEIGHT) {
        return refuse_frame(frame, error, "PNG is not 114 x 64 at a whole scale");
    }
    const std::size_t scale = width / LCD_WIDTH;
    const std::size_t channels = colour == PNG_RGB ? 3 : 1;
    const std::size_t row_bytes = 1 + channels * width;
    std::vector<uint8_t> raw;
    std::string reason;
    if (!zlib_unstore(zdata, raw, reason)) {
        return refuse_frame(frame, error, "PNG: " + reason);
    }
    if (raw.size() != row_bytes * height) {
        return refuse_frame(frame, error, "PNG image data has the wrong size");
    }
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * scale * row_bytes;
        if (raw[row] != 0) {
            return refuse_frame(frame, error, "PNG rows are filtered; only unfiltered rows are read");
        }
        for (int x = 0; x < LCD_WIDTH; ++x) {
            const std::size_t at = row + 1 + static_cast<std::size_t>(x) * scale * channels;
            unsigned sum = 0;
            for (std::size_t c = 0; c < channels; ++c) {
                sum += raw[at + c];
            }
            // Dark pixels are black and the ground is LCD_GROUND_GREY: split at mid-grey.
            if (sum < 0x80 * channels) {
                set_pixel(frame, x, y);
            }
        }
    }
    return true;
}

bool read_frame_file(const std::string& path, LcdFrame& frame, std::string& error)
{
    std::memset(frame.bytes, 0, sizeof frame.bytes);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return refuse_frame(frame, error, ec ? ec.message() : "not a regular file");
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > FRAME_FILE_MAX_BYTES) {
        return refuse_frame(frame, error, ec ? ec.message() : "too large for a frame");
    }
    std::ifstream in(path, std::ios::binary);
    std::string data(static_cast<std::size_t>(size), '\0');
    if (!in || !in.read(data.data(), static_cast<std::streamsize>(size))) {
        return refuse_frame(frame, error, std::string("cannot read: ") + std::strerror(errno));
    }
    if (data.compare(0, 4, "\x89PNG") == 0) {
        return frame_from_png(data, frame, error);
    }
    if (data.compare(0, 2, "P1") == 0) {
        return frame_from_pbm(data, frame, error);
    }
    if (!frame_from_text(data, frame)) {
        return refuse_frame(frame, error, "neither PNG, PBM nor 64 lines of 114 '#'/'.'");
    }
    return true;
}
