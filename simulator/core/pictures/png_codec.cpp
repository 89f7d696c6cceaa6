#include "core/pictures/png_codec.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "core/text/outside_text.h"

namespace {

const std::string PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);
// Bytes of a chunk besides its data: length, type, CRC.
constexpr std::size_t CHUNK_OVERHEAD = 12;
constexpr std::size_t HEADER_SIZE = 13;
// PNG's limit for a width or height.
constexpr uint32_t PNG_SIDE_MAX = 0x7FFFFFFFu;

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
        raw.insert(
            raw.end(), z.begin() + static_cast<std::ptrdiff_t>(pos), z.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
        if ((head & 1) != 0) {
            return true;
        }
    }
}

std::size_t channels_of(PngColour colour)
{
    return colour == PngColour::Rgb ? 3 : 1;
}

bool refuse(PngImage& image, std::string& error, std::string reason)
{
    image = PngImage{};
    error = std::move(reason);
    return false;
}

}  // namespace

std::string png_encode(const PngImage& image)
{
    const std::size_t row_size = channels_of(image.colour) * image.width;
    std::vector<uint8_t> raw;
    raw.reserve(image.height * (row_size + 1));
    for (std::size_t y = 0; y < image.height; ++y) {
        raw.push_back(0);  // filter: none
        const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y * row_size);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(row_size));
    }
    std::string png = PNG_SIGNATURE;
    std::string header;
    put_u32(header, image.width);
    put_u32(header, image.height);
    header.push_back(8);  // bit depth
    header.push_back(static_cast<char>(image.colour));
    header += std::string("\x00\x00\x00", 3);  // deflate, no filter method, no interlace
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", zlib_stored(raw));
    put_chunk(png, "IEND", std::string());
    return png;
}

bool png_decode(const std::string& data, PngImage& image, std::string& error)
{
    image = PngImage{};
    if (data.compare(0, PNG_SIGNATURE.size(), PNG_SIGNATURE) != 0) {
        return refuse(image, error, "not a PNG");
    }
    std::size_t pos = PNG_SIGNATURE.size();
    std::string header;
    std::string zdata;
    bool ended = false;
    while (!ended) {
        if (pos + CHUNK_OVERHEAD > data.size()) {
            return refuse(image, error, "PNG cut short");
        }
        const uint32_t length = get_u32(data, pos);
        if (length > data.size() - pos - CHUNK_OVERHEAD) {
            return refuse(image, error, "PNG chunk runs past the end");
        }
        const std::string type = data.substr(pos + 4, 4);
        const auto* body = reinterpret_cast<const uint8_t*>(data.data() + pos + 4);
        if (crc32_of(body, length + 4) != get_u32(data, pos + 8 + length)) {
            return refuse(image, error, "PNG chunk " + quote_text(type) + " fails its CRC");
        }
        if (type == "IHDR") {
            header = data.substr(pos + 8, length);
        } else if (type == "IDAT") {
            zdata.append(data, pos + 8, length);
        } else if (type == "IEND") {
            ended = true;
        }
        pos += CHUNK_OVERHEAD + length;
    }
    if (header.size() != HEADER_SIZE) {
        return refuse(image, error, "PNG without a header");
    }
    const uint32_t width = get_u32(header, 0);
    const uint32_t height = get_u32(header, 4);
    const auto depth = static_cast<uint8_t>(header[8]);
    const auto colour = static_cast<uint8_t>(header[9]);
    if (width == 0 || height == 0 || width > PNG_SIDE_MAX || height > PNG_SIDE_MAX) {
        return refuse(image, error, "PNG has no size");
    }
    if (depth != 8 ||
        (colour != static_cast<uint8_t>(PngColour::Grey) && colour != static_cast<uint8_t>(PngColour::Rgb)) ||
        header[10] != 0 || header[11] != 0 || header[12] != 0) {
        return refuse(image, error, "PNG is not 8-bit greyscale or RGB without interlace");
    }
    std::vector<uint8_t> raw;
    std::string reason;
    if (!zlib_unstore(zdata, raw, reason)) {
        return refuse(image, error, "PNG: " + reason);
    }
    // In 64 bits and compared by division: a header's width x height can exceed any buffer.
    const uint64_t row_size = channels_of(static_cast<PngColour>(colour)) * uint64_t{width};
    if (raw.size() % (row_size + 1) != 0 || raw.size() / (row_size + 1) != height) {
        return refuse(image, error, "PNG image data has the wrong size");
    }
    image.width = width;
    image.height = height;
    image.colour = static_cast<PngColour>(colour);
    const auto stride = static_cast<std::size_t>(row_size) + 1;  // fits: raw holds height rows of it
    image.pixels.reserve(raw.size() - height);
    for (std::size_t row = 0; row < raw.size(); row += stride) {
        if (raw[row] != 0) {
            return refuse(image, error, "PNG rows are filtered; only unfiltered rows are read");
        }
        image.pixels.insert(image.pixels.end(),
                            raw.begin() + static_cast<std::ptrdiff_t>(row + 1),
                            raw.begin() + static_cast<std::ptrdiff_t>(row + stride));
    }
    return true;
}

std::string mono_image_to_png(const std::vector<bool>& pixels, int width, int height, int scale)
{
    scale = std::max(scale, 1);
    PngImage image;
    image.width = static_cast<uint32_t>(width * scale);
    image.height = static_cast<uint32_t>(height * scale);
    image.colour = PngColour::Grey;
    image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < height * scale; ++y) {
        for (int x = 0; x < width * scale; ++x) {
            const bool on = pixels[static_cast<std::size_t>(y / scale) * width + x / scale];
            image.pixels.push_back(on ? 0 : LCD_GROUND_GREY);
        }
    }
    return png_encode(image);
}

std::string rgb_image_to_png(const std::vector<uint8_t>& rgb, int width, int height, int scale)
{
    scale = std::max(scale, 1);
    PngImage image;
    image.width = static_cast<uint32_t>(width * scale);
    image.height = static_cast<uint32_t>(height * scale);
    image.colour = PngColour::Rgb;
    image.pixels.reserve(3 * static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < height * scale; ++y) {
        for (int x = 0; x < width * scale; ++x) {
            const std::size_t at = 3 * (static_cast<std::size_t>(y / scale) * width + x / scale);
            image.pixels.insert(image.pixels.end(),
                                rgb.begin() + static_cast<std::ptrdiff_t>(at),
                                rgb.begin() + static_cast<std::ptrdiff_t>(at + 3));
        }
    }
    return png_encode(image);
}
