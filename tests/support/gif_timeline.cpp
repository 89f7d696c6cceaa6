#include "support/gif_timeline.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstring>

#include "core/pictures/lcd_gif.h"
#include "core/pictures/png_codec.h"

namespace {

// Walks the GIF's blocks without decoding the pixels. False, with the reason, if the stream
// breaks off or holds a block a GIF89a file cannot.
class BlockReader {
public:
    explicit BlockReader(const std::string& data) : data_(data) {}

    bool read(GifTimeline& timeline)
    {
        if (data_.size() < 13) {
            return fail("shorter than a header and screen");
        }
        timeline.version = data_.substr(0, 6);
        at_ = 6;
        timeline.width = u16();
        timeline.height = u16();
        const int flags = u8();
        timeline.background = u8();
        u8();  // aspect ratio
        if ((flags & 0x80) != 0) {
            const int colours = 2 << (flags & 7);
            for (int i = 0; i < colours; ++i) {
                GifColour colour;
                colour.Red = u8();
                colour.Green = u8();
                colour.Blue = u8();
                timeline.palette.push_back(colour);
            }
        }
        GifPicture next;
        while (!broken_) {
            const int introducer = u8();
            if (introducer == 0x3B) {
                return !broken_;
            }
            if (introducer == 0x21) {
                extension(timeline, next);
            } else if (introducer == 0x2C) {
                next.left = u16();
                next.top = u16();
                next.width = u16();
                next.height = u16();
                const int picture_flags = u8();
                next.interlaced = (picture_flags & 0x40) != 0;
                if ((picture_flags & 0x80) != 0) {
                    at_ += static_cast<std::size_t>(3 * (2 << (picture_flags & 7)));
                }
                u8();  // LZW minimum code size
                skip_sub_blocks();
                timeline.pictures.push_back(next);
                next = GifPicture{};
            } else {
                return fail("unknown block " + std::to_string(introducer));
            }
        }
        return false;
    }

    const std::string& error() const { return error_; }

private:
    void extension(GifTimeline& timeline, GifPicture& next)
    {
        const int label = u8();
        if (label == 0xF9) {
            const std::size_t size = static_cast<std::size_t>(u8());
            const int flags = u8();
            next.disposal = (flags >> 2) & 7;
            next.delay = u16();
            const int transparent = u8();
            next.transparent = (flags & 1) != 0 ? transparent : GIF_NO_TRANSPARENT_COLOUR;
            at_ += size - 4;
            skip_sub_blocks();
            return;
        }
        if (label == 0xFF) {
            const std::size_t size = static_cast<std::size_t>(u8());
            const bool netscape = size == 11 && data_.compare(at_, 11, "NETSCAPE2.0") == 0;
            at_ += size;
            if (netscape && at_ + 4 <= data_.size() && data_[at_] == 3) {
                timeline.loops_for_ever = data_[at_ + 1] == 1 && data_[at_ + 2] == 0 && data_[at_ + 3] == 0;
            }
        }
        skip_sub_blocks();
    }

    void skip_sub_blocks()
    {
        for (int size = u8(); size > 0 && !broken_; size = u8()) {
            at_ += static_cast<std::size_t>(size);
        }
    }

    int u8()
    {
        if (at_ >= data_.size()) {
            fail("the stream breaks off at byte " + std::to_string(at_));
            return 0;
        }
        return static_cast<uint8_t>(data_[at_++]);
    }

    int u16()
    {
        const int low = u8();
        return low | (u8() << 8);
    }

    bool fail(const std::string& why)
    {
        if (!broken_) {
            broken_ = true;
            error_ = why;
        }
        return false;
    }

    const std::string& data_;
    std::size_t at_ = 0;
    bool broken_ = false;
    std::string error_;
};

// The canvas as an LCD frame; false (with the block in `error`) if a 2 x 2 block is not one colour
// or a colour is neither the ground nor black.
bool canvas_frame(const QImage& canvas, LcdFrame& frame, std::string& error)
{
    const QRgb ground = qRgb(LCD_GROUND_GREY, LCD_GROUND_GREY, LCD_GROUND_GREY);
    const QRgb dark = qRgb(0, 0, 0);
    frame = LcdFrame{};
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        for (int x = 0; x < LCD_WIDTH; ++x) {
            const auto pixel = [&](int dx, int dy) {
                return canvas.pixel(LCD_GIF_SCALE * x + dx, LCD_GIF_SCALE * y + dy) | 0xFF000000U;
            };
            const QRgb colour = pixel(0, 0);
            if ((colour != ground && colour != dark) || pixel(1, 0) != colour || pixel(0, 1) != colour ||
                pixel(1, 1) != colour) {
                error = "LCD pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                        ") is not one 2 x 2 block of the ground or black";
                return false;
            }
            if (colour == dark) {
                frame.bytes[LCD_WIDTH * (y / 8) + x] |= pixel_bit_mask[y % 8];
            }
        }
    }
    return true;
}

std::string check_picture(const GifPicture& picture, std::size_t i)
{
    const std::string name = "picture " + std::to_string(i);
    if (picture.left < 0 || picture.top < 0 || picture.width < 1 || picture.height < 1 ||
        picture.left + picture.width > LCD_GIF_WIDTH || picture.top + picture.height > LCD_GIF_HEIGHT ||
        picture.interlaced) {
        return name + " lies outside the screen or is interlaced";
    }
    if ((picture.disposal != GIF_DISPOSE_DO_NOT && picture.disposal != GIF_DISPOSAL_UNSPECIFIED) ||
        picture.transparent != GIF_NO_TRANSPARENT_COLOUR) {
        return name + " is disposed or has a transparent colour";
    }
    if (picture.delay % LCD_GIF_CENTISECONDS_PER_EVENT_POINT != 0) {
        return name + " is shown " + std::to_string(picture.delay) + " hundredths, not a whole number of event points";
    }
    return {};
}

}  // namespace

GifTimeline play_gif(const std::string& data)
{
    GifTimeline timeline;
    BlockReader blocks(data);
    if (!blocks.read(timeline)) {
        timeline.error = "blocks: " + blocks.error();
        return timeline;
    }
    if (timeline.width != LCD_GIF_WIDTH || timeline.height != LCD_GIF_HEIGHT) {
        timeline.error = "the screen is " + std::to_string(timeline.width) + " x " + std::to_string(timeline.height);
        return timeline;
    }
    QByteArray bytes(data.data(), static_cast<qsizetype>(data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    for (std::size_t i = 0; i < timeline.pictures.size(); ++i) {
        const GifPicture& picture = timeline.pictures[i];
        timeline.error = check_picture(picture, i);
        if (!timeline.error.empty()) {
            return timeline;
        }
        const QImage canvas = reader.read();
        if (canvas.isNull() || canvas.width() != LCD_GIF_WIDTH || canvas.height() != LCD_GIF_HEIGHT) {
            timeline.error =
                "Qt cannot decode picture " + std::to_string(i) + ": " + reader.errorString().toStdString();
            return timeline;
        }
        LcdFrame frame;
        if (!canvas_frame(canvas, frame, timeline.error)) {
            timeline.error = "after picture " + std::to_string(i) + ": " + timeline.error;
            return timeline;
        }
        timeline.event_points.insert(timeline.event_points.end(),
                                     static_cast<std::size_t>(picture.delay / LCD_GIF_CENTISECONDS_PER_EVENT_POINT),
                                     frame);
    }
    if (reader.canRead()) {
        timeline.error = "Qt finds more pictures than the blocks hold";
    }
    return timeline;
}
