// The locale-independent number reader: a table of what it takes and refuses, a comparison with
// this machine's std::from_chars over many generated texts, and a run under a decimal-comma locale.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <locale.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/text/decimal.h"

namespace {

constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

struct DecimalCase {
    const char* name;
    std::string text;
    DecimalStatus status;
    double value = 0;  // when Ok; compared bit for bit (the sign of zero counts), NaN as NaN
};

DecimalCase ok(const char* name, std::string text, double value)
{
    return {name, std::move(text), DecimalStatus::Ok, value};
}

DecimalCase invalid(const char* name, std::string text)
{
    return {name, std::move(text), DecimalStatus::Invalid};
}

DecimalCase out_of_range(const char* name, std::string text)
{
    return {name, std::move(text), DecimalStatus::OutOfRange};
}

const char* status_name(DecimalStatus status)
{
    switch (status) {
    case DecimalStatus::Ok:
        return "Ok";
    case DecimalStatus::Invalid:
        return "Invalid";
    case DecimalStatus::OutOfRange:
        return "OutOfRange";
    }
    return "?";
}

// Checks one text; `context` says which case or generated text failed.
void expect_parse(const std::string& text, DecimalStatus status, double expected, const std::string& context)
{
    constexpr double untouched = 12345.678;
    double value = untouched;
    const DecimalStatus got = parse_decimal(text, value);
    ASSERT_EQ(status_name(got), std::string(status_name(status))) << context << " '" << text << "'";
    if (status != DecimalStatus::Ok) {
        EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(untouched)) << context << " wrote a value";
    } else if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(value)) << context << " '" << text << "' gave " << value;
    } else {
        EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(expected))
            << context << " '" << text << "' gave " << value << ", expected " << expected;
    }
}

std::vector<DecimalCase> decimal_cases()
{
    return {
        ok("Integer", "1013", 1013),
        ok("Fraction", "1013.25", 1013.25),
        ok("Negative", "-750", -750),
        ok("LeadingZeros", "00012", 12),
        ok("NoIntegerPart", ".5", 0.5),
        ok("NoFractionDigits", "5.", 5),
        ok("NegativeNoIntegerPart", "-.5", -0.5),
        ok("Exponent", "1e5", 1e5),
        ok("CapitalExponent", "2.5E-3", 2.5e-3),
        ok("SignedExponent", "1e+5", 1e5),
        ok("ExponentWithManyZeros", "1e0000000000000000000005", 1e5),
        ok("NegativeZero", "-0", -0.0),
        ok("ZeroWithAHugeExponent", "0.000e999999", 0.0),
        ok("TenthIsRounded", "0.1", 0.1),
        ok("MorePrecisionThanADouble", "3.14159265358979323846264338327950288", 3.141592653589793),
        // 2^53 + 1 lies halfway between two doubles: the even one wins; a trace more goes up.
        ok("HalfwayRoundsToEven", "9007199254740993", 9007199254740992.0),
        ok("JustAboveHalfwayRoundsUp", "9007199254740993.00000000000000000001", 9007199254740994.0),
        ok("TwentyTwoZerosAreExact", "1e22", 1e22),
        ok("BeyondTheFastPowers", "123456789e-30", 123456789e-30),
        ok("LargestDouble", "1.7976931348623157e308", std::numeric_limits<double>::max()),
        ok("SmallestSubnormal", "4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()),
        ok("ManyDigitsPastTheInlineBuffer", "1." + std::string(DECIMAL_INLINE_MAX, '0') + "1", 1.0),
        ok("Infinity", "inf", INF),
        ok("InfinityInAnyCase", "-InFiNiTy", -INF),
        ok("NotANumber", "NaN", NAN_VALUE),
        ok("NotANumberWithPayload", "nan(0x_7)", NAN_VALUE),
        out_of_range("BeyondADouble", "1e999"),
        out_of_range("NegativeBeyondADouble", "-1e999"),
        out_of_range("RoundsUpToInfinity", "1.7976931348623159e308"),
        out_of_range("BelowTheSmallestStep", "1e-999"),
        out_of_range("RoundsDownToZero", "2.4e-324"),
        invalid("Empty", ""),
        invalid("SignAlone", "-"),
        invalid("PointAlone", "."),
        invalid("LeadingPlus", "+1"),
        invalid("TwoSigns", "--1"),
        invalid("LeadingBlank", " 1"),
        invalid("TrailingBlank", "1 "),
        invalid("DecimalComma", "1,5"),
        invalid("ExponentAlone", "e5"),
        invalid("ExponentWithoutDigits", "1e"),
        invalid("ExponentSignWithoutDigits", "1e+"),
        invalid("TwoPoints", "1..2"),
        invalid("FractionalExponent", "1e5.5"),
        invalid("Hexadecimal", "0x10"),
        invalid("CutOffWord", "infinit"),
        invalid("UnclosedPayload", "nan(1"),
        invalid("PayloadWithADash", "nan(a-b)"),
        invalid("TrailingLetter", "15f"),
        invalid("EmbeddedNul", std::string("1\0" "2", 3)),
    };
}

class DecimalTest : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalTest, ReadsTheWholeTextAsOneNumber)
{
    expect_parse(GetParam().text, GetParam().status, GetParam().value, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Texts, DecimalTest, ::testing::ValuesIn(decimal_cases()),
                         [](const ::testing::TestParamInfo<DecimalCase>& info) { return std::string(info.param.name); });

// What std::from_chars makes of a whole text here (libstdc++ has it for double).
void from_chars_reference(const std::string& text, DecimalStatus& status, double& value)
{
    value = 0;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(text.data(), last, value, std::chars_format::general);
    if (end != last) {
        status = DecimalStatus::Invalid;
    } else if (ec == std::errc::result_out_of_range) {
        status = DecimalStatus::OutOfRange;
    } else {
        status = ec == std::errc() ? DecimalStatus::Ok : DecimalStatus::Invalid;
    }
}

void expect_as_from_chars(const std::string& text)
{
    DecimalStatus status = DecimalStatus::Invalid;
    double value = 0;
    from_chars_reference(text, status, value);
    expect_parse(text, status, value, "as from_chars:");
}

std::string random_digits(std::mt19937_64& random, int count)
{
    std::string digits;
    std::uniform_int_distribution<int> digit(0, 9);
    std::bernoulli_distribution zero(0.3);  // runs of zeros, as in "1000.0005"
    for (int i = 0; i < count; ++i) {
        digits += static_cast<char>('0' + (zero(random) ? 0 : digit(random)));
    }
    return digits;
}

TEST(DecimalAgainstFromChars, AgreesOnNumbersOfEveryShape)
{
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> exponent(-340, 340);
    std::bernoulli_distribution half(0.5);
    for (int i = 0; i < 40000 && !::testing::Test::HasFailure(); ++i) {
        std::string text = half(random) ? "-" : "";
        text += random_digits(random, length(random));
        if (half(random)) {
            text += "." + random_digits(random, length(random));
        }
        if (half(random)) {
            text += (half(random) ? "e" : "E") + std::to_string(exponent(random));
        }
        expect_as_from_chars(text);
    }
}

TEST(DecimalAgainstFromChars, AgreesOnDoublesPrintedShortLongAndHalfway)
{
    std::mt19937_64 random(7);
    for (int i = 0; i < 10000 && !::testing::Test::HasFailure(); ++i) {
        // Any finite double: random bits with an exponent field below all ones.
        const uint64_t exponent = (random() % 0x7ff) << 52;
        const double number = std::bit_cast<double>((random() & ~(uint64_t{0x7ff} << 52)) | exponent);
        char text[1024];
        for (const char* format : {"%.15g", "%.17g", "%.25e"}) {
            std::snprintf(text, sizeof text, format, number);
            expect_as_from_chars(text);
        }
        // Exactly halfway to the next double: long double holds the midpoint on x86-64, and 800
        // digits write out any such midpoint in full.
        if constexpr (std::numeric_limits<long double>::digits >= 64) {
            const long double midpoint =
                (static_cast<long double>(number) + std::nextafter(number, INF)) / 2;
            std::snprintf(text, sizeof text, "%.800Le", midpoint);
            expect_as_from_chars(text);
        }
    }
}

TEST(DecimalAgainstFromChars, AgreesOnShortTextsOfNumberCharacters)
{
    const std::string alphabet = "0123456789.-+eEinfatyIN()x_, ";
    std::mt19937_64 random(11);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 9);
    for (int i = 0; i < 100000 && !::testing::Test::HasFailure(); ++i) {
        std::string text;
        for (int n = length(random); n > 0; --n) {
            text += alphabet[pick(random)];
        }
        expect_as_from_chars(text);
    }
}

// A decimal-comma locale for the duration of a test: an installed one, or one compiled with
// localedef into a scratch folder (glibc reads compiled locales from LOCPATH).
class CommaLocale {
public:
    CommaLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
            if (const locale_t installed = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0))) {
                freelocale(installed);
                name_ = name;
                return;
            }
        }
        scratch_ = std::filesystem::temp_directory_path() / ("zr50_decimal_locale_" + std::to_string(getpid()));
        std::filesystem::create_directories(scratch_);
        if (compile_de_de((scratch_ / "de_DE.UTF-8").string())) {
            setenv("LOCPATH", scratch_.c_str(), 1);
            name_ = "de_DE.UTF-8";
        }
    }
    ~CommaLocale()
    {
        if (!scratch_.empty()) {
            unsetenv("LOCPATH");
            std::filesystem::remove_all(scratch_);
        }
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // Empty when there is none.
    const std::string& name() const { return name_; }

private:
    static bool compile_de_de(const std::string& target)
    {
        const pid_t child = fork();
        if (child == 0) {
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
            execlp("localedef", "localedef", "-i", "de_DE", "-f", "UTF-8", target.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string name_;
    std::filesystem::path scratch_;
};

// Sets the process's locale and puts the previous one back.
class GlobalLocale {
public:
    explicit GlobalLocale(const std::string& name) : previous_(setlocale(LC_ALL, nullptr))
    {
        set_ = setlocale(LC_ALL, name.c_str()) != nullptr;
    }
    ~GlobalLocale() { setlocale(LC_ALL, previous_.c_str()); }
    GlobalLocale(const GlobalLocale&) = delete;
    GlobalLocale& operator=(const GlobalLocale&) = delete;
    bool set() const { return set_; }

private:
    std::string previous_;
    bool set_ = false;
};

// Sets this thread's locale and puts the previous one back.
class ThreadLocale {
public:
    explicit ThreadLocale(const std::string& name)
        : locale_(newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0)))
    {
        if (locale_ != static_cast<locale_t>(0)) {
            previous_ = uselocale(locale_);
        }
    }
    ~ThreadLocale()
    {
        if (locale_ != static_cast<locale_t>(0)) {
            uselocale(previous_);
            freelocale(locale_);
        }
    }
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;
    bool set() const { return locale_ != static_cast<locale_t>(0); }

private:
    locale_t locale_;
    locale_t previous_ = static_cast<locale_t>(0);
};

// strtod of "1,5" is 1.5 only where the comma is the decimal separator: proof the locale is on.
double strtod_of_one_comma_five()
{
    return std::strtod("1,5", nullptr);
}

TEST(DecimalUnderADecimalCommaLocale, ReadsThePointForTheProcessAndForOneThread)
{
    const CommaLocale comma;
    if (comma.name().empty()) {
        GTEST_SKIP() << "no decimal-comma locale installed, and localedef could not make one";
    }
    {
        const GlobalLocale process(comma.name());
        ASSERT_TRUE(process.set()) << comma.name();
        ASSERT_EQ(strtod_of_one_comma_five(), 1.5) << comma.name() << " does not read a decimal comma";
        for (const DecimalCase& c : decimal_cases()) {
            expect_parse(c.text, c.status, c.value, "process under " + comma.name() + ": " + c.name);
        }
    }
    const ThreadLocale thread(comma.name());
    ASSERT_TRUE(thread.set()) << comma.name();
    ASSERT_EQ(strtod_of_one_comma_five(), 1.5) << comma.name() << " does not read a decimal comma";
    for (const DecimalCase& c : decimal_cases()) {
        expect_parse(c.text, c.status, c.value, "thread under " + comma.name() + ": " + c.name);
    }
}

}  // namespace
