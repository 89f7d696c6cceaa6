#include "core/formats/step_words.h"

#include <cmath>
#include <optional>

#include "core/formats/profile.h"

static_assert(PROFILE_ALTITUDE_LIMIT_FT == 200000.0, "the altitude message names the limit");
static_assert(RAMP_MIN_RATE_FPM == 1.0 && RAMP_MAX_RATE_FPM == 100000.0, "the rate message names the limits");

bool StepWords::keyword(std::size_t at, std::string_view expected)
{
    if (words_[at] == expected) {
        return true;
    }
    return fail(words_.count <= at
                    ? "missing '" + std::string(expected) + "'"
                    : "unexpected word " + quote_text(words_[at]) + " in place of '" + std::string(expected) + "'");
}

bool StepWords::quantity(std::size_t at, Quantity quantity, std::string_view name, double& written, SensorUnit& unit)
{
    const std::string what(name);
    if (words_.count <= at) {
        return fail("missing the " + what);
    }
    const std::optional<double> number = read_decimal(words_[at]);
    if (!number) {
        return fail(quote_text(words_[at]) + " is not a number");
    }
    if (words_.count <= at + 1) {
        return fail("missing the " + what + " unit (" + units_expected(quantity) + ")");
    }
    const std::optional<SensorUnit> found = unit_from_word(words_[at + 1], quantity);
    if (!found) {
        return fail("unknown " + what + " unit " + quote_text(words_[at + 1]) + " (" + units_expected(quantity) + ")");
    }
    written = *number;
    unit = *found;
    return true;
}

bool StepWords::end(std::size_t count)
{
    return words_.count <= count || fail("unexpected word " + quote_text(words_[count]));
}

bool StepWords::altitude_within_limit(double written, SensorUnit unit)
{
    return check(std::fabs(to_base(written, unit)) <= PROFILE_ALTITUDE_LIMIT_FT,
                 "altitude " + format_quantity(written, unit) + " is beyond +-200000 ft");
}

bool StepWords::rate_within_limits(double written, SensorUnit unit)
{
    const double fpm = to_base(written, unit);
    return check(fpm >= RAMP_MIN_RATE_FPM && fpm <= RAMP_MAX_RATE_FPM,
                 "a rate of " + format_quantity(written, unit) + " is not within 1 to 100000 fpm");
}

bool StepWords::ramp(
    std::size_t first, double& altitude, SensorUnit& altitude_unit, double& rate, SensorUnit& rate_unit)
{
    return keyword(first, "to") && quantity(first + 1, Quantity::Altitude, "altitude", altitude, altitude_unit) &&
           keyword(first + 3, "at") && quantity(first + 4, Quantity::VerticalSpeed, "rate", rate, rate_unit) &&
           end(first + 6) && altitude_within_limit(altitude, altitude_unit) && rate_within_limits(rate, rate_unit);
}

bool StepWords::check(bool ok, std::string_view what)
{
    return ok || fail(std::string(what));
}

bool StepWords::fail(std::string text)
{
    why_ = std::move(text) + "; expected " + std::string(usage_);
    return false;
}
