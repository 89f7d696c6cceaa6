// Two LCD frames compared: how many pixels differ, the first of them, and a picture that shows
// where (the frame as the window shows it with every differing pixel in red).
#pragma once

#include <string>

#include "display/lcd.h"

struct FrameDifference {
    int pixels = 0;     // pixels that differ
    int first_x = -1;   // the first of them, row by row from the top left; -1 when none
    int first_y = -1;
};

FrameDifference compare_frames(const LcdFrame& actual, const LcdFrame& expected);

// `actual` as an RGB PNG at the frame files' scale (FRAME_FILE_PNG_SCALE): dark pixels black on
// the light LCD colour, every pixel that differs from `expected` red.
std::string frame_difference_png(const LcdFrame& actual, const LcdFrame& expected);
