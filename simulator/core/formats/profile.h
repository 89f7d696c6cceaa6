// Check-point profiles: an installer's sequence of altitudes, one step a line.
//
//     # field elevation, then the first check point
//     hold 400 ft 20 s
//     ramp to 2000 ft at 500 fpm
//     hold 2000 ft 1 min
//     tolerance 50 ft
//
// `hold ALTITUDE ft|m DURATION s|min` jumps to the altitude and stands there; `ramp to ALTITUDE
// ft|m at RATE fpm|m/s` climbs or descends to it from where the step before ended (the first step
// from where the inputs stand). `tolerance ALTITUDE ft|m`, once, is no step: the check sheet's.
// Words are separated by blanks; `#` at the start of a line or after a blank starts a comment
// (outside_text.h, as in scripts); blank lines are skipped. The reader takes bytes and gives the
// steps, or the first malformed line's number and what was wrong with it: a profile with any bad
// line is refused whole. Only load_profile touches a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/sensors/sensor_units.h"

enum class ProfileStepKind : uint8_t { Hold, Ramp };

struct ProfileStep {
    ProfileStepKind kind = ProfileStepKind::Hold;
    // The hold's altitude or the ramp's target, as written and in ft (pressure altitude).
    double altitude = 0.0;
    SensorUnit altitude_unit = SensorUnit::Feet;
    double altitude_ft = 0.0;
    // Hold: how long, as written and in seconds.
    double duration = 0.0;
    SensorUnit duration_unit = SensorUnit::Second;
    double duration_s = 0.0;
    // Ramp: how fast, as written and in ft/min (a speed: always above 0).
    double rate = 0.0;
    SensorUnit rate_unit = SensorUnit::FeetPerMinute;
    double rate_fpm = 0.0;
    std::size_t line = 0;  // in the profile's text, from 1
};

// "hold 2000 ft 20 s", "ramp to 5000 ft at 500 fpm": the step in its own units.
std::string profile_step_text(const ProfileStep& step);
// "hold 2000 ft", "ramp to 5000 ft": what the step is about, for a status line.
std::string profile_step_short_text(const ProfileStep& step);

struct Profile {
    std::vector<ProfileStep> steps;
    // From a `tolerance ALTITUDE ft|m` line: how far the reported altitude may lie from the
    // altimeter's at each hold for the check sheet to pass; 0 when the profile names none.
    double tolerance_ft = 0.0;
};

// Altitudes within +-200,000 ft (beyond the converter, they hold at its end), holds up to a day,
// rates from RAMP_MIN_RATE_FPM to RAMP_MAX_RATE_FPM.
constexpr double PROFILE_ALTITUDE_LIMIT_FT = 200000.0;
// Rates a ramp takes, ft/min: from a crawl to well past what the VSI sensor spans.
constexpr double RAMP_MIN_RATE_FPM = 1.0;
constexpr double RAMP_MAX_RATE_FPM = 100000.0;
constexpr double PROFILE_HOLD_MAX_S = 86400.0;
constexpr std::size_t PROFILE_MAX_STEPS = 10000;
constexpr std::size_t PROFILE_LINE_MAX = 256;
constexpr std::uintmax_t PROFILE_MAX_BYTES = 1024u * 1024u;
// "1024 kB": the limit as a refusal gives it (too_large_text).
std::string profile_limit_text();

struct ProfileRead {
    Profile profile;             // empty unless the whole profile was read
    std::string error;           // one line, "line 3: ..." for a bad line; empty when usable
    std::size_t error_line = 0;  // the bad line's number, 0 when the trouble is no one line
    bool ok() const { return error.empty(); }
};

ProfileRead read_profile(std::string_view bytes);
// Reads the file (at most PROFILE_MAX_BYTES) and then read_profile. An error about the file itself
// names it; one about a line is read_profile's.
ProfileRead load_profile(const std::string& path);
