// Decimal numbers from outside text (flight logs, feed datagrams) as doubles, the same in every
// locale and every C++ library: std::from_chars for double is missing from some (libc++ 14), and
// strtod alone follows the process locale's decimal separator.
#pragma once

#include <cstddef>
#include <string_view>

enum class DecimalStatus {
    Ok,
    Invalid,     // not one whole number
    OutOfRange,  // a number, but beyond a double (1e999) or below its smallest step (1e-999)
};

// Texts shorter than this are parsed without allocating.
constexpr std::size_t DECIMAL_INLINE_MAX = 512;

// Reads all of `text` as one number, as std::from_chars(..., chars_format::general) does when it
// takes the whole text: an optional '-', digits with an optional '.', an optional exponent
// (e or E, optional sign, digits); or "inf", "infinity", "nan", "nan(chars)" in any case. No '+'
// in front, no blanks, no hexadecimal. The result is correctly rounded to nearest. `value` is
// written only on Ok.
DecimalStatus parse_decimal(std::string_view text, double& value);
