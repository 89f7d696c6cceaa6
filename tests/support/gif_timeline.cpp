#include "support/gif_timeline.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/lcd_gif.h"

namespace {

struct MemoryInput {
    const std::string* data;
    std::size_t at;
};

int read_memory(GifFileType* gif, GifByteType* out, int length)
{
    auto& input = *static_cast<MemoryInput*>(gif->UserData);
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(length, 0)), input.data->size() - input.at);
    std::memcpy(out, input.data->data() + input.at, n);
    input.at += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};

bool loops_for_ever(const SavedImage& image)
{
    for (int i = 0; i + 1 < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& leader = image.ExtensionBlocks[i];
        const ExtensionBlock& data = image.ExtensionBlocks[i + 1];
        if (leader.Function == APPLICATION_EXT_FUNC_CODE && leader.ByteCount == 11 &&
            std::memcmp(leader.Bytes, "NETSCAPE2.0", 11) == 0 && data.Function == CONTINUE_EXT_FUNC_CODE &&
            data.ByteCount == 3) {
            return data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0;
        }
    }
    return false;
}

// The canvas as an LCD frame; false (with the block in `error`) if a 2 x 2 block is not one index
// or an index is neither 0 nor 1.
bool canvas_frame(const std::vector<GifPixelType>& canvas, LcdFrame& frame, std::string& error)
{
    frame = LcdFrame{};
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        for (int x = 0; x < LCD_WIDTH; ++x) {
            const auto pixel = [&](int dx, int dy) {
                return canvas[static_cast<std::size_t>(LCD_GIF_SCALE * y + dy) * LCD_GIF_WIDTH + LCD_GIF_SCALE * x +
                              dx];
            };
            const GifPixelType index = pixel(0, 0);
            if (index > 1 || pixel(1, 0) != index || pixel(0, 1) != index || pixel(1, 1) != index) {
                error = "LCD pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                        ") is not one 2 x 2 block of index 0 or 1";
                return false;
            }
            if (index == 1) {
                frame.bytes[LCD_WIDTH * (y / 8) + x] |= pixel_bit_mask[y % 8];
            }
        }
    }
    return true;
}

}  // namespace

GifTimeline play_gif(const std::string& data)
{
    GifTimeline timeline;
    MemoryInput input{&data, 0};
    int code = D_GIF_SUCCEEDED;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, read_memory, &code));
    if (!gif) {
        timeline.error = std::string("DGifOpen: ") + GifErrorString(code);
        return timeline;
    }
    timeline.version = data.substr(0, 6);
    if (DGifSlurp(gif.get()) != GIF_OK) {
        timeline.error = std::string("DGifSlurp: ") + GifErrorString(gif->Error);
        return timeline;
    }
    timeline.width = gif->SWidth;
    timeline.height = gif->SHeight;
    timeline.background = gif->SBackGroundColor;
    if (gif->SColorMap != nullptr) {
        timeline.palette.assign(gif->SColorMap->Colors, gif->SColorMap->Colors + gif->SColorMap->ColorCount);
    }
    if (timeline.width != LCD_GIF_WIDTH || timeline.height != LCD_GIF_HEIGHT) {
        timeline.error = "the screen is " + std::to_string(timeline.width) + " x " + std::to_string(timeline.height);
        return timeline;
    }
    timeline.loops_for_ever = gif->ImageCount > 0 && loops_for_ever(gif->SavedImages[0]);
    std::vector<GifPixelType> canvas(static_cast<std::size_t>(LCD_GIF_WIDTH) * LCD_GIF_HEIGHT,
                                     static_cast<GifPixelType>(timeline.background));
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& desc = image.ImageDesc;
        GraphicsControlBlock control{};
        if (DGifSavedExtensionToGCB(gif.get(), i, &control) != GIF_OK) {
            timeline.error = "picture " + std::to_string(i) + " has no graphics control extension";
            return timeline;
        }
        timeline.pictures.push_back({desc.Left,
                                     desc.Top,
                                     desc.Width,
                                     desc.Height,
                                     control.DelayTime,
                                     control.DisposalMode,
                                     control.TransparentColor});
        if (desc.Left < 0 || desc.Top < 0 || desc.Width < 1 || desc.Height < 1 ||
            desc.Left + desc.Width > LCD_GIF_WIDTH || desc.Top + desc.Height > LCD_GIF_HEIGHT || desc.Interlace) {
            timeline.error = "picture " + std::to_string(i) + " lies outside the screen or is interlaced";
            return timeline;
        }
        if ((control.DisposalMode != DISPOSE_DO_NOT && control.DisposalMode != DISPOSAL_UNSPECIFIED) ||
            control.TransparentColor != NO_TRANSPARENT_COLOR) {
            timeline.error = "picture " + std::to_string(i) + " is disposed or has a transparent colour";
            return timeline;
        }
        if (control.DelayTime % LCD_GIF_CENTISECONDS_PER_EVENT_POINT != 0) {
            timeline.error = "picture " + std::to_string(i) + " is shown " + std::to_string(control.DelayTime) +
                             " hundredths, not a whole number of event points";
            return timeline;
        }
        for (int y = 0; y < desc.Height; ++y) {
            std::memcpy(&canvas[static_cast<std::size_t>(desc.Top + y) * LCD_GIF_WIDTH + desc.Left],
                        image.RasterBits + static_cast<std::size_t>(y) * desc.Width,
                        static_cast<std::size_t>(desc.Width));
        }
        LcdFrame frame;
        if (!canvas_frame(canvas, frame, timeline.error)) {
            timeline.error = "after picture " + std::to_string(i) + ": " + timeline.error;
            return timeline;
        }
        timeline.event_points.insert(timeline.event_points.end(),
                                     static_cast<std::size_t>(control.DelayTime / LCD_GIF_CENTISECONDS_PER_EVENT_POINT),
                                     frame);
    }
    return timeline;
}
