// The grammar of the installer's bench, shared by check-point profiles (`hold ...`, `ramp to ...`)
// and the script's `set` and `ramp altitude to ...`: a number and its unit, the keywords between
// them, the end of the line, and the ramp's limits, each with one message, so a profile line and a
// script line that say the same wrong thing get the same words.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/text/outside_text.h"
#include "core/sensors/sensor_units.h"

// Reads the words of one line against its usage. Each check returns false at the first thing
// wrong and keeps the message: what was wrong, then "; expected USAGE".
class StepWords {
public:
    StepWords(const TextWords& words, std::string_view usage) : words_(words), usage_(usage) {}

    // The word `expected` at `at`.
    bool keyword(std::size_t at, std::string_view expected);
    // A number at `at` and its unit at `at` + 1, a unit of `quantity`; `name` is what messages
    // call it ("altitude", "rate", "oat").
    bool quantity(std::size_t at, Quantity quantity, std::string_view name, double& written, SensorUnit& unit);
    // No word from `count` on.
    bool end(std::size_t count);
    // An altitude within +-PROFILE_ALTITUDE_LIMIT_FT.
    bool altitude_within_limit(double written, SensorUnit unit);
    // A ramp's rate within RAMP_MIN_RATE_FPM..RAMP_MAX_RATE_FPM.
    bool rate_within_limits(double written, SensorUnit unit);
    // "to ALTITUDE UNIT at RATE UNIT" from word `first` to the line's end, within the limits.
    bool ramp(std::size_t first, double& altitude, SensorUnit& altitude_unit, double& rate, SensorUnit& rate_unit);
    // Any other check, with `what` as the message.
    bool check(bool ok, std::string_view what);

    const std::string& why() const { return why_; }

private:
    bool fail(std::string text);

    const TextWords& words_;
    std::string_view usage_;
    std::string why_;
};
