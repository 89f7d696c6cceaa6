// The altitude sentence sent to a transponder or GPS receiver once per cycle.
#pragma once

#include <cstdint>

constexpr int SERIAL_LINE_SIZE = 56;
extern char serial_line[SERIAL_LINE_SIZE];

enum SerialProtocol : uint8_t {
    SERIAL_GARMIN_AT = 0,
    SERIAL_MAGELLAN = 1,
    SERIAL_NSTAR = 2,
    SERIAL_TRIMBLE = 3,
    SERIAL_QND = 4,
    SERIAL_MICROAIR = 5,
};
constexpr int SERIAL_PROTOCOL_COUNT = 6;
constexpr int SERIAL_RESOLUTION_COUNT = 4;

void serial_build_sentence();
uint8_t serial_checksum(const char* text);
// pressure_altitude rounded to the step of serial_resolution, halves away from zero.
int32_t serial_round_altitude(int32_t altitude, uint8_t resolution);
