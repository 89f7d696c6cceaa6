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

void build_garmin_at(long altitude)
{
    serial_append_checksum(std::snprintf(serial_line, SERIAL_LINE_SIZE, "#AL %+06ldT+25", altitude));
}

void build_magellan(long altitude)
{
    serial_append_checksum(std::snprintf(serial_line, SERIAL_LINE_SIZE, "$MGL%+06ldT+25", altitude));
}

// NSTAR/GRMIN and TRIMB/GRMIN send the same bytes; their receivers differ only in the line.
void build_alt(long altitude)
{
    std::snprintf(serial_line, SERIAL_LINE_SIZE, "ALT %05ld\r", altitude);
}

// The instrument's own format also carries the QNH altitude, the QNH and the vertical speed.
void build_qnd(long altitude)
{
    serial_append_checksum(std::snprintf(serial_line,
                                         SERIAL_LINE_SIZE,
                                         "ALT%+06ldC%+06ldL%04d%+05dX",
                                         altitude,
                                         static_cast<long>(measurements.altitude_ft),
                                         static_cast<int>(settings.qnh / 1000),
                                         static_cast<int>(measurements.vsi_fpm)));
}

// STX and ETX frame the text; the literal is split so \x02 does not swallow the 'a'.
void build_microair(long altitude)
{
    std::snprintf(serial_line,
                  SERIAL_LINE_SIZE,
                  "\x02"
                  "a=%05ld"
                  "\x03",
                  altitude);
}

constexpr int32_t FOUR_DIGIT_SPEED = 9999;  // ft/min; beyond it the speed field takes a sixth byte

}  // namespace

// In the setup screen's order. The two long names have no blank after the colon so that they end
// inside the 114 columns.
constexpr SentenceFormat serial_formats[SERIAL_PROTOCOL_COUNT] = {
    {"SP: ", "GARMIN AT", build_garmin_at, SENTENCE_CHECK_BYTE_SUM, 17, 0},
    {"SP: ", "MAGELLAN", build_magellan, SENTENCE_CHECK_BYTE_SUM, 17, 0},
    {"SP:", "NSTAR/GRMIN", build_alt, SENTENCE_CHECK_NONE, 10, 0},
    {"SP:", "TRIMB/GRMIN", build_alt, SENTENCE_CHECK_NONE, 10, 0},
    {"SP: ", "QND", build_qnd, SENTENCE_CHECK_BYTE_SUM, 30, 1},
    {"SP: ", "MICROAIR", build_microair, SENTENCE_CHECK_NONE, 9, 0},
};

namespace {

// A format counted in SERIAL_PROTOCOL_COUNT without its row would be built through a null pointer.
constexpr bool every_format_has_its_row()
{
    for (const SentenceFormat& format : serial_formats) {
        if (format.label == nullptr || format.name == nullptr || format.build == nullptr || format.length == 0) {
            return false;
        }
    }
    return true;
}
static_assert(every_format_has_its_row(), "a row of serial_formats for every SerialProtocol");

}  // namespace

const SentenceFormat* serial_format(uint8_t protocol)
{
    return protocol < SERIAL_PROTOCOL_COUNT ? &serial_formats[protocol] : nullptr;
}

int serial_sentence_length(uint8_t protocol, int32_t vsi_fpm)
{
    const SentenceFormat* format = serial_format(protocol);
    if (format == nullptr) {
        return 0;
    }
    const bool wide = format->speed_wide != 0 && (vsi_fpm > FOUR_DIGIT_SPEED || vsi_fpm < -FOUR_DIGIT_SPEED);
    return format->length + (wide ? 1 : 0);
}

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
    const SerialResolution r =
        resolution < SERIAL_RESOLUTION_COUNT ? SERIAL_RESOLUTIONS[resolution] : SERIAL_RESOLUTIONS[0];
    const int32_t a = altitude > 0 ? altitude + r.half : altitude - r.half;
    return a / r.step * r.step;  // truncation toward zero makes the halves round away from zero
}

void serial_build_sentence()
{
    const SentenceFormat* format = serial_format(settings.serial_protocol);
    if (format == nullptr) {
        // An unknown format sends nothing: better no altitude than one the receiver may misread.
        serial_line[0] = '\0';
        return;
    }
    format->build(serial_round_altitude(measurements.pressure_altitude, settings.serial_resolution));
}
