// The units an installer's bench speaks: altitude in ft or m (pressure altitude against
// 1013.25 hPa), static pressure in hPa or inHg, vertical speed in ft/min or m/s (climb positive),
// air temperature in C or F, and durations in s or min. Each quantity has one base unit, the one
// the sensor model takes (ft, hPa, ft/min, C) or seconds; everything here converts to and from it.
// Numbers are read and written with '.' whatever the C locale says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class Quantity : uint8_t { Altitude, Pressure, VerticalSpeed, Temperature, Duration };

enum class SensorUnit : uint8_t {
    Feet,
    Metres,
    Hectopascal,
    InchOfMercury,
    FeetPerMinute,
    MetresPerSecond,
    Celsius,
    Fahrenheit,
    Second,
    Minute,
};

// "altitude", "pressure", "vsi", "oat", "duration".
std::string_view quantity_name(Quantity quantity);
// The unit as it is written: "ft", "m", "hPa", "inHg", "fpm", "m/s", "C", "F", "s", "min".
std::string_view unit_word(SensorUnit unit);
Quantity unit_quantity(SensorUnit unit);
SensorUnit base_unit(Quantity quantity);

// The unit of `quantity` written as `word`. Words are matched exactly, except that the
// spellings "ft/min" (vertical speed), "mb" / "mbar" (pressure, as hPa) and the case of "hpa"
// and "inhg" are taken too.
std::optional<SensorUnit> unit_from_word(std::string_view word, Quantity quantity);
// "ft or m", "hPa or inHg", "fpm or m/s", "C or F", "s or min": for messages.
std::string units_expected(Quantity quantity);

double to_base(double value, SensorUnit unit);
double from_base(double base, SensorUnit unit);

// A decimal number as a profile or a script writes it: an optional '-', digits, and optionally
// '.' and more digits ("-12", "0.5", "1013.25"; not "+1", ".5", "1e3", "inf"), correctly
// rounded. Empty when the text is anything else or its value is beyond 1e15.
std::optional<double> read_decimal(std::string_view text);
// At most `decimals` places, trailing zeros dropped: 2000 -> "2000", 29.921 -> "29.921",
// -0.25 with 1 -> "-0.3" (halves away from zero), written from whole numbers so no locale can
// change the point. Values beyond 1e15 are written as the nearer limit.
std::string format_decimal(double value, int decimals = 3);
// Places a value in `unit` is shown with, wherever a bench shows one: 0 for ft, m and fpm, 2 for
// hPa and inHg, 1 for m/s, C and F (0 for s, 1 for min).
int unit_decimals(SensorUnit unit);
// `value` as a bench's box shows it in `unit`: format_decimal with the unit's places, no word.
std::string format_in_unit(double value, SensorUnit unit);
// "2000 ft", "29.92 inHg", "-500 fpm", "15 C".
std::string format_quantity(double value, SensorUnit unit, int decimals = 3);
