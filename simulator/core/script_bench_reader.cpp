// The installer's bench in the script language: set an input in units, and ramp the altitude.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "core/profile.h"
#include "core/ramp.h"
#include "core/script_words.h"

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

constexpr const char* RAMP_USAGE = "ramp altitude to N ft|m at R fpm|m/s";

// The number at word `at` and its unit at `at` + 1, a unit of `quantity`.
bool read_quantity(const Words& words,
                   std::size_t at,
                   Quantity quantity,
                   const std::string& usage,
                   double& value,
                   SensorUnit& unit,
                   std::string& error)
{
    const std::optional<double> number = read_decimal(words.word[at]);
    if (!number) {
        error = quote_word(words.word[at]) + " is not a number; expected " + usage;
        return false;
    }
    if (words.count <= at + 1) {
        error = "missing the unit after " + quote_word(words.word[at]) + "; expected " + usage;
        return false;
    }
    const std::optional<SensorUnit> found = unit_from_word(words.word[at + 1], quantity);
    if (!found) {
        error = "unknown unit " + quote_word(words.word[at + 1]) + " for " + std::string(quantity_name(quantity)) +
                "; expected " + usage;
        return false;
    }
    value = *number;
    unit = *found;
    return true;
}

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
    command.verb = ScriptVerb::Set;
    return read_quantity(words, 2, input->quantity, input->usage, command.value, command.unit, error);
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
        error = "unknown ramp " + quote_word(words.word[1]) + "; expected " + RAMP_USAGE + " or ramp off";
        return false;
    }
    // ramp altitude to N UNIT at R UNIT
    const std::size_t keywords[] = {2, 5};
    const char* const expected[] = {"to", "at"};
    for (std::size_t i = 0; i < 2; ++i) {
        if (words.count <= keywords[i]) {
            error = "'ramp altitude' is missing a word; expected " + std::string(RAMP_USAGE);
            return false;
        }
        if (words.word[keywords[i]] != expected[i]) {
            error = "unexpected word " + quote_word(words.word[keywords[i]]) + " in place of '" + expected[i] +
                    "'; expected " + RAMP_USAGE;
            return false;
        }
        const std::size_t at = keywords[i] + 1;
        if (words.count <= at) {
            error = "'ramp altitude' is missing a word; expected " + std::string(RAMP_USAGE);
            return false;
        }
        const bool ok =
            i == 0
                ? read_quantity(words, at, Quantity::Altitude, RAMP_USAGE, command.value, command.unit, error)
                : read_quantity(words, at, Quantity::VerticalSpeed, RAMP_USAGE, command.rate, command.rate_unit, error);
        if (!ok) {
            return false;
        }
    }
    if (words.count > 8) {
        error = "unexpected word " + quote_word(words.word[8]) + "; expected " + RAMP_USAGE;
        return false;
    }
    const double target_ft = to_base(command.value, command.unit);
    if (!(std::fabs(target_ft) <= PROFILE_ALTITUDE_LIMIT_FT)) {
        error = "altitude " + format_quantity(command.value, command.unit) + " is beyond +-200000 ft; expected " +
                RAMP_USAGE;
        return false;
    }
    const double rate_fpm = to_base(command.rate, command.rate_unit);
    if (!(rate_fpm >= RAMP_MIN_RATE_FPM && rate_fpm <= RAMP_MAX_RATE_FPM)) {
        error = "a rate of " + format_quantity(command.rate, command.rate_unit) +
                " is not within 1 to 100000 fpm; expected " + RAMP_USAGE;
        return false;
    }
    command.verb = ScriptVerb::Ramp;
    return true;
}

}  // namespace script_words
