// What the page's worker reads once at start, so that neither it nor the page writes a number of
// the core.
#include <emscripten/emscripten.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/inputs/source_kind.h"
#include "core/instrument/event_pacer.h"
#include "core/instrument/panel_input.h"
#include "core/instrument/serial_line.h"
#include "core/instrument/vsi_zeroing.h"
#include "core/sensors/sensor_units.h"
#include "core/sensors/standard_day.h"
#include "display/lcd.h"
#include "web_glue.h"

namespace {

using web::INPUT_COUNTS;
using web::INPUT_UNITS;
using web::KEY_NAMES;
using web::POWER_NAMES;
using web::REPLAY_FIELD_NAMES;
using web::result;
using web::SET_FIELD_NAMES;
using web::SPAN_FIELD_NAMES;
using web::ZERO_VSI_NAMES;

// The description is JSON of our own names (letters and '/'), so nothing in it needs escaping.
template <typename Items, typename Write>
std::string json_list(const Items& items, Write write)
{
    std::string out = "[";
    for (const auto& item : items) {
        if (out.size() > 1) {
            out += ',';
        }
        out += write(item);
    }
    return out + "]";
}

std::string json_word(std::string_view word)
{
    return "\"" + std::string(word) + "\"";
}

template <std::size_t N>
std::string json_words(const std::array<std::string_view, N>& words)
{
    return json_list(words, json_word);
}

}  // namespace

extern "C" {

// What the page's worker reads once at start, so that it writes no number of the core: the speeds
// it offers, the codes and answers of the calls above and below by name, and the layout of the
// arrays they return (each a list of field names, in order). JSON into zr50_result().
EMSCRIPTEN_KEEPALIVE int zr50_describe()
{
    std::vector<std::string_view> units;
    for (const SensorUnit unit : INPUT_UNITS) {
        units.push_back(unit_word(unit));
    }
    const auto number = [](int value) { return std::to_string(value); };
    const auto letter = [](char code) { return json_word(std::string_view(&code, 1)); };
    const LineSettings line;
    result = "{\"speeds\":" + json_list(PACE_SPEEDS, number) + ",\"keys\":" + json_words(KEY_NAMES) +
             ",\"power\":" + json_words(POWER_NAMES) + ",\"zeroVsi\":" + json_words(ZERO_VSI_NAMES) +
             ",\"frameBytes\":" + std::to_string(sizeof(LcdFrame::bytes)) +
             ",\"replayState\":" + json_words(REPLAY_FIELD_NAMES) + ",\"playedKinds\":" +
             json_list(PLAYED_SOURCE_KINDS, [](SourceKind kind) { return json_word(source_kind_name(kind)); }) +
             ",\"setPoint\":" + json_words(SET_FIELD_NAMES) + ",\"journalSpan\":" + json_words(SPAN_FIELD_NAMES) +
             ",\"inputs\":{\"counts\":" + std::to_string(INPUT_COUNTS) + ",\"units\":" + json_list(units, json_word) +
             "},\"sliders\":{\"min\":" + number(SLIDER_MIN) + ",\"max\":" + number(SLIDER_MAX) +
             "},\"line\":{\"baudRates\":" + json_list(BAUD_RATES, number) +
             ",\"dataBits\":" + json_list(DATA_BITS, number) + ",\"parities\":" + json_list(PARITIES, letter) +
             ",\"stopBits\":" + json_list(STOP_BITS, number) + ",\"default\":{\"baudRate\":" + number(line.baud) +
             ",\"dataBits\":" + number(line.data_bits) + ",\"parity\":" + letter(line.parity) +
             ",\"stopBits\":" + number(line.stop_bits) + "}},\"keptLines\":" + number(COMM_WINDOW_LINES) +
             ",\"vsiNotZeroed\":" + json_word(VSI_NOT_ZEROED) + ",\"inputsAtEnds\":" + json_word(INPUTS_AT_ENDS) +
             ",\"standardDay\":" + json_word(STANDARD_DAY) + "}";
    return static_cast<int>(result.size());
}

}  // extern "C"
