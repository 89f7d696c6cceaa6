// The LZW compression of a GIF picture's pixel indices, packed as a GIF image data stream: the
// minimum code size byte, the codes in data sub-blocks of at most 255 bytes, and the empty block
// that ends them. Codes grow from (minimum + 1) bits to 12; when the table's 4096 codes are used
// up, a clear code starts it afresh.
#pragma once

#include <cstdint>
#include <span>
#include <string>

constexpr int GIF_LZW_MAX_CODE_BITS = 12;
constexpr int GIF_LZW_TABLE_SIZE = 1 << GIF_LZW_MAX_CODE_BITS;  // 4096

// Compresses `pixels` (each below 2^min_code_bits; min_code_bits 2..8) and appends the image data
// stream to `out`. Pixels at or above the limit are masked into it.
void gif_lzw_encode(std::span<const uint8_t> pixels, int min_code_bits, std::string& out);
