// Plays a GIF of the LCD back the way a viewer does, with Qt's GIF decoder: every picture drawn
// over the ones before, each shown for its delay. The result is the LCD frame at every event point
// (50 ms), to compare with the frames the recording was made of. The blocks around the pictures
// (screen, palette, extensions, picture rectangles) are read here from the bytes, since a decoder
// hands out only the composed canvas.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/lcd.h"

constexpr int GIF_DISPOSAL_UNSPECIFIED = 0;
constexpr int GIF_DISPOSE_DO_NOT = 1;
constexpr int GIF_NO_TRANSPARENT_COLOUR = -1;

struct GifColour {
    int Red = 0;
    int Green = 0;
    int Blue = 0;
};

struct GifPicture {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int delay = 0;  // hundredths of a second
    int disposal = GIF_DISPOSAL_UNSPECIFIED;
    int transparent = GIF_NO_TRANSPARENT_COLOUR;
    bool interlaced = false;
};

struct GifTimeline {
    std::string error;    // empty when the whole GIF played as an LCD recording
    std::string version;  // the signature, "GIF89a"
    int width = 0;
    int height = 0;
    int background = -1;
    std::vector<GifColour> palette;  // the global one
    bool loops_for_ever = false;     // a NETSCAPE2.0 extension with loop count 0
    std::vector<GifPicture> pictures;
    std::vector<LcdFrame> event_points;
};

// Reads the blocks of `gif`, decodes its pictures with QImageReader (canvas composed by Qt) and
// turns each canvas into an LCD frame. Each picture must be "do not dispose" or unspecified,
// inside the canvas, and shown a whole number of 50 ms event points; every 2 x 2 block of the
// canvas must be one colour, black a dark LCD pixel and the ground grey a clear one. Anything else
// is put into `error`.
GifTimeline play_gif(const std::string& gif);
