#include "core/profile.h"

#include <cmath>
#include <optional>

#include "core/file_bytes.h"
#include "core/ramp.h"

namespace {

constexpr std::string_view HOLD_USAGE = "hold ALTITUDE ft|m DURATION s|min";
constexpr std::string_view RAMP_USAGE = "ramp to ALTITUDE ft|m at RATE fpm|m/s";
// Longest piece of a line quoted in a message.
constexpr std::size_t QUOTE_MAX = 24;
constexpr std::size_t MAX_WORDS = 8;

// A piece of a line for a message: quoted, cut short, anything unprintable shown as '?', so the
// message stays one printable line whatever the file holds.
std::string quoted(std::string_view text)
{
    std::string out = "'";
    for (std::size_t i = 0; i < text.size() && i < QUOTE_MAX; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    if (text.size() > QUOTE_MAX) {
        out += "...";
    }
    return out + "'";
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// The words of a line before any '#'; at most MAX_WORDS, `count` says how many there were.
struct Words {
    std::string_view word[MAX_WORDS];
    std::size_t count = 0;
    std::string_view operator[](std::size_t i) const
    {
        return i < count && i < MAX_WORDS ? word[i] : std::string_view();
    }
};

Words split(std::string_view line)
{
    const std::size_t hash = line.find('#');
    if (hash != std::string_view::npos) {
        line = line.substr(0, hash);
    }
    Words words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && !is_blank(line[i])) {
            ++i;
        }
        if (i > start) {
            if (words.count < MAX_WORDS) {
                words.word[words.count] = line.substr(start, i - start);
            }
            ++words.count;
        }
    }
    return words;
}

// Reads one step; on false `why` says what was wrong with the line and what was expected.
class StepReader {
public:
    StepReader(const Words& words, std::string_view usage) : words_(words), usage_(usage) {}

    bool keyword(std::size_t at, std::string_view expected)
    {
        if (words_[at] == expected) {
            return true;
        }
        return fail(words_.count <= at
                        ? "missing '" + std::string(expected) + "'"
                        : "unexpected word " + quoted(words_[at]) + " in place of '" + std::string(expected) + "'");
    }

    // A number at `at` and its unit at `at` + 1, converted to the base unit.
    bool value(std::size_t at, Quantity quantity, double& written, SensorUnit& unit, double& base)
    {
        const std::string name(quantity == Quantity::VerticalSpeed ? "rate" : quantity_name(quantity));
        if (words_.count <= at) {
            return fail("missing the " + name);
        }
        const std::optional<double> number = read_decimal(words_[at]);
        if (!number) {
            return fail(quoted(words_[at]) + " is not a number");
        }
        if (words_.count <= at + 1) {
            return fail("missing the " + name + " unit (" + units_expected(quantity) + ")");
        }
        const std::optional<SensorUnit> found = unit_from_word(words_[at + 1], quantity);
        if (!found) {
            return fail("unknown " + name + " unit " + quoted(words_[at + 1]) + " (" + units_expected(quantity) + ")");
        }
        written = *number;
        unit = *found;
        base = to_base(written, unit);
        return true;
    }

    bool end(std::size_t count)
    {
        if (words_.count > count) {
            return fail("unexpected word " + quoted(words_[count]));
        }
        return true;
    }

    bool range(bool ok, std::string_view what) { return ok || fail(std::string(what)); }

    const std::string& why() const { return why_; }

private:
    bool fail(std::string text)
    {
        why_ = std::move(text) + "; expected " + std::string(usage_);
        return false;
    }

    const Words& words_;
    std::string_view usage_;
    std::string why_;
};

bool read_hold(const Words& words, ProfileStep& step, std::string& why)
{
    StepReader r(words, HOLD_USAGE);
    step.kind = ProfileStepKind::Hold;
    const bool ok =
        r.value(1, Quantity::Altitude, step.altitude, step.altitude_unit, step.altitude_ft) &&
        r.value(3, Quantity::Duration, step.duration, step.duration_unit, step.duration_s) && r.end(5) &&
        r.range(std::fabs(step.altitude_ft) <= PROFILE_ALTITUDE_LIMIT_FT,
                "altitude " + format_quantity(step.altitude, step.altitude_unit) + " is beyond +-200000 ft") &&
        r.range(step.duration_s > 0.0 && step.duration_s <= PROFILE_HOLD_MAX_S,
                "a hold of " + format_quantity(step.duration, step.duration_unit) + " is not above 0 and at most 24 h");
    why = r.why();
    return ok;
}

bool read_ramp(const Words& words, ProfileStep& step, std::string& why)
{
    StepReader r(words, RAMP_USAGE);
    step.kind = ProfileStepKind::Ramp;
    const bool ok =
        r.keyword(1, "to") && r.value(2, Quantity::Altitude, step.altitude, step.altitude_unit, step.altitude_ft) &&
        r.keyword(4, "at") && r.value(5, Quantity::VerticalSpeed, step.rate, step.rate_unit, step.rate_fpm) &&
        r.end(7) &&
        r.range(std::fabs(step.altitude_ft) <= PROFILE_ALTITUDE_LIMIT_FT,
                "altitude " + format_quantity(step.altitude, step.altitude_unit) + " is beyond +-200000 ft") &&
        r.range(step.rate_fpm >= RAMP_MIN_RATE_FPM && step.rate_fpm <= RAMP_MAX_RATE_FPM,
                "a rate of " + format_quantity(step.rate, step.rate_unit) + " is not within 1 to 100000 fpm");
    why = r.why();
    return ok;
}

ProfileRead failed_at(std::size_t line, const std::string& why)
{
    ProfileRead read;
    read.error = "line " + std::to_string(line) + ": " + why;
    read.error_line = line;
    return read;
}

}  // namespace

std::string profile_step_text(const ProfileStep& step)
{
    if (step.kind == ProfileStepKind::Hold) {
        return profile_step_short_text(step) + " " + format_quantity(step.duration, step.duration_unit);
    }
    return profile_step_short_text(step) + " at " + format_quantity(step.rate, step.rate_unit);
}

std::string profile_step_short_text(const ProfileStep& step)
{
    const std::string altitude = format_quantity(step.altitude, step.altitude_unit);
    return step.kind == ProfileStepKind::Hold ? "hold " + altitude : "ramp to " + altitude;
}

ProfileRead read_profile(std::string_view bytes)
{
    // A byte order mark from an editor that writes one.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
    }
    ProfileRead read;
    std::size_t number = 0;
    while (!bytes.empty()) {
        ++number;
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.size() > PROFILE_LINE_MAX) {
            return failed_at(number, "longer than " + std::to_string(PROFILE_LINE_MAX) + " characters");
        }
        const Words words = split(line);
        if (words.count == 0) {
            continue;
        }
        ProfileStep step;
        step.line = number;
        std::string why;
        if (words[0] == "hold") {
            if (!read_hold(words, step, why)) {
                return failed_at(number, why);
            }
        } else if (words[0] == "ramp") {
            if (!read_ramp(words, step, why)) {
                return failed_at(number, why);
            }
        } else {
            return failed_at(number,
                             "unknown step " + quoted(words[0]) + "; expected " + std::string(HOLD_USAGE) + " or " +
                                 std::string(RAMP_USAGE));
        }
        if (read.profile.steps.size() >= PROFILE_MAX_STEPS) {
            return failed_at(number, "more than " + std::to_string(PROFILE_MAX_STEPS) + " steps");
        }
        read.profile.steps.push_back(step);
    }
    if (read.profile.steps.empty()) {
        read.error = "no steps; expected lines of " + std::string(HOLD_USAGE) + " or " + std::string(RAMP_USAGE);
    }
    return read;
}

ProfileRead load_profile(const std::string& path)
{
    ProfileRead failed;
    std::string bytes;
    const std::string limit = std::to_string(PROFILE_MAX_BYTES / 1024) + " kB";
    if (!read_file_bytes(path, PROFILE_MAX_BYTES, limit, bytes, failed.error)) {
        return failed;
    }
    return read_profile(bytes);
}
