// The sentences' grammar table and its checks against the firmware's rows and sentences.
#include "serial_grammar.h"

#include <cstdio>

#include "core/sensors/sensor_model.h"
#include "device/settings.h"
#include "measure/measurements.h"

namespace serial_page {

namespace {

// GARMIN AT and MAGELLAN differ only in how they start.
std::vector<Field> with_temperature(Field start)
{
    // With a start of four bytes the sentence has 4 + 6 + 4 + 2 + 1 = 17 bytes. The checksum also
    // covers the start, so the two formats differ in that field too at the same altitude.
    return {start,
            {FieldKind::SignedFive, "", "pressure altitude in ft (1013.25 hPa), sign and five digits"},
            {FieldKind::Literal, "T+25", "sensor temperature field, always +25"},
            {FieldKind::Checksum, "", "checksum"},
            {FieldKind::ControlByte, CR, "end of the sentence"}};
}

// NSTAR/GRMIN and TRIMB/GRMIN send the same bytes.
std::vector<Field> alt_fields()
{
    // 4 + 5 + 1 = 10 bytes, with no checksum field, so the firmware's rows for both formats must
    // name no check.
    return {{FieldKind::Literal, "ALT ", "start of the sentence, with one blank"},
            {FieldKind::Five, "", "pressure altitude in ft (1013.25 hPa): five digits, or '-' and four below zero"},
            {FieldKind::ControlByte, CR, "end of the sentence"}};
}

// Accepts plain ASCII digits only, so a sign or a blank inside a number field is refused. Empty
// text is refused too, otherwise a field cut off at the end of the sentence would pass.
bool all_digits(std::string_view s)
{
    for (const char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return !s.empty();
}

}  // namespace

// The table is built on the first call and shared by reference after that. Its entries must stand
// in the order of the firmware's format numbers, which row_mismatch checks.
const std::vector<Grammar>& grammars()
{
    // Each entry gives the format, its fields in sending order, the terminator as text, the notes
    // and the receivers' line. Empty notes print no paragraph, and a line of nullopt makes the
    // page fall back on the simulator's settings. The terminator text is for the reader only; the
    // checks use the control byte in the fields.
    static const std::vector<Grammar> table = {
        {SERIAL_GARMIN_AT,
         with_temperature({FieldKind::Literal, "#AL ", "start of the sentence, with one blank"}),
         "CR (0D)",
         "",
         {"Garmin AT (formerly UPS Aviation Technologies, Apollo) GPS and navigation receivers",
          "1200 baud, 8 data bits, no parity, 1 stop bit",
          "Apollo GX50/60/65 Installation Manual, \"Altitude encoder/converter input\"; Garmin MX20 "
          "Installation Manual, appendix A.4 \"Altitude Encoder/Converter Input\" (both: 1200, 8, none, 1)",
          LineSettings{1200, 8, 'N', 1}}},
        {SERIAL_MAGELLAN,
         with_temperature({FieldKind::Literal, "$MGL", "start of the sentence"}),
         "CR (0D)",
         "",
         {"Magellan receivers",
          "1200 baud, 8 data bits, even parity; stop bits not given",
          "no Magellan receiver's installation manual found; Lynx NGT-9000 Installation Manual, "
          "A.2.5.2 \"RS-232 Altitude Data\", MAGELLAN protocol option (1200, 8, even). Some "
          "installations take the same sentence at 1200 baud with 7 data bits, even parity and 1 stop "
          "bit: check the receiver at hand",
          LineSettings{1200, 8, 'E', 1}}},
        {SERIAL_NSTAR,
         alt_fields(),
         "CR (0D)",
         "The same bytes as TRIMB/GRMIN: the two differ only in the line settings their receivers "
         "expect.",
         {"Northstar and Garmin receivers taking the Northstar sentence",
          "2400 baud, 8 data bits, no parity; stop bits not given",
          "no Northstar receiver's installation manual found; Lynx NGT-9000 Installation Manual, "
          "A.2.5.2 \"RS-232 Altitude Data\", Northstar protocol option (2400, 8, none)",
          LineSettings{2400, 8, 'N', 1}}},
        {SERIAL_TRIMBLE,
         alt_fields(),
         "CR (0D)",
         "The same bytes as NSTAR/GRMIN: the two differ only in the line settings their receivers "
         "expect.",
         {"Trimble and Garmin receivers and transponders (the Icarus sentence)",
          "9600 baud, 8 data bits, no parity, 1 stop bit",
          "Garmin GTX 3X5 Installation Manual, appendix A.1.1 \"Electrical Interface\" and A.1.2 "
          "\"Altitude Format 1 Sentence\"; Garmin GTN 625/635/650 Installation Manual, B.2.1 (both: "
          "9600, 8, none, 1)",
          LineSettings{9600, 8, 'N', 1}}},
        {SERIAL_QND,
         {{FieldKind::Literal, "ALT", "start of the sentence"},
          {FieldKind::SignedFive, "", "pressure altitude in ft (1013.25 hPa), rounded to SP RES"},
          {FieldKind::Literal, "C", "separator"},
          {FieldKind::SignedFive, "", "QNH altitude in ft (the altimeter's), never rounded"},
          {FieldKind::Literal, "L", "separator"},
          {FieldKind::Qnh, "", "QNH in whole millibars (hPa), four digits, also while the altimeter shows inHg"},
          {FieldKind::SignedFour, "", "vertical speed in ft/min, sign and four digits"},
          {FieldKind::Literal, "X", "separator"},
          {FieldKind::Checksum, "", "checksum"},
          {FieldKind::ControlByte, CR, "end of the sentence"}},
         "CR (0D)",
         "The instrument's own sentence: besides the pressure altitude it carries what the pilot "
         "set and sees, the QNH altitude, QNH and vertical speed.",
         {"none known: the instrument's own sentence", "not found", "not found", std::nullopt}},
        {SERIAL_MICROAIR,
         {{FieldKind::ControlByte, STX, "start of text"},
          {FieldKind::Literal, "a=", "altitude field"},
          {FieldKind::Five, "", "pressure altitude in ft (1013.25 hPa): five digits, or '-' and four below zero"},
          {FieldKind::ControlByte, ETX, "end of text, the last byte"}},
         "ETX (03); no CR follows",
         "",
         {"Microair transponders",
          "9600 baud, 8 data bits, no parity, 1 stop bit",
          "Microair T2000UAV-L Installation and User Manual, 3.3 \"Data speed\" (9600, N, 8, 1)",
          LineSettings{9600, 8, 'N', 1}}},
    };
    return table;
}

// ---- The sentence builder ----

std::string build_sentence(uint8_t protocol, uint8_t resolution, const Instant& at)
{
    // Puts the format and the flight into the firmware's own globals and lets the firmware's
    // builder do the work, so the examples cannot differ from what it sends. The globals keep
    // these values afterwards, so each call sets every input it takes from `at` afresh.
    settings.serial_protocol = protocol;
    settings.serial_resolution = resolution;
    settings.qnh = at.qnh;
    measurements.pressure_altitude = at.pressure_altitude;
    measurements.altitude_ft = at.qnh_altitude;
    measurements.vsi_fpm = at.vsi_fpm;
    serial_build_sentence();
    // Returns a copy, so a sentence already handed out does not change when the next one is built.
    return std::string(serial_line);
}

// Level at standard pressure: the QNH altitude is the pressure altitude.
Instant level_at(int32_t feet)
{
    // The order is pressure altitude, QNH altitude, QNH and vertical speed, the last being 0 for
    // level flight.
    return Instant{feet, feet, QNH_STANDARD, 0};
}

// The pressure count the sensor gives at `feet` (pressure altitude), and the altitude the
// instrument measures from it; nothing when the count's altitude is not `feet` itself.
std::optional<uint32_t> static_pressure_at(int32_t feet)
{
    // Goes the whole way round: feet to hPa, hPa to the sensor's count, count back to a pressure
    // and that to feet. The count is a whole step of the sensor, so some altitudes come back as a
    // neighbouring foot and are refused.
    const ChannelCount count = pressure_count(pressure_at_altitude_hpa(feet));
    const uint32_t pressure = static_pressure_from_count(count.count);
    // A count marked as held is refused even if its altitude happens to match.
    if (count.held || raw_altitude_ft(pressure, QNH_STANDARD) != feet) {
        return std::nullopt;
    }
    return pressure;
}

// At `feet` of pressure altitude with another QNH: the QNH altitude as the firmware works it out.
Instant with_qnh(int32_t feet, uint32_t qnh, int32_t vsi_fpm)
{
    // Both altitudes come from one static pressure and only the reference differs, so a QNH above
    // standard puts the QNH altitude above `feet` and one below standard puts it below.
    const uint32_t pressure = static_pressure_at(feet).value_or(QNH_STANDARD);
    return Instant{feet, raw_altitude_ft(pressure, qnh), qnh, vsi_fpm};
}

std::string hex_byte(unsigned char c)
{
    // Two digits and the closing null; an unsigned char never needs more. The zero padding keeps
    // small bytes at two digits, so CR gives "0D".
    char text[3];
    std::snprintf(text, sizeof text, "%02X", c);
    return text;
}

// The one source of widths for the page's byte ranges, the length check against the firmware's row
// and the reading of sentences. A signed field has its sign on top of the digits, so SignedFive
// takes 6 bytes; in Five the minus takes the place of a digit, so it stays at 5.
int field_width(const Field& f)
{
    switch (f.kind) {
    case FieldKind::Literal:
    case FieldKind::ControlByte:
        return static_cast<int>(f.text.size());
    case FieldKind::SignedFive:
        return 6;
    case FieldKind::Five:
    case FieldKind::SignedFour:
        return 5;
    case FieldKind::Checksum:
        return 2;
    case FieldKind::Qnh:
        return 4;
    }
    return 0;
}

std::string_view check_text(SentenceCheck check)
{
    // Wording for the page only; grammar_mismatch takes the real value from serial_checksum, so a
    // change in the firmware's sum has to be carried into this text by hand.
    switch (check) {
    case SENTENCE_CHECK_BYTE_SUM:
        return "the sum of all bytes before the checksum, modulo 256, as two capital hex digits";
    case SENTENCE_CHECK_NONE:
        break;
    }
    return "none";
}

// Where the grammar of the format at `index` says other than the firmware's row: its place, its
// length or its check. Nothing when they agree.
std::optional<std::string> row_mismatch(const Grammar& g, std::size_t index)
{
    // The place is checked first because the row is then looked up by `index`; a grammar out of
    // order would be compared with another format's row. The message counts grammars from 1.
    if (g.protocol != index) {
        return "grammar " + std::to_string(index + 1) + " is of format " + std::to_string(g.protocol);
    }
    const SentenceFormat& row = serial_formats[index];
    // Each format has one fixed length, whatever the altitude, so the widths can simply be added
    // up: the MICROAIR fields make 1 + 2 + 5 + 1 = 9 bytes.
    int length = 0;
    bool summed = false;
    for (const Field& f : g.fields) {
        length += field_width(f);
        summed = summed || f.kind == FieldKind::Checksum;
    }
    if (length != row.length) {
        return std::string(row.name) + ": the grammar has " + std::to_string(length) + " bytes, the firmware's row " +
               std::to_string(row.length);
    }
    // Fails both ways: a checksum field where the firmware sends none, and a summed row whose
    // grammar has no such field.
    if (summed != (row.check == SENTENCE_CHECK_BYTE_SUM)) {
        return std::string(row.name) + ": the grammar and the firmware's row differ on the checksum";
    }
    return std::nullopt;
}

// Reads `sentence` along the grammar; returns what does not fit, or nothing when it all does. The
// first number field must be `altitude`, the rounded pressure altitude.
std::optional<std::string> grammar_mismatch(const Grammar& g, const std::string& sentence, int32_t altitude)
{
    // Offset of the first byte not yet read. It moves only after a field has fitted in full, so it
    // never passes the end of the sentence and the substr below cannot throw. Messages add 1 to
    // count bytes as the page does.
    std::size_t at = 0;
    // Only the first number is compared by value. In the QND sentence the QNH altitude and the
    // vertical speed are checked for their form alone.
    bool first_number = true;
    for (const Field& f : g.fields) {
        const std::string_view rest = std::string_view(sentence).substr(at);
        std::size_t width = 0;
        switch (f.kind) {
        case FieldKind::Literal:
        case FieldKind::ControlByte:
            width = f.text.size();
            // substr cuts off at the end of the sentence, so one that is too short gives a shorter
            // piece and fails the comparison.
            if (rest.substr(0, width) != f.text) {
                return "expected '" + std::string(f.meaning) + "' at byte " + std::to_string(at + 1);
            }
            break;
        case FieldKind::SignedFive:
        case FieldKind::Five:
        case FieldKind::SignedFour: {
            width = static_cast<std::size_t>(field_width(f));
            const std::string_view number = rest.substr(0, width);
            // A signed field always has its sign; the others only a minus below zero.
            const bool has_sign = f.kind != FieldKind::Five || (!number.empty() && number[0] == '-');
            const bool sign_ok = !has_sign || number[0] == '+' || number[0] == '-';
            // The length is tested as well, because substr may return fewer bytes than asked for.
            // In a Five field "-0050" passes, while "+1250" fails: the plus is not taken as a sign
            // there and is no digit either.
            if (number.size() != width || !sign_ok || !all_digits(number.substr(has_sign ? 1 : 0))) {
                return "field '" + std::string(f.meaning) + "' at byte " + std::to_string(at + 1);
            }
            // stol reads base 10, so leading zeros do no harm: "01238" is 1238 and "-0050" is -50.
            // The form was checked just above, so there is always a number to read.
            if (first_number && std::stol(std::string(number)) != altitude) {
                return "the altitude field reads " + std::string(number) + ", not " + std::to_string(altitude);
            }
            first_number = false;
            break;
        }
        case FieldKind::Qnh:
            width = 4;
            // Both tests are needed: a piece cut short such as "101" is all digits but not four of
            // them.
            if (!all_digits(rest.substr(0, width)) || rest.size() < width) {
                return "the QNH field at byte " + std::to_string(at + 1);
            }
            break;
        case FieldKind::Checksum:
            width = 2;
            // The sum runs over everything before this field, from the first byte of the sentence;
            // for GARMIN AT that is bytes 1 to 14. The comparison is on text, so small hex letters
            // or a missing digit fail as well.
            if (rest.substr(0, width) != hex_byte(serial_checksum(sentence.substr(0, at).c_str()))) {
                return "the checksum at byte " + std::to_string(at + 1);
            }
            break;
        }
        at += width;
    }
    // A sentence that is too short has already failed at one of its fields, so what remains to be
    // caught here is one that is too long.
    if (at != sentence.size()) {
        return "bytes left over after the last field";
    }
    return std::nullopt;
}

}  // namespace serial_page
