#include "core/formats/profile.h"

#include "core/formats/step_words.h"
#include "core/text/file_bytes.h"

namespace {

constexpr std::string_view HOLD_USAGE = "hold ALTITUDE ft|m DURATION s|min";
constexpr std::string_view RAMP_USAGE = "ramp to ALTITUDE ft|m at RATE fpm|m/s";
constexpr std::string_view TOLERANCE_USAGE = "tolerance ALTITUDE ft|m";
// Tighter than a converter count or wider than a flight level helps no check.
constexpr double TOLERANCE_MIN_FT = 1.0;
constexpr double TOLERANCE_MAX_FT = 1000.0;

bool read_hold(const TextWords& words, ProfileStep& step, std::string& why)
{
    StepWords r(words, HOLD_USAGE);
    step.kind = ProfileStepKind::Hold;
    const bool ok =
        r.quantity(1, Quantity::Altitude, "altitude", step.altitude, step.altitude_unit) &&
        r.quantity(3, Quantity::Duration, "duration", step.duration, step.duration_unit) && r.end(5) &&
        r.altitude_within_limit(step.altitude, step.altitude_unit) &&
        r.check(to_base(step.duration, step.duration_unit) > 0.0 &&
                    to_base(step.duration, step.duration_unit) <= PROFILE_HOLD_MAX_S,
                "a hold of " + format_quantity(step.duration, step.duration_unit) + " is not above 0 and at most 24 h");
    step.altitude_ft = to_base(step.altitude, step.altitude_unit);
    step.duration_s = to_base(step.duration, step.duration_unit);
    why = r.why();
    return ok;
}

bool read_ramp(const TextWords& words, ProfileStep& step, std::string& why)
{
    StepWords r(words, RAMP_USAGE);
    step.kind = ProfileStepKind::Ramp;
    const bool ok = r.ramp(1, step.altitude, step.altitude_unit, step.rate, step.rate_unit);
    step.altitude_ft = to_base(step.altitude, step.altitude_unit);
    step.rate_fpm = to_base(step.rate, step.rate_unit);
    why = r.why();
    return ok;
}

bool read_tolerance(const TextWords& words, double& tolerance_ft, std::string& why)
{
    StepWords r(words, TOLERANCE_USAGE);
    double written = 0.0;
    SensorUnit unit = SensorUnit::Feet;
    const bool ok = r.quantity(1, Quantity::Altitude, "tolerance", written, unit) && r.end(3) &&
                    r.check(tolerance_ft == 0.0, "a second tolerance") &&
                    r.check(to_base(written, unit) >= TOLERANCE_MIN_FT && to_base(written, unit) <= TOLERANCE_MAX_FT,
                            "a tolerance of " + format_quantity(written, unit) + " is not within 1 to 1000 ft");
    if (ok) {
        tolerance_ft = to_base(written, unit);
    }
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
        const std::string_view line = without_cr(bytes.substr(0, end));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (line.size() > PROFILE_LINE_MAX) {
            return failed_at(number, "longer than " + std::to_string(PROFILE_LINE_MAX) + " characters");
        }
        const TextWords words = split_words(line);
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
        } else if (words[0] == "tolerance") {
            if (!read_tolerance(words, read.profile.tolerance_ft, why)) {
                return failed_at(number, why);
            }
            continue;
        } else {
            return failed_at(number,
                             "unknown step " + quote_text(words[0]) + "; expected " + std::string(HOLD_USAGE) + " or " +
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

std::string profile_limit_text()
{
    return std::to_string(PROFILE_MAX_BYTES / 1024) + " kB";
}

ProfileRead load_profile(const std::string& path)
{
    ProfileRead failed;
    std::string bytes;
    if (!read_file_bytes(path, PROFILE_MAX_BYTES, profile_limit_text(), bytes, failed.error)) {
        return failed;
    }
    return read_profile(bytes);
}
