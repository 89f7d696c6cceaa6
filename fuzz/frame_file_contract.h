// What reading any bytes as a frame file must give, for each form (text, PBM, PNG) and the PNG
// reader under it: refused with the frame cleared and a reason that is one printable line, or a
// frame that the same form's writer writes back into bytes read as the same frame. The fuzz target
// aborts on a difference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/pictures/frame_image.h"
#include "core/pictures/png_codec.h"
#include "reader_contract.h"

namespace frame_file_contract {

inline bool cleared(const LcdFrame& frame)
{
    for (const uint8_t byte : frame.bytes) {
        if (byte != 0) {
            return false;
        }
    }
    return true;
}

inline bool same(const LcdFrame& a, const LcdFrame& b)
{
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

// A frame full of set bits, so a reader that leaves it as it was is seen.
inline LcdFrame dirty()
{
    LcdFrame frame;
    std::memset(frame.bytes, 0xA5, sizeof frame.bytes);
    return frame;
}

inline bool refusal_holds(const LcdFrame& frame, const std::string& error, const char* form, std::string& why)
{
    if (!cleared(frame) || !reader_contract::printable_line(error)) {
        why = std::string(form) + " refused without clearing the frame or with a bad reason: " + error;
        return false;
    }
    return true;
}

inline bool holds(const uint8_t* data, std::size_t size, bool& taken, std::string& why)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    taken = false;

    LcdFrame text_frame = dirty();
    if (frame_from_text(bytes, text_frame)) {
        taken = true;
        LcdFrame again = dirty();
        if (!frame_from_text(frame_to_text(text_frame), again) || !same(again, text_frame)) {
            why = "a text frame does not read back from its own text";
            return false;
        }
    } else if (!cleared(text_frame)) {
        why = "text refused without clearing the frame";
        return false;
    }

    LcdFrame pbm_frame = dirty();
    std::string error;
    if (frame_from_pbm(bytes, pbm_frame, error)) {
        taken = true;
        LcdFrame again = dirty();
        if (!frame_from_pbm(frame_to_pbm(pbm_frame), again, error) || !same(again, pbm_frame)) {
            why = "a PBM frame does not read back from its own PBM";
            return false;
        }
    } else if (!refusal_holds(pbm_frame, error, "PBM", why)) {
        return false;
    }

    LcdFrame png_frame = dirty();
    error.clear();
    if (frame_from_png(bytes, png_frame, error)) {
        taken = true;
        LcdFrame again = dirty();
        if (!frame_from_png(frame_to_png(png_frame, FRAME_FILE_PNG_SCALE), again, error) || !same(again, png_frame)) {
            why = "a PNG frame does not read back from its own PNG";
            return false;
        }
    } else if (!refusal_holds(png_frame, error, "PNG frame", why)) {
        return false;
    }

    PngImage image;
    error.clear();
    if (png_decode(bytes, image, error)) {
        const std::size_t channels = image.colour == PngColour::Rgb ? 3 : 1;
        if (image.pixels.size() != std::size_t{image.width} * image.height * channels) {
            why = "a PNG whose pixels are not its size";
            return false;
        }
        PngImage again;
        if (!png_decode(png_encode(image), again, error) || again.width != image.width ||
            again.height != image.height || again.colour != image.colour || again.pixels != image.pixels) {
            why = "a PNG does not read back from its own encoding";
            return false;
        }
    } else if (!image.pixels.empty() || image.width != 0 || !reader_contract::printable_line(error)) {
        why = "a PNG refused with an image left or a bad reason: " + error;
        return false;
    }
    return true;
}

}  // namespace frame_file_contract
