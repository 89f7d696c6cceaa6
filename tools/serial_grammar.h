// The serial sentences' grammar, field by field, as the installers' reference states it, and the
// sentence builder run at chosen instants: what zr50-serial-formats writes and checks its examples by.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/instrument/serial_line.h"
#include "device/settings.h"
#include "measure/altitude.h"
#include "serial/sentences.h"

namespace serial_page {

// Pressure altitudes of the examples (ft): below sea level, zero, around the halves of the
// rounding, high. Each is one the instrument measures exactly at some pressure count, so a bench
// run with `set altitude` sends exactly the bytes shown; main() checks that.
inline constexpr int32_t EXAMPLE_ALTITUDES[] = {-1250, -50, 0, 1238, 12500, 34994};

// ---- The grammar of each sentence, field by field ----

enum class FieldKind {
    Literal,      // the text as given
    SignedFive,   // '+' or '-' and five digits, leading zeros
    Five,         // five digits, or '-' and four digits below zero, leading zeros
    Checksum,     // two capital hex digits: the sum of every byte before them, modulo 256
    Qnh,          // four digits, millibars
    SignedFour,   // '+' or '-' and four digits
    ControlByte,  // one control character, named in `text`
};

struct Field {
    FieldKind kind;
    std::string_view text;  // Literal: the bytes; ControlByte: the byte itself
    std::string_view meaning;
};

struct LineSource {
    std::string_view family;
    std::string_view settings;  // baud, data bits, parity, stop bits as the sources give them
    std::string_view sources;
    std::optional<LineSettings> line;  // what to give --line; nothing when no manual was found
};

// What the page says of one format beside what the firmware's row gives (its check and length),
// in the firmware's order.
struct Grammar {
    SerialProtocol protocol;
    std::vector<Field> fields;
    std::string_view terminator;  // what ends it
    std::string_view notes;
    // As the receivers' installation manuals state them (public manuals, read for this page).
    LineSource line;
};

inline constexpr std::string_view CR = "\r";
inline constexpr std::string_view STX = "\x02";
inline constexpr std::string_view ETX = "\x03";

struct Instant {
    int32_t pressure_altitude = 0;  // ft
    int32_t qnh_altitude = 0;       // ft
    uint32_t qnh = QNH_STANDARD;    // thousandths of a millibar
    int32_t vsi_fpm = 0;
};

const std::vector<Grammar>& grammars();

std::string build_sentence(uint8_t protocol, uint8_t resolution, const Instant& at);

// Level at standard pressure: the QNH altitude is the pressure altitude.
Instant level_at(int32_t feet);

// The pressure count the sensor gives at `feet` (pressure altitude), and the altitude the
// instrument measures from it; nothing when the count's altitude is not `feet` itself.
std::optional<uint32_t> static_pressure_at(int32_t feet);

// At `feet` of pressure altitude with another QNH: the QNH altitude as the firmware works it out.
Instant with_qnh(int32_t feet, uint32_t qnh, int32_t vsi_fpm);

std::string hex_byte(unsigned char c);

int field_width(const Field& f);

std::string_view check_text(SentenceCheck check);

// Where the grammar of the format at `index` says other than the firmware's row: its place, its
// length or its check. Nothing when they agree.
std::optional<std::string> row_mismatch(const Grammar& g, std::size_t index);

// Reads `sentence` along the grammar; returns what does not fit, or nothing when it all does. The
// first number field must be `altitude`, the rounded pressure altitude.
std::optional<std::string> grammar_mismatch(const Grammar& g, const std::string& sentence, int32_t altitude);

}  // namespace serial_page
