#include "core/text/decimal.h"

#include <locale.h>
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Clinger's fast path: a mantissa of at most 2^53 and a power of ten of at most 10^22 are both
// exact doubles, so one IEEE multiplication or division rounds the exact value once, correctly.
// It needs arithmetic in double itself (not x87's wider registers).
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
constexpr bool EXACT_DOUBLE_ARITHMETIC = true;
#else
constexpr bool EXACT_DOUBLE_ARITHMETIC = false;
#endif
constexpr uint64_t FAST_MANTISSA_MAX = uint64_t{1} << 53;
constexpr int FAST_POWER_MAX = 22;
constexpr std::array<double, FAST_POWER_MAX + 1> POWERS_OF_TEN = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// 19 decimal digits always fit in 64 bits.
constexpr int MANTISSA_DIGITS_MAX = 19;
// Far beyond any double's exponent, yet no overflow when added to a digit count.
constexpr int64_t EXPONENT_CAP = 1'000'000'000;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_word_char(char c)
{
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool equal_no_case(std::string_view text, std::string_view lower_word)
{
    if (text.size() != lower_word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = (text[i] >= 'A' && text[i] <= 'Z') ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lower_word[i]) {
            return false;
        }
    }
    return true;
}

// "inf", "infinity", "nan" or "nan(" letters, digits and '_' ")", any case; the sign is gone.
bool parse_word(std::string_view word, double& magnitude)
{
    if (equal_no_case(word, "inf") || equal_no_case(word, "infinity")) {
        magnitude = std::numeric_limits<double>::infinity();
        return true;
    }
    if (word.size() < 3 || !equal_no_case(word.substr(0, 3), "nan")) {
        return false;
    }
    std::string_view payload = word.substr(3);
    if (!payload.empty()) {
        if (payload.size() < 2 || payload.front() != '(' || payload.back() != ')') {
            return false;
        }
        for (const char c : payload.substr(1, payload.size() - 2)) {
            if (!is_word_char(c)) {
                return false;
            }
        }
    }
    magnitude = std::numeric_limits<double>::quiet_NaN();
    return true;
}

// What the syntax check learns on its way: the leading significant digits and the power of ten
// of the last one kept.
struct Digits {
    uint64_t mantissa = 0;
    int kept = 0;            // significant digits in mantissa (leading zeros not counted)
    bool truncated = false;  // more significant digits than fit in mantissa
    int64_t power = 0;       // value = mantissa * 10^power (when not truncated)
};

// Digits, an optional '.', digits (at least one digit in all), then an optional exponent.
bool scan_number(std::string_view text, Digits& digits)
{
    std::size_t i = 0;
    bool any_digit = false;
    bool fraction = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !fraction) {
            fraction = true;
            continue;
        }
        if (!is_digit(c)) {
            break;
        }
        any_digit = true;
        if (digits.kept < MANTISSA_DIGITS_MAX) {
            digits.mantissa = digits.mantissa * 10 + static_cast<uint64_t>(c - '0');
            digits.kept += digits.mantissa != 0 ? 1 : 0;
            digits.power -= fraction ? 1 : 0;
        } else {
            digits.truncated = true;
        }
    }
    if (!any_digit) {
        return false;
    }
    if (i == text.size()) {
        return true;
    }
    if (text[i] != 'e' && text[i] != 'E') {
        return false;
    }
    ++i;
    bool negative_exponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative_exponent = text[i] == '-';
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    int64_t exponent = 0;
    for (; i < text.size(); ++i) {
        if (!is_digit(text[i])) {
            return false;
        }
        exponent = std::min(exponent * 10 + (text[i] - '0'), EXPONENT_CAP);
    }
    digits.power += negative_exponent ? -exponent : exponent;
    return true;
}

// strtod under the "C" locale, whatever this thread's or the process's locale says.
double strtod_c(const char* terminated, const char*& end)
{
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // Should the C locale ever be missing, uselocale(0) changes nothing and a decimal comma
    // locale stops strtod at the '.', which the caller sees as a short read.
    const locale_t previous = uselocale(c_locale);
    char* stop = nullptr;
    const double value = std::strtod(terminated, &stop);
    uselocale(previous);
    end = stop;
    return value;
}

// The general case, exact for any number of digits: the C library's correctly rounded strtod.
DecimalStatus parse_long(std::string_view text, double& value)
{
    std::array<char, DECIMAL_INLINE_MAX> inline_copy;
    std::string heap_copy;
    char* copy = inline_copy.data();
    if (text.size() >= inline_copy.size()) {
        heap_copy.assign(text);
        copy = heap_copy.data();
    } else {
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
    }
    const char* end = nullptr;
    const double parsed = strtod_c(copy, end);
    if (end != copy + text.size()) {
        return DecimalStatus::Invalid;
    }
    // Only nonzero numbers come here, so a zero is an underflow; errno is not used, since C
    // libraries differ on whether a subnormal result sets it.
    if (std::isinf(parsed) || parsed == 0.0) {
        return DecimalStatus::OutOfRange;
    }
    value = parsed;
    return DecimalStatus::Ok;
}

}  // namespace

DecimalStatus parse_decimal(std::string_view text, double& value)
{
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view unsigned_text = negative ? text.substr(1) : text;
    if (unsigned_text.empty()) {
        return DecimalStatus::Invalid;
    }
    const char first = unsigned_text.front();
    if (!is_digit(first) && first != '.') {
        double magnitude = 0;
        if (!parse_word(unsigned_text, magnitude)) {
            return DecimalStatus::Invalid;
        }
        value = negative ? -magnitude : magnitude;
        return DecimalStatus::Ok;
    }

    Digits digits;
    if (!scan_number(unsigned_text, digits)) {
        return DecimalStatus::Invalid;
    }
    if (digits.mantissa == 0 && !digits.truncated) {
        value = negative ? -0.0 : 0.0;
        return DecimalStatus::Ok;
    }
    if (EXACT_DOUBLE_ARITHMETIC && !digits.truncated && digits.mantissa <= FAST_MANTISSA_MAX &&
        digits.power >= -FAST_POWER_MAX && digits.power <= FAST_POWER_MAX) {
        const auto mantissa = static_cast<double>(digits.mantissa);
        const double magnitude = digits.power < 0 ? mantissa / POWERS_OF_TEN[static_cast<std::size_t>(-digits.power)]
                                                  : mantissa * POWERS_OF_TEN[static_cast<std::size_t>(digits.power)];
        value = negative ? -magnitude : magnitude;
        return DecimalStatus::Ok;
    }
    return parse_long(text, value);
}
