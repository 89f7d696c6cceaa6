#include "core/sensors/sensor_units.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "core/sensors/sensor_model.h"
#include "core/text/decimal.h"

namespace {

// 1 inHg is 3386.389 Pa (the conventional inch of mercury at 0 C); 1 m/s is 60 / 0.3048 ft/min.
constexpr double HPA_PER_INHG = 33.86389;
constexpr double SECONDS_PER_MINUTE = 60.0;
constexpr double FPM_PER_MS = SECONDS_PER_MINUTE * FEET_PER_METRE;
constexpr double FAHRENHEIT_PER_CELSIUS = 1.8;
constexpr double FAHRENHEIT_AT_0_C = 32.0;

// Past this, a double no longer holds every whole number and the bench has no use for it.
constexpr double DECIMAL_LIMIT = 1e15;
constexpr int MAX_DECIMALS = 6;

struct UnitInfo {
    SensorUnit unit;
    std::string_view word;
    Quantity quantity;
    double scale;  // base = value x scale + offset
    double offset;
    int decimals;  // places shown: about one step of the converter's count, or finer
};

constexpr std::array<UnitInfo, 10> UNITS = {{
    {SensorUnit::Feet, "ft", Quantity::Altitude, 1.0, 0.0, 0},
    {SensorUnit::Metres, "m", Quantity::Altitude, FEET_PER_METRE, 0.0, 0},
    {SensorUnit::Hectopascal, "hPa", Quantity::Pressure, 1.0, 0.0, 2},
    {SensorUnit::InchOfMercury, "inHg", Quantity::Pressure, HPA_PER_INHG, 0.0, 2},
    {SensorUnit::FeetPerMinute, "fpm", Quantity::VerticalSpeed, 1.0, 0.0, 0},
    {SensorUnit::MetresPerSecond, "m/s", Quantity::VerticalSpeed, FPM_PER_MS, 0.0, 1},
    {SensorUnit::Celsius, "C", Quantity::Temperature, 1.0, 0.0, 1},
    {SensorUnit::Fahrenheit,
     "F",
     Quantity::Temperature,
     1.0 / FAHRENHEIT_PER_CELSIUS,
     -FAHRENHEIT_AT_0_C / FAHRENHEIT_PER_CELSIUS,
     1},
    {SensorUnit::Second, "s", Quantity::Duration, 1.0, 0.0, 0},
    {SensorUnit::Minute, "min", Quantity::Duration, SECONDS_PER_MINUTE, 0.0, 1},
}};

const UnitInfo& info(SensorUnit unit)
{
    for (const UnitInfo& u : UNITS) {
        if (u.unit == unit) {
            return u;
        }
    }
    return UNITS.front();  // every enumerator is in the table
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_no_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

std::string_view quantity_name(Quantity quantity)
{
    switch (quantity) {
    case Quantity::Altitude:
        return "altitude";
    case Quantity::Pressure:
        return "pressure";
    case Quantity::VerticalSpeed:
        return "vsi";
    case Quantity::Temperature:
        return "oat";
    case Quantity::Duration:
        return "duration";
    }
    return "?";
}

std::string_view unit_word(SensorUnit unit)
{
    return info(unit).word;
}

int unit_decimals(SensorUnit unit)
{
    return info(unit).decimals;
}

std::string format_in_unit(double value, SensorUnit unit)
{
    return format_decimal(value, unit_decimals(unit));
}

Quantity unit_quantity(SensorUnit unit)
{
    return info(unit).quantity;
}

SensorUnit base_unit(Quantity quantity)
{
    switch (quantity) {
    case Quantity::Altitude:
        return SensorUnit::Feet;
    case Quantity::Pressure:
        return SensorUnit::Hectopascal;
    case Quantity::VerticalSpeed:
        return SensorUnit::FeetPerMinute;
    case Quantity::Temperature:
        return SensorUnit::Celsius;
    case Quantity::Duration:
        return SensorUnit::Second;
    }
    return SensorUnit::Feet;
}

std::optional<SensorUnit> unit_from_word(std::string_view word, Quantity quantity)
{
    for (const UnitInfo& u : UNITS) {
        if (u.quantity == quantity && u.word == word) {
            return u.unit;
        }
    }
    // Spellings an installer's paperwork uses too.
    if (quantity == Quantity::Pressure) {
        if (equal_no_case(word, "hpa") || equal_no_case(word, "mb") || equal_no_case(word, "mbar")) {
            return SensorUnit::Hectopascal;
        }
        if (equal_no_case(word, "inhg")) {
            return SensorUnit::InchOfMercury;
        }
    }
    if (quantity == Quantity::VerticalSpeed && word == "ft/min") {
        return SensorUnit::FeetPerMinute;
    }
    return std::nullopt;
}

std::string units_expected(Quantity quantity)
{
    std::string text;
    for (const UnitInfo& u : UNITS) {
        if (u.quantity != quantity) {
            continue;
        }
        text += text.empty() ? "" : " or ";
        text += u.word;
    }
    return text;
}

double to_base(double value, SensorUnit unit)
{
    const UnitInfo& u = info(unit);
    return value * u.scale + u.offset;
}

double from_base(double base, SensorUnit unit)
{
    const UnitInfo& u = info(unit);
    return (base - u.offset) / u.scale;
}

std::optional<double> read_decimal(std::string_view text)
{
    // The plain form only: what an installer writes, without the exponents and words the shared
    // parser also takes for flight logs.
    std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    const std::size_t whole = i;
    while (i < text.size() && is_digit(text[i])) {
        ++i;
    }
    if (i == whole) {
        return std::nullopt;
    }
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction = ++i;
        while (i < text.size() && is_digit(text[i])) {
            ++i;
        }
        if (i == fraction) {
            return std::nullopt;
        }
    }
    double value = 0.0;
    if (i != text.size() || parse_decimal(text, value) != DecimalStatus::Ok || std::fabs(value) > DECIMAL_LIMIT) {
        return std::nullopt;
    }
    return value;
}

std::string format_decimal(double value, int decimals)
{
    if (decimals < 0) {
        decimals = 0;
    }
    if (decimals > MAX_DECIMALS) {
        decimals = MAX_DECIMALS;
    }
    if (std::isnan(value)) {
        value = 0.0;
    }
    if (value > DECIMAL_LIMIT) {
        value = DECIMAL_LIMIT;
    }
    if (value < -DECIMAL_LIMIT) {
        value = -DECIMAL_LIMIT;
    }
    int64_t power = 1;
    for (int d = 0; d < decimals; ++d) {
        power *= 10;
    }
    // Whole numbers of the last place, halves away from zero; no locale anywhere.
    const int64_t scaled = std::llround(value * static_cast<double>(power));
    const uint64_t magnitude = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
    const uint64_t whole = magnitude / static_cast<uint64_t>(power);
    uint64_t fraction = magnitude % static_cast<uint64_t>(power);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s%llu", scaled < 0 ? "-" : "", static_cast<unsigned long long>(whole));
    std::string text = buffer;
    if (fraction == 0) {
        return text;
    }
    int places = decimals;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --places;
    }
    std::snprintf(buffer, sizeof buffer, ".%0*llu", places, static_cast<unsigned long long>(fraction));
    return text + buffer;
}

std::string format_quantity(double value, SensorUnit unit, int decimals)
{
    std::string text = format_decimal(value, decimals);
    text += ' ';
    text += unit_word(unit);
    return text;
}
