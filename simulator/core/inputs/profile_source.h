// A check-point profile played as the instrument's sensor inputs on its own clock: every event
// point is 50 ms of profile time, as in a replay. Holds stand still with a level VSI; ramps move
// along the standard atmosphere with the VSI count of their rate. It says which step runs and how
// long it has left, and counts the steps begun so a front end can announce each one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/formats/profile.h"
#include "core/inputs/input_sources.h"
#include "core/sensors/sensor_model.h"

class ProfileSource final : public PlayedSource {
public:
    // `start_ft` is where the inputs stand now: a first ramp sets out from there. The temperature
    // holds at `oat_c` throughout. An empty profile ends at once where it started.
    ProfileSource(Profile profile, double start_ft, double oat_c, SensorModelSettings model = {});

    // One event point: the first answer is the first step's start, the k-th after it k x 50 ms
    // on. After the last step the inputs hold where it ended, level.
    bool next_counts(SensorCounts& counts) override;
    SourceKind kind() const override { return SourceKind::Profile; }
    // status_text(); "Profile PATH".
    std::string strip_text(Clock::time_point) const override { return status_text(); }
    std::string tooltip_text() const override { return "Profile " + origin(); }

    std::size_t step_count() const { return profile_.steps.size(); }
    // Index of the step of the last answer (0 before the first; the last step once ended).
    std::size_t current_step() const { return current_; }
    // Steps begun up to the last answer, those too short for an event point of their own
    // included: a front end announces steps [announced, steps_started()).
    std::size_t steps_started() const { return started_; }
    const ProfileStep& step(std::size_t index) const { return profile_.steps[index]; }
    const Profile& profile() const { return profile_; }

    // Time left in the current step after the last answer.
    int64_t step_left_ms() const;
    // When step `index` begins, in profile time.
    int64_t step_start_ms(std::size_t index) const
    {
        return index < plan_.size() ? plan_[index].start_ms : duration_ms();
    }

    // "step 3/9 · hold 2000 ft · 0:12 left"; "step 9/9 · hold 400 ft · ended" after the last.
    std::string status_text() const;

    double altitude_ft() const { return altitude_ft_; }

private:
    // Each step on the profile's time line, laid out once from the start altitude.
    struct PlannedStep {
        int64_t start_ms = 0;
        int64_t duration_ms = 0;
        double from_ft = 0.0;
        double to_ft = 0.0;
    };

    Profile profile_;
    std::vector<PlannedStep> plan_;
    double end_ft_;
    std::size_t current_ = 0;
    std::size_t started_ = 0;
    double altitude_ft_;
};

// The profile from where the converter inputs stand now (the altitude of the pressure count, the
// temperature of the OAT count) against the VSI zero the instrument holds (instrument_sensor_model).
std::unique_ptr<ProfileSource> profile_from_present_inputs(Profile profile);
