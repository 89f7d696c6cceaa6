#include "ui/units.h"

#include <cstring>

#include "device/settings.h"

namespace {

void append(char* text, std::size_t size, const char* suffix)
{
    const std::size_t used = std::strlen(text);
    if (used + 1 >= size) {
        return;
    }
    std::size_t n = 0;
    for (; suffix[n] != '\0' && used + n + 1 < size; ++n) {
        text[used + n] = suffix[n];
    }
    text[used + n] = '\0';
}

}  // namespace

// The temperature flag is tested for zero; the other three select by the flag's value.
void append_temp_unit(char* text, std::size_t size)
{
    append(text, size, settings.temp_unit_f == 0 ? "|C" : "|F");
}

void append_alt_unit(char* text, std::size_t size)
{
    append(text, size, settings.alt_unit_m == 1 ? "m" : "ft");
}

void append_vsi_unit(char* text, std::size_t size)
{
    append(text, size, settings.vsi_unit_ms == 1 ? "m/s" : "ft/m");
}

void append_qnh_unit(char* text, std::size_t size)
{
    append(text, size, settings.qnh_unit_inhg == 1 ? "\"Hg" : "mB");
}
