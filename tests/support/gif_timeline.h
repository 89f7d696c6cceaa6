// Plays a GIF of the LCD back the way a viewer does, with giflib's decoder: every picture drawn
// over the ones before, each shown for its delay. The result is the LCD frame at every event point
// (50 ms), to compare with the frames the recording was made of.
#pragma once

#include <gif_lib.h>

#include <string>
#include <vector>

#include "display/lcd.h"

struct GifPicture {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int delay = 0;  // hundredths of a second
    int disposal = DISPOSAL_UNSPECIFIED;
    int transparent = NO_TRANSPARENT_COLOR;
};

struct GifTimeline {
    std::string error;    // empty when the whole GIF played as an LCD recording
    std::string version;  // the signature, "GIF89a"
    int width = 0;
    int height = 0;
    int background = -1;
    std::vector<GifColorType> palette;  // the global one
    bool loops_for_ever = false;        // a NETSCAPE2.0 extension with loop count 0
    std::vector<GifPicture> pictures;
    std::vector<LcdFrame> event_points;
};

// Decodes `gif` (DGifSlurp) and composes its pictures on a 228 x 128 canvas of the background
// colour. Each picture must be "do not dispose" or unspecified, inside the canvas, and shown a
// whole number of 50 ms event points; every 2 x 2 block of the canvas must be one palette index,
// index 1 a dark LCD pixel and index 0 a clear one. Anything else is put into `error`.
GifTimeline play_gif(const std::string& gif);
