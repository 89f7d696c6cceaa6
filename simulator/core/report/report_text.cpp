/*
 * Formats whole numbers, run times and pressure settings as strings and keeps no state; the signed
 * form builds on the grouped one.
 */
#include "core/report/report_text.h"

#include <cstdio>
#include <cstdlib>

std::string grouped(long value)
{
    const std::string digits = std::to_string(std::labs(value));
    std::string out = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Counts from the right: 35000 gets its comma at i = 2, where three digits remain. The i >
        // 0 test keeps 350000 from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

std::string signed_grouped(long value)
{
    return value > 0 ? "+" + grouped(value) : grouped(value);
}

std::string minutes_text(int64_t ms)
{
    // Part seconds are cut, not rounded: 1999 ms reads "0:01".
    const long long s = ms / 1000;
    char text[32];
    if (s >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    }
    return text;
}

std::string qnh_text(uint32_t qnh)
{
    char text[48];
    // 33.8639 hPa to the inch of mercury.
    std::snprintf(text, sizeof text, "%.2f hPa (%.2f inHg)", qnh / 1000.0, qnh / 1000.0 / 33.8639);
    return text;
}
