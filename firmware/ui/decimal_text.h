// Whole numbers as text, exactly as printf's "%d" family prints them: an optional '+' on
// values >= 0, a '-' on negative ones, spaces in front up to `width` characters. The pages draw
// a handful of numbers every cycle, and the library's formatter cost more than drawing them.
#pragma once

#include <cstdint>

// Writes at most size - 1 characters and a NUL into text (nothing when size is 0), as snprintf
// would; returns the length the whole number takes, also as snprintf would.
int decimal_text(char* text, int size, int64_t value, uint8_t width, bool plus);
