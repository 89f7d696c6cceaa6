// The 128 x 64 icon sheet: eight 32 x 32 icons in two rows of four, page format, 128 columns wide.
#pragma once

#include <array>
#include <cstdint>

constexpr int ICON_SHEET_WIDTH = 128;
constexpr int ICON_COUNT = 8;

enum IconIndex : uint8_t {
    ICON_QUESTION = 0,  // deviation and reference screens
    ICON_EXIT = 1,
    ICON_CALIBRATE = 2,
    ICON_VSI = 3,
    ICON_VALUES = 4,
    ICON_MESSAGE = 5,
    ICON_ALTITUDE = 6,
    ICON_DISPLAY = 7,
};

extern const std::array<uint8_t, ICON_SHEET_WIDTH * 8> icon_sheet;
