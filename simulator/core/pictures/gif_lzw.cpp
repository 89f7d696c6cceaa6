#include "gif_lzw.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr uint16_t NO_CODE = 0;  // no string has code 0 as its extension: code 0 is a single pixel
constexpr std::size_t MAX_SUB_BLOCK = 255;

// Packs codes least significant bit first into bytes, and the bytes into sub-blocks.
class CodeWriter {
public:
    explicit CodeWriter(std::string& out) : out_(out) {}

    void put(uint32_t code, int bits)
    {
        pending_ |= code << pending_bits_;
        pending_bits_ += bits;
        while (pending_bits_ >= 8) {
            put_byte(static_cast<uint8_t>(pending_ & 0xFF));
            pending_ >>= 8;
            pending_bits_ -= 8;
        }
    }

    // The last partial byte, the last sub-block and the terminating empty block.
    void finish()
    {
        if (pending_bits_ > 0) {
            put_byte(static_cast<uint8_t>(pending_ & 0xFF));
            pending_ = 0;
            pending_bits_ = 0;
        }
        flush_block();
        out_.push_back('\0');
    }

private:
    void put_byte(uint8_t byte)
    {
        block_[block_size_++] = byte;
        if (block_size_ == MAX_SUB_BLOCK) {
            flush_block();
        }
    }

    void flush_block()
    {
        if (block_size_ == 0) {
            return;
        }
        out_.push_back(static_cast<char>(block_size_));
        out_.append(reinterpret_cast<const char*>(block_.data()), block_size_);
        block_size_ = 0;
    }

    std::string& out_;
    uint32_t pending_ = 0;  // at most 7 + 12 bits wait here
    int pending_bits_ = 0;
    std::array<uint8_t, MAX_SUB_BLOCK> block_{};
    std::size_t block_size_ = 0;
};

}  // namespace

void gif_lzw_encode(std::span<const uint8_t> pixels, int min_code_bits, std::string& out)
{
    min_code_bits = std::clamp(min_code_bits, 2, 8);
    const uint32_t alphabet = 1U << min_code_bits;
    const auto clear_code = static_cast<uint16_t>(alphabet);
    const auto end_code = static_cast<uint16_t>(alphabet + 1);
    const uint8_t mask = static_cast<uint8_t>(alphabet - 1);

    out.push_back(static_cast<char>(min_code_bits));
    CodeWriter writer(out);

    // The table: the code of string `s` followed by pixel `p` is next_[s * alphabet + p], or
    // NO_CODE while that string has none. Codes of single pixels are the pixels themselves.
    std::vector<uint16_t> next(static_cast<std::size_t>(GIF_LZW_TABLE_SIZE) * alphabet, NO_CODE);
    uint32_t free_code = end_code + 1U;
    int code_bits = min_code_bits + 1;

    writer.put(clear_code, code_bits);
    if (pixels.empty()) {
        writer.put(end_code, code_bits);
        writer.finish();
        return;
    }

    uint32_t prefix = pixels[0] & mask;
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const uint8_t pixel = pixels[i] & mask;
        uint16_t& extended = next[prefix * alphabet + pixel];
        if (extended != NO_CODE) {
            prefix = extended;
            continue;
        }
        writer.put(prefix, code_bits);
        if (free_code < GIF_LZW_TABLE_SIZE) {
            extended = static_cast<uint16_t>(free_code);
            // A reader adds each code one code later than here, so the width grows once the code
            // just added no longer fits the current width.
            if (free_code == (1U << code_bits) && code_bits < GIF_LZW_MAX_CODE_BITS) {
                ++code_bits;
            }
            ++free_code;
        } else {
            // The table is full: a clear code (at 12 bits) and it starts again.
            writer.put(clear_code, code_bits);
            std::fill(next.begin(), next.end(), NO_CODE);
            free_code = end_code + 1U;
            code_bits = min_code_bits + 1;
        }
        prefix = pixel;
    }
    writer.put(prefix, code_bits);
    writer.put(end_code, code_bits);
    writer.finish();
}
