/*
 * Holds decimal_text to the C library by printing each number twice, once through snprintf and
 * once through decimal_text, then comparing the returned lengths and the complete buffers. The
 * tests feed this one comparison with hand-picked values around digit-count and integer-width
 * boundaries, with buffers too short for the text, and with seeded random numbers.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <random>

#include "ui/decimal_text.h"

namespace {

// What the library prints for the same number, width and sign, into a buffer of `size` bytes.
int printf_text(char* text, int size, int64_t value, uint8_t width, bool plus)
{
    // The result is the length of the uncut text even when `size` is smaller, so decimal_text has
    // to return that length too. The `*` in the format reads an int, hence the cast of the width.
    return std::snprintf(
        text, static_cast<std::size_t>(size), plus ? "%+*" PRId64 : "%*" PRId64, static_cast<int>(width), value);
}

void expect_as_printf(int64_t value, uint8_t width, bool plus, int size)
{
    char expected[40];
    char actual[40];
    // The same fill in both buffers makes untouched bytes compare equal and a stray write stand
    // out. `size` must stay below 40 to leave a guard byte; the callers pass at most 32.
    std::memset(expected, '#', sizeof expected);
    std::memset(actual, '#', sizeof actual);
    const int expected_length = printf_text(expected, size, value, width, plus);
    const int actual_length = decimal_text(actual, size, value, width, plus);
    ASSERT_EQ(actual_length, expected_length) << value << " width " << int{width} << " plus " << plus;
    // Every byte of the buffer and the one after it: nothing written past what snprintf writes.
    ASSERT_EQ(std::memcmp(actual, expected, sizeof actual), 0)
        << value << " width " << int{width} << " plus " << plus << " size " << size << ": \"" << expected
        << "\" printed \"" << actual << "\"";
}

TEST(DecimalText, PrintsTheEdgesOfEveryWidthAsPrintfDoes)
{
    const int64_t values[] = {0,
                              1,
                              -1,
                              9,
                              10,
                              -10,
                              99,
                              100,
                              999,
                              -999,
                              1000,
                              9999,
                              10000,
                              -10000,
                              99999,
                              100000,
                              -99999,
                              2147483647,
                              -2147483647 - 1,
                              4294967295,
                              4294967296,
                              -4294967296,
                              INT64_MAX,
                              INT64_MIN};
    for (const int64_t value : values) {
        for (uint8_t width = 0; width <= 12; ++width) {
            for (const bool plus : {false, true}) {
                expect_as_printf(value, width, plus, 32);
            }
        }
    }
}

TEST(DecimalText, CutsToTheBufferAsSnprintfDoes)
{
    for (const int64_t value : {int64_t{0}, int64_t{-12345}, int64_t{987654}, INT64_MIN}) {
        // Size 0 writes nothing and size 1 leaves room for the terminator alone. INT64_MIN takes
        // 20 characters, so it first fits uncut at size 21.
        for (int size = 0; size <= 24; ++size) {
            expect_as_printf(value, 6, true, size);
            expect_as_printf(value, 0, false, size);
        }
    }
}

TEST(DecimalText, PrintsRandomNumbersOfEveryMagnitudeAsPrintfDoes)
{
    std::mt19937_64 random(20270104);
    for (int i = 0; i < 200000; ++i) {
        // A random number of bits, so small numbers come as often as large ones.
        const int bits = 1 + static_cast<int>(random() % 63);
        // The shift runs from 63 down to 1, so the top bit is always cleared: the value fits
        // int64_t and can be negated without overflow.
        const auto magnitude = static_cast<int64_t>(random() >> (64 - bits));
        const int64_t value = (random() & 1) != 0 ? -magnitude : magnitude;
        expect_as_printf(value, static_cast<uint8_t>(random() % 8), (random() & 1) != 0, 32);
    }
}

}  // namespace
