// The installer's bench in the script language: set an input in units, and ramp the altitude.
#include <algorithm>
#include <array>

#include "core/script/script_words.h"
#include "core/formats/step_words.h"

namespace script_words {

namespace {

struct BenchInput {
    std::string_view name;
    Quantity quantity;
    const char* usage;
};

constexpr std::array<BenchInput, 4> bench_inputs = {{
    {"altitude", Quantity::Altitude, "set altitude N ft|m"},
    {"pressure", Quantity::Pressure, "set pressure N hPa|inHg"},
    {"vsi", Quantity::VerticalSpeed, "set vsi N fpm|m/s"},
    {"oat", Quantity::Temperature, "set oat N C|F"},
}};

constexpr std::string_view RAMP_USAGE = "ramp altitude to N ft|m at R fpm|m/s";

}  // namespace

bool read_set(const Words& words, const ScriptDialect&, ScriptCommand& command, std::string& error)
{
    const std::string_view name = words.word[1];
    const auto input =
        std::find_if(bench_inputs.begin(), bench_inputs.end(), [name](const BenchInput& i) { return i.name == name; });
    if (input == bench_inputs.end()) {
        error = "unknown input " + quote_word(name) + "; expected altitude, pressure, vsi or oat";
        return false;
    }
    if (words.count < 3) {
        error = "'set " + std::string(name) + "' is missing a word; expected " + input->usage;
        return false;
    }
    StepWords r(words, input->usage);
    command.verb = ScriptVerb::Set;
    if (!(r.quantity(2, input->quantity, input->name, command.value, command.unit) && r.end(4))) {
        error = r.why();
        return false;
    }
    return true;
}

bool read_ramp(const Words& words, const ScriptDialect&, ScriptCommand& command, std::string& error)
{
    if (words.word[1] == "off") {
        if (words.count > 2) {
            error = "unexpected word " + quote_word(words.word[2]) + "; expected ramp off";
            return false;
        }
        command.verb = ScriptVerb::RampOff;
        return true;
    }
    if (words.word[1] != "altitude") {
        error = "unknown ramp " + quote_word(words.word[1]) + "; expected " + std::string(RAMP_USAGE) + " or ramp off";
        return false;
    }
    StepWords r(words, RAMP_USAGE);
    if (!r.ramp(2, command.value, command.unit, command.rate, command.rate_unit)) {
        error = r.why();
        return false;
    }
    command.verb = ScriptVerb::Ramp;
    return true;
}

}  // namespace script_words
