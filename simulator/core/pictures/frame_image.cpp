#include "core/pictures/frame_image.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

#include "core/text/file_save.h"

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

namespace {

// The pixels of 64 lines of 114 '#'/'.' into a cleared frame; false at the first thing that is
// not, with whatever was read so far left in the frame.
bool text_pixels(const std::string& text, LcdFrame& frame)
{
    std::size_t pos = 0;
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        for (int x = 0; x < LCD_WIDTH; ++x, ++pos) {
            if (pos >= text.size()) {
                return false;
            }
            if (text[pos] == '#') {
                frame.bytes[LCD_WIDTH * (y / 8) + x] |= pixel_bit_mask[y % 8];
            } else if (text[pos] != '.') {
                return false;
            }
        }
        if (pos >= text.size() || text[pos] != '\n') {
            return false;
        }
        ++pos;
    }
    return true;
}

}  // namespace

bool frame_from_text(const std::string& text, LcdFrame& frame)
{
    std::memset(frame.bytes, 0, sizeof frame.bytes);
    if (text_pixels(text, frame)) {
        return true;
    }
    std::memset(frame.bytes, 0, sizeof frame.bytes);
    return false;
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
    FileSave save(path);
    std::string reason;
    if (!save.open(reason)) {
        error = "cannot open for writing: " + reason;
        return false;
    }
    save.write(data);
    if (!save.commit(reason)) {
        error = "cannot write: " + reason;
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
    PngImage image;
    if (!png_decode(data, image, error)) {
        return false;  // the frame is already cleared
    }
    if (image.width % LCD_WIDTH != 0 || image.height != image.width / LCD_WIDTH * LCD_HEIGHT) {
        return refuse_frame(frame, error, "PNG is not 114 x 64 at a whole scale");
    }
    const std::size_t scale = image.width / LCD_WIDTH;
    const std::size_t channels = image.colour == PngColour::Rgb ? 3 : 1;
    const std::size_t row_size = channels * image.width;
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * scale * row_size;
        for (int x = 0; x < LCD_WIDTH; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x) * scale * channels;
            unsigned sum = 0;
            for (std::size_t c = 0; c < channels; ++c) {
                sum += image.pixels[at + c];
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
