// The altitude sentence sent to a transponder or GPS receiver once per cycle, in the format chosen
// on the altitude setup screen. Every format is one row of serial_formats: the setup screen shows
// its label and name, the cycle builds with its builder, and its check and length are what a
// receiver may hold each sentence to.
#pragma once

#include <cstdint>

constexpr int SERIAL_LINE_SIZE = 56;
extern char serial_line[SERIAL_LINE_SIZE];

// The formats in their order on the setup screen, which is also the settings value.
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

// What guards a sentence against a bad line.
enum SentenceCheck : uint8_t {
    SENTENCE_CHECK_NONE = 0,
    // Two capital hex digits, the sum of every byte before them modulo 256, then CR.
    SENTENCE_CHECK_BYTE_SUM = 1,
};

struct SentenceFormat {
    const char* label;  // the setup row's label: "SP:" without its blank before the two long names
    const char* name;   // "GARMIN AT", as the setup row shows it
    // Writes serial_line with `altitude`, the pressure altitude already rounded to the resolution.
    void (*build)(long altitude);
    SentenceCheck check;
    uint8_t length;      // bytes of every sentence, whatever the altitude the sensor gives
    uint8_t speed_wide;  // 1 when a vertical speed beyond four digits makes the sentence a byte longer
};

extern const SentenceFormat serial_formats[SERIAL_PROTOCOL_COUNT];

// The row of `protocol`, or nullptr for a value outside the table.
const SentenceFormat* serial_format(uint8_t protocol);
// Bytes of the sentence of `protocol` at vertical speed `vsi_fpm`; 0 for an unknown format, which
// sends nothing.
int serial_sentence_length(uint8_t protocol, int32_t vsi_fpm);

void serial_build_sentence();
uint8_t serial_checksum(const char* text);
// pressure_altitude rounded to the step of serial_resolution, halves away from zero.
int32_t serial_round_altitude(int32_t altitude, uint8_t resolution);
