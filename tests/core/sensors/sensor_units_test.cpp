// The bench's units: words, conversions to the sensor model's base units and back, and numbers
// read and written with '.' whatever the locale.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "core/sensors/sensor_units.h"

namespace {

struct ConversionCase {
    const char* name;
    double value;
    const char* word;
    Quantity quantity;
    double base;  // in ft, hPa, fpm, C or s
    double tolerance;
};

class UnitConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(UnitConversionTest, ToTheBaseUnitAndBack)
{
    const ConversionCase& c = GetParam();
    const std::optional<SensorUnit> unit = unit_from_word(c.word, c.quantity);
    ASSERT_TRUE(unit.has_value()) << c.word;
    EXPECT_EQ(unit_quantity(*unit), c.quantity);
    EXPECT_NEAR(to_base(c.value, *unit), c.base, c.tolerance);
    EXPECT_NEAR(from_base(to_base(c.value, *unit), *unit), c.value, 1e-9 * std::max(1.0, std::fabs(c.value)));
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    UnitConversionTest,
    ::testing::Values(ConversionCase{"Feet", 5000, "ft", Quantity::Altitude, 5000, 0},
                      ConversionCase{"MetresToFeet", 1000, "m", Quantity::Altitude, 3280.8399, 1e-4},
                      ConversionCase{"NegativeMetres", -300, "m", Quantity::Altitude, -984.2520, 1e-4},
                      ConversionCase{"Hectopascal", 1013.25, "hPa", Quantity::Pressure, 1013.25, 0},
                      ConversionCase{"MillibarIsHectopascal", 850, "mb", Quantity::Pressure, 850, 0},
                      ConversionCase{"StandardInchesOfMercury", 29.92, "inHg", Quantity::Pressure, 1013.21, 0.01},
                      ConversionCase{"InchesOfMercuryAnyCase", 30, "INHG", Quantity::Pressure, 1015.917, 0.001},
                      ConversionCase{"FeetPerMinute", -750, "fpm", Quantity::VerticalSpeed, -750, 0},
                      ConversionCase{"FeetPerMinuteSpelledOut", 500, "ft/min", Quantity::VerticalSpeed, 500, 0},
                      ConversionCase{"MetresPerSecond", 5, "m/s", Quantity::VerticalSpeed, 984.2520, 1e-4},
                      ConversionCase{"SinkInMetresPerSecond", -2.54, "m/s", Quantity::VerticalSpeed, -500, 1e-9},
                      ConversionCase{"Celsius", -56.5, "C", Quantity::Temperature, -56.5, 0},
                      ConversionCase{"FahrenheitFreezing", 32, "F", Quantity::Temperature, 0, 1e-12},
                      ConversionCase{"FahrenheitMinus40", -40, "F", Quantity::Temperature, -40, 1e-12},
                      ConversionCase{"FahrenheitWarm", 98.6, "F", Quantity::Temperature, 37, 1e-9},
                      ConversionCase{"Seconds", 20, "s", Quantity::Duration, 20, 0},
                      ConversionCase{"Minutes", 1.5, "min", Quantity::Duration, 90, 0}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

TEST(UnitWords, AUnitBelongsToItsQuantityOnly)
{
    EXPECT_FALSE(unit_from_word("ft", Quantity::Pressure).has_value());
    EXPECT_FALSE(unit_from_word("m", Quantity::VerticalSpeed).has_value());
    EXPECT_FALSE(unit_from_word("C", Quantity::Altitude).has_value());
    EXPECT_FALSE(unit_from_word("FT", Quantity::Altitude).has_value()) << "only pressure units ignore case";
    EXPECT_FALSE(unit_from_word("", Quantity::Temperature).has_value());
    EXPECT_FALSE(unit_from_word("km", Quantity::Altitude).has_value());
    EXPECT_EQ(units_expected(Quantity::Altitude), "ft or m");
    EXPECT_EQ(units_expected(Quantity::Pressure), "hPa or inHg");
    EXPECT_EQ(units_expected(Quantity::VerticalSpeed), "fpm or m/s");
    EXPECT_EQ(units_expected(Quantity::Temperature), "C or F");
    EXPECT_EQ(units_expected(Quantity::Duration), "s or min");
    for (const Quantity q :
         {Quantity::Altitude, Quantity::Pressure, Quantity::VerticalSpeed, Quantity::Temperature, Quantity::Duration}) {
        EXPECT_EQ(unit_quantity(base_unit(q)), q);
        EXPECT_EQ(to_base(123.5, base_unit(q)), 123.5);
    }
}

struct DecimalCase {
    const char* name;
    const char* text;
    std::optional<double> value;
};

class ReadDecimalTest : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(ReadDecimalTest, ReadsOnlyPlainDecimals)
{
    const DecimalCase& c = GetParam();
    const std::optional<double> value = read_decimal(c.text);
    ASSERT_EQ(value.has_value(), c.value.has_value()) << c.text;
    if (c.value) {
        EXPECT_EQ(*value, *c.value) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Table,
                         ReadDecimalTest,
                         ::testing::Values(DecimalCase{"Zero", "0", 0.0},
                                           DecimalCase{"Whole", "400", 400.0},
                                           DecimalCase{"Negative", "-1000", -1000.0},
                                           DecimalCase{"Fraction", "1013.25", 1013.25},
                                           DecimalCase{"InchesOfMercury", "29.92", 29.92},
                                           DecimalCase{"Tenth", "0.1", 0.1},
                                           DecimalCase{"NegativeFraction", "-2.54", -2.54},
                                           DecimalCase{"LeadingZeros", "007.50", 7.5},
                                           DecimalCase{"FifteenDigits", "123456789012345", 123456789012345.0},
                                           DecimalCase{"DigitsPastADouble", "0.30000000000000000001", 0.3},
                                           DecimalCase{"Empty", "", std::nullopt},
                                           DecimalCase{"SignOnly", "-", std::nullopt},
                                           DecimalCase{"PlusSign", "+5", std::nullopt},
                                           DecimalCase{"NoWholePart", ".5", std::nullopt},
                                           DecimalCase{"NoFraction", "5.", std::nullopt},
                                           DecimalCase{"Exponent", "1e3", std::nullopt},
                                           DecimalCase{"DecimalComma", "1,5", std::nullopt},
                                           DecimalCase{"TwoPoints", "1.2.3", std::nullopt},
                                           DecimalCase{"Infinity", "inf", std::nullopt},
                                           DecimalCase{"NotANumber", "nan", std::nullopt},
                                           DecimalCase{"UnitAttached", "12ft", std::nullopt},
                                           DecimalCase{"LeadingBlank", " 12", std::nullopt},
                                           DecimalCase{"TwoSigns", "--1", std::nullopt},
                                           DecimalCase{"BeyondTheLimit", "2000000000000000", std::nullopt},
                                           DecimalCase{"TwentyDigits", "99999999999999999999", std::nullopt}),
                         [](const ::testing::TestParamInfo<DecimalCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(FormatDecimal, DropsTrailingZerosAndRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(format_decimal(2000.0), "2000");
    EXPECT_EQ(format_decimal(29.921), "29.921");
    EXPECT_EQ(format_decimal(29.9213), "29.921");
    EXPECT_EQ(format_decimal(0.5), "0.5");
    EXPECT_EQ(format_decimal(-0.25, 1), "-0.3");
    EXPECT_EQ(format_decimal(-0.0001), "0") << "no minus on a zero";
    EXPECT_EQ(format_decimal(1.05, 0), "1");
    EXPECT_EQ(format_decimal(-1000.0), "-1000");
    EXPECT_EQ(format_decimal(std::nan("")), "0");
    EXPECT_EQ(format_decimal(1e300), "1000000000000000");
    EXPECT_EQ(format_quantity(-2.54, SensorUnit::MetresPerSecond), "-2.54 m/s");
    EXPECT_EQ(format_quantity(29.92, SensorUnit::InchOfMercury, 2), "29.92 inHg");
}

// The places a bench shows each unit with: the window's boxes and the page's take them from here.
TEST(FormatInUnit, ShowsEachUnitWithItsPlaces)
{
    struct Case {
        SensorUnit unit;
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {SensorUnit::Feet, 2000.4, 0, "2000"},
        {SensorUnit::Metres, -12.5, 0, "-13"},
        {SensorUnit::Hectopascal, 1013.254, 2, "1013.25"},
        {SensorUnit::InchOfMercury, 29.9213, 2, "29.92"},
        {SensorUnit::FeetPerMinute, -499.6, 0, "-500"},
        {SensorUnit::MetresPerSecond, 2.54, 1, "2.5"},
        {SensorUnit::Celsius, 15.06, 1, "15.1"},
        {SensorUnit::Fahrenheit, 59.0, 1, "59"},
        {SensorUnit::Second, 12.4, 0, "12"},
        {SensorUnit::Minute, 1.25, 1, "1.3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unit_decimals(c.unit), c.decimals) << unit_word(c.unit);
        EXPECT_EQ(format_in_unit(c.value, c.unit), c.text) << unit_word(c.unit);
    }
}

}  // namespace
