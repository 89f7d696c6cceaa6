#include "lcd_gif.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/pictures/gif_lzw.h"
#include "core/pictures/png_codec.h"
#include "core/text/file_save.h"

namespace {

constexpr uint8_t GROUND_INDEX = 0;
constexpr uint8_t DARK_INDEX = 1;
// Two colours: the smallest LZW code size a GIF allows.
constexpr int LZW_MIN_CODE_BITS = 2;

// Block introducers and labels of the GIF89a stream.
constexpr uint8_t EXTENSION_INTRODUCER = 0x21;
constexpr uint8_t GRAPHIC_CONTROL_LABEL = 0xF9;
constexpr uint8_t APPLICATION_LABEL = 0xFF;
constexpr uint8_t IMAGE_SEPARATOR = 0x2C;
constexpr uint8_t TRAILER = 0x3B;
// Screen descriptor's packed byte: a global colour table, colour resolution 8 bits a primary
// (stored as 7), not sorted, 2^(0 + 1) = 2 entries.
constexpr uint8_t SCREEN_FLAGS = 0x80 | (7 << 4) | 0;
// Graphic control's packed byte: disposal 1, "do not dispose", no user input, no transparency.
constexpr uint8_t DO_NOT_DISPOSE = 1 << 2;

void put_u16(std::string& out, int value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put_bytes(std::string& out, std::initializer_list<uint8_t> bytes)
{
    for (const uint8_t byte : bytes) {
        out.push_back(static_cast<char>(byte));
    }
}

// The header, the screen with its two-colour palette, and the loop for ever.
std::string gif_start()
{
    std::string out = "GIF89a";
    put_u16(out, LCD_GIF_WIDTH);
    put_u16(out, LCD_GIF_HEIGHT);
    put_bytes(out, {SCREEN_FLAGS, GROUND_INDEX, 0});
    put_bytes(out, {LCD_GROUND_GREY, LCD_GROUND_GREY, LCD_GROUND_GREY, 0, 0, 0});
    // NETSCAPE2.0 application extension: sub-block 1, loop count 0 = for ever (little-endian).
    put_bytes(out, {EXTENSION_INTRODUCER, APPLICATION_LABEL, 11});
    out += "NETSCAPE2.0";
    put_bytes(out, {3, 1, 0, 0, 0});
    return out;
}

// A rectangle of LCD pixels, edges included.
struct Box {
    int left = LCD_WIDTH;
    int top = LCD_HEIGHT;
    int right = -1;
    int bottom = -1;

    bool empty() const { return right < left; }
};

// The smallest box holding every pixel in which `a` and `b` differ. One XOR a column byte: bit r of
// page p is row 8p + r.
Box changed_box(const LcdFrame& a, const LcdFrame& b)
{
    Box box;
    for (int page = 0; page < LCD_PAGES; ++page) {
        for (int x = 0; x < LCD_WIDTH; ++x) {
            const int i = LCD_WIDTH * page + x;
            const auto diff = static_cast<uint8_t>(a.bytes[i] ^ b.bytes[i]);
            if (diff == 0) {
                continue;
            }
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, 8 * page + std::countr_zero(diff));
            box.bottom = std::max(box.bottom, 8 * page + 7 - std::countl_zero(diff));
        }
    }
    return box;
}

}  // namespace

LcdGifWriter::~LcdGifWriter()
{
    std::string ignored;
    close(ignored);
}

bool LcdGifWriter::write(const std::string& bytes)
{
    if (sink_.memory != nullptr) {
        sink_.memory->append(bytes);
        sink_.bytes += bytes.size();
        return true;
    }
    if (!sink_.file->write(bytes)) {
        if (sink_.write_errno == 0) {
            sink_.write_errno = sink_.file->write_error() != 0 ? sink_.file->write_error() : EIO;
        }
        return false;
    }
    sink_.bytes += bytes.size();
    return true;
}

bool LcdGifWriter::open_file(const std::string& path, std::string& error)
{
    release();
    reset();
    sink_.file = std::make_unique<FileSave>(path);
    std::string reason;
    if (!sink_.file->open(reason)) {
        sink_.file.reset();
        error = "cannot open for writing: " + reason;
        return false;
    }
    return open(error);
}

bool LcdGifWriter::open_memory(std::string& out, std::string& error)
{
    release();
    reset();
    sink_.memory = &out;
    return open(error);
}

bool LcdGifWriter::open(std::string& error)
{
    open_ = true;
    if (!write(gif_start())) {
        fail();
        error = failure_;
        release();
        return false;
    }
    return true;
}

bool LcdGifWriter::add(const LcdFrame& frame, int64_t event_points)
{
    if (!open_ || failed_) {
        return false;
    }
    int64_t delay = std::max<int64_t>(event_points, 1) * LCD_GIF_CENTISECONDS_PER_EVENT_POINT;
    const Box box = has_canvas_ ? changed_box(canvas_, frame) : Box{0, 0, LCD_WIDTH - 1, LCD_HEIGHT - 1};
    const int first_delay = static_cast<int>(std::min<int64_t>(delay, LCD_GIF_MAX_DELAY));
    // An unchanged frame still needs a picture to carry its time: one pixel drawn again.
    const bool ok = box.empty() ? put_picture(frame, 0, 0, 0, 0, first_delay)
                                : put_picture(frame, box.left, box.top, box.right, box.bottom, first_delay);
    if (!ok) {
        return fail();
    }
    canvas_ = frame;
    has_canvas_ = true;
    // A still longer than one delay can hold: the top-left pixel again, once a further 655.35 s.
    for (delay -= first_delay; delay > 0; delay -= LCD_GIF_MAX_DELAY) {
        if (!put_picture(frame, 0, 0, 0, 0, static_cast<int>(std::min<int64_t>(delay, LCD_GIF_MAX_DELAY)))) {
            return fail();
        }
    }
    return true;
}

// One picture of the LCD pixels left..right x top..bottom of `frame`, at 2 x 2, shown `delay`
// hundredths of a second and then left in place.
bool LcdGifWriter::put_picture(const LcdFrame& frame, int left, int top, int right, int bottom, int delay)
{
    const int width = (right - left + 1) * LCD_GIF_SCALE;
    const int height = (bottom - top + 1) * LCD_GIF_SCALE;
    std::string out;
    put_bytes(out, {EXTENSION_INTRODUCER, GRAPHIC_CONTROL_LABEL, 4, DO_NOT_DISPOSE});
    put_u16(out, delay);
    put_bytes(out, {0, 0, IMAGE_SEPARATOR});
    put_u16(out, left * LCD_GIF_SCALE);
    put_u16(out, top * LCD_GIF_SCALE);
    put_u16(out, width);
    put_u16(out, height);
    out.push_back('\0');  // no local palette, not interlaced

    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::array<uint8_t, LCD_GIF_WIDTH> line{};
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const uint8_t index = lcd_frame_pixel(frame, x, y) ? DARK_INDEX : GROUND_INDEX;
            line[static_cast<std::size_t>(LCD_GIF_SCALE * (x - left))] = index;
            line[static_cast<std::size_t>(LCD_GIF_SCALE * (x - left) + 1)] = index;
        }
        // Each LCD row is two GIF rows.
        for (int twice = 0; twice < LCD_GIF_SCALE; ++twice) {
            pixels.insert(pixels.end(), line.begin(), line.begin() + width);
        }
    }
    gif_lzw_encode(pixels, LZW_MIN_CODE_BITS, out);
    if (!write(out)) {
        return false;
    }
    ++pictures_;
    return true;
}

bool LcdGifWriter::fail()
{
    if (!failed_) {
        failed_ = true;
        failure_ = std::string("cannot write: ") + std::strerror(sink_.write_errno != 0 ? sink_.write_errno : EIO);
    }
    return false;
}

bool LcdGifWriter::close(std::string& error)
{
    if (!open_) {
        return true;
    }
    if (pictures_ == 0 && !failed_) {
        // A GIF needs a picture; readers refuse one without.
        failed_ = true;
        failure_ = "nothing recorded";
    }
    if (!write(std::string(1, static_cast<char>(TRAILER))) && !failed_) {
        fail();
    }
    open_ = false;
    sink_.memory = nullptr;
    if (sink_.file != nullptr) {
        // A failed GIF never replaces the file of its name.
        std::string reason;
        if (failed_) {
            sink_.file->discard();
        } else if (!sink_.file->commit(reason)) {
            failed_ = true;
            failure_ = "cannot write: " + reason;
        }
        sink_.file.reset();
    }
    if (failed_) {
        error = failure_;
        return false;
    }
    return true;
}

// Closes the file; a GIF left open gets its trailer.
void LcdGifWriter::release()
{
    if (open_) {
        write(std::string(1, static_cast<char>(TRAILER)));
    }
    open_ = false;
    if (sink_.file != nullptr) {
        std::string ignored;
        sink_.file->commit(ignored);
        sink_.file.reset();
    }
    sink_.memory = nullptr;
}

// Nothing written yet: counters, failure and canvas from the start.
void LcdGifWriter::reset()
{
    sink_ = Sink{};
    failed_ = false;
    failure_.clear();
    has_canvas_ = false;
    canvas_ = LcdFrame{};
    pictures_ = 0;
}
