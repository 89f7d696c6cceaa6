#include "core/inputs/profile_source.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/inputs/ramp.h"
#include "core/sensors/set_point.h"
#include "core/text/outside_text.h"
#include "measure/measurements.h"

namespace {

constexpr int64_t MS_PER_S = 1000;

}  // namespace

ProfileSource::ProfileSource(Profile profile, double start_ft, double oat_c, SensorModelSettings model)
    : PlayedSource(model), profile_(std::move(profile)), end_ft_(start_ft), altitude_ft_(start_ft)
{
    plan_.reserve(profile_.steps.size());
    double at_ft = start_ft;
    int64_t total_ms = 0;
    for (const ProfileStep& step : profile_.steps) {
        PlannedStep planned;
        planned.start_ms = total_ms;
        if (step.kind == ProfileStepKind::Hold) {
            planned.from_ft = step.altitude_ft;
            planned.duration_ms = std::llround(step.duration_s * static_cast<double>(MS_PER_S));
        } else {
            planned.from_ft = at_ft;
            planned.duration_ms = ramp_duration_ms(at_ft, step.altitude_ft, step.rate_fpm);
        }
        planned.to_ft = step.altitude_ft;
        at_ft = planned.to_ft;
        total_ms += planned.duration_ms;
        plan_.push_back(planned);
    }
    set_duration_ms(total_ms);
    end_ft_ = at_ft;
    if (!plan_.empty()) {
        altitude_ft_ = plan_.front().from_ft;
    }
    measure({pressure_at_altitude_hpa(altitude_ft_), 0.0, oat_c});
}

bool ProfileSource::next_counts(SensorCounts& counts)
{
    // Past the last step the clock stops and the inputs hold.
    const int64_t answer_ms = advance_clock();

    // The clock only moves forward: walk on from the present step, past any too short to be seen.
    while (current_ + 1 < plan_.size() && answer_ms >= plan_[current_].start_ms + plan_[current_].duration_ms) {
        ++current_;
    }
    started_ = plan_.empty() ? 0 : current_ + 1;

    double vsi_fpm = 0.0;
    if (answer_ms >= duration_ms()) {
        altitude_ft_ = end_ft_;
    } else {
        const PlannedStep& planned = plan_[current_];
        const ProfileStep& step = profile_.steps[current_];
        altitude_ft_ =
            ramp_altitude_ft(planned.from_ft, planned.to_ft, planned.duration_ms, answer_ms - planned.start_ms);
        if (step.kind == ProfileStepKind::Ramp && planned.to_ft != planned.from_ft) {
            vsi_fpm = planned.to_ft > planned.from_ft ? step.rate_fpm : -step.rate_fpm;
        }
    }
    counts = measure({pressure_at_altitude_hpa(altitude_ft_), vsi_fpm, last_inputs().oat_c});
    return true;
}

int64_t ProfileSource::step_left_ms() const
{
    if (plan_.empty()) {
        return 0;
    }
    const PlannedStep& planned = plan_[current_];
    return std::max<int64_t>(planned.start_ms + planned.duration_ms - next_ms(), 0);
}

std::string ProfileSource::status_text() const
{
    if (plan_.empty()) {
        return "no steps";
    }
    std::string text = "step " + std::to_string(current_ + 1) + "/" + std::to_string(plan_.size()) + " \u00b7 " +
                       profile_step_short_text(profile_.steps[current_]) + " \u00b7 ";
    return text + (ended() ? std::string("ended") : clock_text(step_left_ms(), ClockForm::Left) + " left");
}

std::unique_ptr<ProfileSource> profile_from_present_inputs(Profile profile)
{
    return std::make_unique<ProfileSource>(std::move(profile),
                                           altitude_ft_of_count(measurements.adc_input_pressure),
                                           oat_c_of_count(measurements.adc_input_oat),
                                           instrument_sensor_model());
}
