#include "core/inputs/ramp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/inputs/profile_source.h"
#include "core/sensors/set_point.h"
#include "core/text/outside_text.h"
#include "measure/measurements.h"

namespace {

constexpr double MS_PER_MINUTE = 60000.0;

}  // namespace

int64_t ramp_duration_ms(double from_ft, double to_ft, double rate_fpm)
{
    if (!(rate_fpm > 0.0)) {
        return 0;
    }
    return std::llround(std::fabs(to_ft - from_ft) / rate_fpm * MS_PER_MINUTE);
}

double ramp_altitude_ft(double from_ft, double to_ft, int64_t duration_ms, int64_t elapsed_ms)
{
    if (elapsed_ms >= duration_ms || duration_ms <= 0) {
        return to_ft;
    }
    // From the two ends rather than by adding a step a cycle, so hours of ramp gather no error.
    const double fraction = static_cast<double>(std::max<int64_t>(elapsed_ms, 0)) / static_cast<double>(duration_ms);
    return from_ft + (to_ft - from_ft) * fraction;
}

Ramp::Ramp(double from_ft, double to_ft, double rate_fpm, double oat_c, SensorModelSettings model)
    : PlayedSource(model),
      from_ft_(from_ft),
      to_ft_(to_ft),
      rate_fpm_(std::clamp(std::fabs(rate_fpm), RAMP_MIN_RATE_FPM, RAMP_MAX_RATE_FPM)),
      altitude_ft_(from_ft)
{
    set_duration_ms(ramp_duration_ms(from_ft, to_ft, rate_fpm_));
    measure({pressure_at_altitude_hpa(from_ft), 0.0, oat_c});
}

bool Ramp::next_counts(SensorCounts& counts)
{
    // Past the target the clock stops: the ramp holds there.
    const int64_t answer_ms = advance_clock();

    altitude_ft_ = ramp_altitude_ft(from_ft_, to_ft_, duration_ms(), answer_ms);
    const bool moving = answer_ms < duration_ms();
    const double vsi_fpm = !moving ? 0.0 : to_ft_ > from_ft_ ? rate_fpm_ : -rate_fpm_;
    counts = measure({pressure_at_altitude_hpa(altitude_ft_), vsi_fpm, last_inputs().oat_c});
    return true;
}

std::string Ramp::status_text(SensorUnit altitude_unit, SensorUnit rate_unit) const
{
    std::string text = "ramp to " + format_quantity(from_base(to_ft_, altitude_unit), altitude_unit, 1) + " at " +
                       format_quantity(from_base(rate_fpm_, rate_unit), rate_unit, 2) + " \u00b7 ";
    return text +
           (ended() ? std::string("at the target") : clock_text(duration_ms() - next_ms(), ClockForm::Left) + " left");
}

std::unique_ptr<Ramp> ramp_from_present_inputs(double to_ft, double rate_fpm)
{
    return std::make_unique<Ramp>(altitude_ft_of_count(measurements.adc_input_pressure),
                                  to_ft,
                                  rate_fpm,
                                  oat_c_of_count(measurements.adc_input_oat),
                                  instrument_sensor_model());
}

std::string ramp_words(const Ramp& ramp)
{
    char text[96];
    std::snprintf(text, sizeof text, "to %.17g ft at %.17g fpm", ramp.to_ft(), ramp.rate_fpm());
    return text;
}
