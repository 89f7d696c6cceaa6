// What the check-point profile reader promises for any bytes, checked by the profile fuzz target
// and, over its seed corpus, by the ordinary test suites: a usable profile has between one and
// PROFILE_MAX_STEPS steps, each within the reader's limits, and plays on the 50 ms clock with
// counts on the converter's scale and a one-line status; a refused one keeps no step, and its
// error is one line, led by the bad line's number when one line is to blame.
#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/formats/profile.h"
#include "core/inputs/profile_source.h"
#include "core/inputs/ramp.h"
#include "measure/measurements.h"

namespace profile_contract {

// Event points of a usable profile played by a check: enough to cross short steps.
constexpr int PLAYED_EVENT_POINTS = 64;

inline bool one_line(const std::string& text)
{
    return !text.empty() && text.find_first_of("\r\n") == std::string::npos;
}

inline bool on_scale(int32_t count)
{
    return count >= 0 && count <= ADC_FULL_SCALE;
}

// Empty when the contract holds, else what broke it.
inline std::string violation(std::string_view bytes)
{
    const ProfileRead read = read_profile(bytes);
    if (!read.ok()) {
        if (!one_line(read.error)) {
            return "error is not one line: " + read.error;
        }
        if (!read.profile.steps.empty()) {
            return "a refused profile kept steps";
        }
        if (read.error_line > 0 && read.error.rfind("line " + std::to_string(read.error_line) + ": ", 0) != 0) {
            return "error does not lead with its line: " + read.error;
        }
        return {};
    }
    const auto& steps = read.profile.steps;
    if (steps.empty() || steps.size() > PROFILE_MAX_STEPS) {
        return "usable profile with " + std::to_string(steps.size()) + " steps";
    }
    std::size_t line = 0;
    for (const ProfileStep& step : steps) {
        if (step.line <= line || !(std::fabs(step.altitude_ft) <= PROFILE_ALTITUDE_LIMIT_FT)) {
            return "step out of order or beyond the altitude limit";
        }
        line = step.line;
        const bool hold_ok = step.duration_s > 0.0 && step.duration_s <= PROFILE_HOLD_MAX_S;
        const bool ramp_ok = step.rate_fpm >= RAMP_MIN_RATE_FPM && step.rate_fpm <= RAMP_MAX_RATE_FPM;
        if (step.kind == ProfileStepKind::Hold ? !hold_ok : !ramp_ok) {
            return "step beyond its limits: " + profile_step_text(step);
        }
        if (!one_line(profile_step_text(step))) {
            return "step text is not one line";
        }
    }
    ProfileSource source(read.profile, 0.0, 15.0);
    SensorCounts counts;
    std::size_t started = 0;
    for (int k = 0; k < PLAYED_EVENT_POINTS; ++k) {
        source.next_counts(counts);
        if (!on_scale(counts.pressure) || !on_scale(counts.vsi) || !on_scale(counts.oat)) {
            return "count off the converter's scale";
        }
        if (source.steps_started() < started || source.steps_started() > steps.size() ||
            source.current_step() >= steps.size() || !one_line(source.status_text())) {
            return "step report out of bounds";
        }
        started = source.steps_started();
    }
    return {};
}

}  // namespace profile_contract
