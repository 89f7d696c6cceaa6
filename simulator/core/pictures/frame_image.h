// The LCD frame as text ('#' on, '.' off, 64 lines of 114) and as PBM or PNG images.
#pragma once

#include <cstddef>
#include <string>

#include "core/pictures/png_codec.h"  // the PNG writers, which the frame's users call too
#include "display/lcd.h"

std::string frame_to_text(const LcdFrame& frame);
// Parses 64 lines of 114 '#'/'.'; returns false (and leaves `frame` cleared) on anything else.
bool frame_from_text(const std::string& text, LcdFrame& frame);

// Images at `scale` image pixels per LCD pixel, dark pixels black on a light LCD colour.
std::string frame_to_pbm(const LcdFrame& frame);
std::string frame_to_png(const LcdFrame& frame, int scale = 1);

// A PNG frame file shows the LCD as the window does, each pixel a 2 x 2 block; PBM stays 1:1.
constexpr int FRAME_FILE_PNG_SCALE = 2;

// Writes the frame to `path` as PNG (".png") or PBM (".pbm"); anything else as text.
// On failure returns false and puts the reason into `error`.
bool write_frame_file(const LcdFrame& frame, const std::string& path, std::string& error);

// Readers for what the writers above produce. Each returns false, leaves `frame` cleared and puts
// the reason into `error` on anything else.
// PBM: "P1", 114 x 64, '0'/'1' pixels; '#' comments and any blank layout.
bool frame_from_pbm(const std::string& data, LcdFrame& frame, std::string& error);
// PNG: the form png_codec reads (and this unit writes), 114 x 64 times a whole scale. A pixel is
// dark below mid-grey.
bool frame_from_png(const std::string& data, LcdFrame& frame, std::string& error);

// Files larger than this are not frames and are refused unread.
constexpr std::size_t FRAME_FILE_MAX_BYTES = 1 << 20;
// Reads a frame file in any form write_frame_file writes, told apart by its first bytes (PNG
// signature, "P1", else text).
bool read_frame_file(const std::string& path, LcdFrame& frame, std::string& error);
