#include "lcd_gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>

#include "core/png_codec.h"

namespace {

constexpr uint8_t GROUND_INDEX = 0;
constexpr uint8_t DARK_INDEX = 1;
// Colour resolution of the screen descriptor: 8 bits a primary, as the palette's bytes.
constexpr int COLOUR_RESOLUTION_BITS = 8;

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

int LcdGifWriter::write_bytes(GifFileType* gif, const uint8_t* data, int length)
{
    auto& sink = *static_cast<Sink*>(gif->UserData);
    if (length <= 0) {
        return 0;
    }
    const auto count = static_cast<std::size_t>(length);
    if (sink.memory != nullptr) {
        sink.memory->append(reinterpret_cast<const char*>(data), count);
        sink.bytes += count;
        return length;
    }
    errno = 0;
    const std::size_t written = std::fwrite(data, 1, count, sink.file);
    sink.bytes += written;
    if (written != count && sink.write_errno == 0) {
        sink.write_errno = errno != 0 ? errno : EIO;
    }
    return static_cast<int>(written);
}

bool LcdGifWriter::open_file(const std::string& path, std::string& error)
{
    release();
    reset();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = std::string("cannot open for writing: ") + std::strerror(errno);
        return false;
    }
    sink_.file = file;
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
    int code = E_GIF_SUCCEEDED;
    gif_ = EGifOpen(&sink_, &LcdGifWriter::write_bytes, &code);
    if (gif_ == nullptr) {
        error = std::string("cannot start a GIF: ") + GifErrorString(code);
        release();
        return false;
    }
    // Delays and the loop are GIF89a features.
    EGifSetGifVersion(gif_, true);
    const std::array<GifColorType, 2> colours{{
        {LCD_GROUND_GREY, LCD_GROUND_GREY, LCD_GROUND_GREY},
        {0, 0, 0},
    }};
    ColorMapObject* palette = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    // The screen descriptor keeps its own copy of the palette.
    bool ok =
        palette != nullptr &&
        EGifPutScreenDesc(gif_, LCD_GIF_WIDTH, LCD_GIF_HEIGHT, COLOUR_RESOLUTION_BITS, GROUND_INDEX, palette) == GIF_OK;
    GifFreeMapObject(palette);
    // NETSCAPE2.0 application extension: sub-block 1, loop count 0 = for ever (little-endian).
    const uint8_t loop[3] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(gif_, sizeof loop, loop) == GIF_OK && EGifPutExtensionTrailer(gif_) == GIF_OK;
    if (!ok) {
        fail();
        error = failure_;
        release();
        return false;
    }
    return true;
}

bool LcdGifWriter::add(const LcdFrame& frame, int64_t event_points)
{
    if (gif_ == nullptr || failed_) {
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
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const auto extension_size = static_cast<int>(EGifGCBToExtension(&control, extension));
    const int width = (right - left + 1) * LCD_GIF_SCALE;
    const int height = (bottom - top + 1) * LCD_GIF_SCALE;
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, extension_size, extension) != GIF_OK ||
        EGifPutImageDesc(gif_, left * LCD_GIF_SCALE, top * LCD_GIF_SCALE, width, height, false, nullptr) != GIF_OK) {
        return false;
    }
    std::array<GifPixelType, LCD_GIF_WIDTH> line{};
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const GifPixelType index = lcd_frame_pixel(frame, x, y) ? DARK_INDEX : GROUND_INDEX;
            line[static_cast<std::size_t>(LCD_GIF_SCALE * (x - left))] = index;
            line[static_cast<std::size_t>(LCD_GIF_SCALE * (x - left) + 1)] = index;
        }
        // Each LCD row is two GIF rows. EGifPutLine masks the line in place, which leaves 0 and 1.
        for (int twice = 0; twice < LCD_GIF_SCALE; ++twice) {
            if (EGifPutLine(gif_, line.data(), width) != GIF_OK) {
                return false;
            }
        }
    }
    ++pictures_;
    return true;
}

bool LcdGifWriter::fail()
{
    if (!failed_) {
        failed_ = true;
        if (sink_.write_errno != 0) {
            failure_ = std::string("cannot write: ") + std::strerror(sink_.write_errno);
        } else {
            failure_ = std::string("cannot write the GIF: ") + GifErrorString(gif_ != nullptr ? gif_->Error : 0);
        }
    }
    return false;
}

bool LcdGifWriter::close(std::string& error)
{
    if (gif_ == nullptr) {
        return true;
    }
    if (pictures_ == 0 && !failed_) {
        // A GIF needs a picture; readers refuse one without.
        failed_ = true;
        failure_ = "nothing recorded";
    }
    int code = E_GIF_SUCCEEDED;
    // Writes the trailer and frees the encoder whatever happens.
    if (EGifCloseFile(gif_, &code) != GIF_OK && !failed_) {
        failed_ = true;
        failure_ = sink_.write_errno != 0 ? std::string("cannot write: ") + std::strerror(sink_.write_errno)
                                          : std::string("cannot finish the GIF: ") + GifErrorString(code);
    }
    gif_ = nullptr;
    sink_.memory = nullptr;
    if (sink_.file != nullptr) {
        const bool flushed = std::fclose(sink_.file) == 0;
        sink_.file = nullptr;
        if (!flushed && !failed_) {
            failed_ = true;
            failure_ = std::string("cannot write: ") + std::strerror(errno);
        }
    }
    if (failed_) {
        error = failure_;
        return false;
    }
    return true;
}

// Frees the encoder (a GIF left open gets its trailer) and closes the file.
void LcdGifWriter::release()
{
    if (gif_ != nullptr) {
        int ignored = 0;
        EGifCloseFile(gif_, &ignored);
        gif_ = nullptr;
    }
    if (sink_.file != nullptr) {
        std::fclose(sink_.file);
        sink_.file = nullptr;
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
