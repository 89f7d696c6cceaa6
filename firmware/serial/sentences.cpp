#include "serial/sentences.h"

#include <cstdio>

#include "device/settings.h"
#include "measure/measurements.h"

char serial_line[SERIAL_LINE_SIZE];

namespace {

struct SerialResolution {
    int32_t step;  // ft
    int32_t half;  // rounding offset; 12 for 25 ft, so 1237 goes down and 1238 up
};

constexpr SerialResolution SERIAL_RESOLUTIONS[SERIAL_RESOLUTION_COUNT] = {
    {1, 0},
    {10, 5},
    {25, 12},
    {100, 50},
};

// Appends "%02X\r" with the checksum of everything already in the line.
void serial_append_checksum(int length)
{
    if (length < 0 || length >= SERIAL_LINE_SIZE) {
        return;  // cannot happen for values in range; the line stays as cut by snprintf
    }
    std::snprintf(serial_line + length, SERIAL_LINE_SIZE - length, "%02X\r", serial_checksum(serial_line));
}

}  // namespace

uint8_t serial_checksum(const char* text)
{
    uint8_t sum = 0;  // wraps: the receivers want the sum modulo 256
    for (const char* c = text; *c != '\0'; ++c) {
        sum = static_cast<uint8_t>(sum + static_cast<unsigned char>(*c));
    }
    return sum;
}

int32_t serial_round_altitude(int32_t altitude, uint8_t resolution)
{
    // The altitude setup screen never leaves 0..3; anything else is sent unrounded rather than
    // reading past the table.
    const SerialResolution r = resolution < SERIAL_RESOLUTION_COUNT ? SERIAL_RESOLUTIONS[resolution]
                                                                     : SERIAL_RESOLUTIONS[0];
    const int32_t a = altitude > 0 ? altitude + r.half : altitude - r.half;
    return a / r.step * r.step;  // truncation toward zero makes the halves round away from zero
}

void serial_build_sentence()
{
    const long a = serial_round_altitude(measurements.pressure_altitude, settings.serial_resolution);
    int length = 0;
    switch (settings.serial_protocol) {
    case SERIAL_GARMIN_AT:
        length = std::snprintf(serial_line, SERIAL_LINE_SIZE, "#AL %+06ldT+25", a);
        serial_append_checksum(length);
        break;
    case SERIAL_MAGELLAN:
        length = std::snprintf(serial_line, SERIAL_LINE_SIZE, "$MGL%+06ldT+25", a);
        serial_append_checksum(length);
        break;
    case SERIAL_NSTAR:
    case SERIAL_TRIMBLE:
        std::snprintf(serial_line, SERIAL_LINE_SIZE, "ALT %05ld\r", a);
        break;
    case SERIAL_QND:
        // The instrument's own format also carries the QNH altitude, the QNH and the vertical speed.
        length = std::snprintf(serial_line, SERIAL_LINE_SIZE, "ALT%+06ldC%+06ldL%04d%+05dX", a,
                               static_cast<long>(measurements.altitude_ft), static_cast<int>(settings.qnh / 1000),
                               static_cast<int>(measurements.vsi_fpm));
        serial_append_checksum(length);
        break;
    case SERIAL_MICROAIR:
        // STX and ETX frame the text; the literal is split so \x02 does not swallow the 'a'.
        std::snprintf(serial_line, SERIAL_LINE_SIZE, "\x02" "a=%05ld" "\x03", a);
        break;
    default:
        // An unknown format sends nothing: better no altitude than one the receiver may misread.
        serial_line[0] = '\0';
        break;
    }
}
