// Unit suffixes chosen by the settings, appended to a text in a buffer of `size` bytes.
// The append is cut to fit; the text stays NUL-terminated.
#pragma once

#include <cstddef>

void append_temp_unit(char* text, std::size_t size);  // "|C" or "|F" ('|' draws as a degree ring)
void append_alt_unit(char* text, std::size_t size);   // "ft" or "m"
void append_vsi_unit(char* text, std::size_t size);   // "ft/m" or "m/s"
void append_qnh_unit(char* text, std::size_t size);   // "mB" or "\"Hg"
