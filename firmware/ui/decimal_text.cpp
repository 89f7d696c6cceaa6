#include "ui/decimal_text.h"

namespace {

constexpr int DIGITS_MAX = 20;  // 2^64 has 20 digits

}  // namespace

int decimal_text(char* text, int size, int64_t value, uint8_t width, bool plus)
{
    // Digits last to first, from the magnitude as unsigned so the most negative value has one.
    char digits[DIGITS_MAX];
    uint64_t rest = value < 0 ? 0u - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    int n = 0;
    while (rest > UINT32_MAX) {
        digits[n++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    // The pages' numbers all fit 32 bits, which WebAssembly divides by 10 far faster than 64.
    uint32_t small = static_cast<uint32_t>(rest);
    do {
        digits[n++] = static_cast<char>('0' + small % 10);
        small /= 10;
    } while (small != 0);
    const char sign = value < 0 ? '-' : (plus ? '+' : '\0');
    const int length = n + (sign != '\0' ? 1 : 0);
    const int pad = width > length ? width - length : 0;

    int used = 0;
    const auto put = [&](char c) {
        if (used + 1 < size) {
            text[used] = c;
        }
        ++used;
    };
    for (int i = 0; i < pad; ++i) {
        put(' ');
    }
    if (sign != '\0') {
        put(sign);
    }
    while (n > 0) {
        put(digits[--n]);
    }
    if (size > 0) {
        text[used < size ? used : size - 1] = '\0';
    }
    return used;
}
