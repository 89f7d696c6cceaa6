// An altitude ramp on the bench: from where the altitude stands, the static pressure moves along
// the standard atmosphere at a steady rate to a target and holds there, with the VSI count of that
// rate while it moves and the resting count once it stands. Played on the instrument's own clock
// like a replay: every event point is 50 ms of ramp. The temperature holds where it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/formats/profile.h"
#include "core/inputs/input_sources.h"
#include "core/sensors/sensor_model.h"
#include "core/sensors/sensor_units.h"

// Milliseconds to go from `from_ft` to `to_ft` at `rate_fpm` (> 0), to the nearest.
int64_t ramp_duration_ms(double from_ft, double to_ft, double rate_fpm);
// Where a ramp of `duration_ms` stands `elapsed_ms` after it set out: on the straight line between
// the two altitudes, at `to_ft` from its end on.
double ramp_altitude_ft(double from_ft, double to_ft, int64_t duration_ms, int64_t elapsed_ms);

class Ramp final : public PlayedSource {
public:
    // `rate_fpm` is the speed, either way (taken as its magnitude, at least RAMP_MIN_RATE_FPM);
    // the direction comes from the two altitudes.
    Ramp(double from_ft, double to_ft, double rate_fpm, double oat_c, SensorModelSettings model = {});

    // One event point: the first answer is the start (already moving at the rate), the k-th after
    // it k x 50 ms on; from the target on, the target with a level VSI.
    bool next_counts(SensorCounts& counts) override;

    // Its clock is ramp time; it ends at the target and holds there.
    SourceKind kind() const override { return SourceKind::Ramp; }
    // status_text in the units it was asked in (show_in), both on the strip and over it.
    std::string strip_text(Clock::time_point) const override { return status_text(altitude_unit_, rate_unit_); }
    std::string tooltip_text() const override { return status_text(altitude_unit_, rate_unit_); }
    void show_in(SensorUnit altitude_unit, SensorUnit rate_unit)
    {
        altitude_unit_ = altitude_unit;
        rate_unit_ = rate_unit;
    }

    double from_ft() const { return from_ft_; }
    double to_ft() const { return to_ft_; }
    double rate_fpm() const { return rate_fpm_; }
    // Pressure altitude of the last answer (the start before the first).
    double altitude_ft() const { return altitude_ft_; }

    // "ramp to 10000 ft at 500 fpm · 12:34 left", then "... · at the target": in the units it
    // was asked in.
    std::string status_text(SensorUnit altitude_unit = SensorUnit::Feet,
                            SensorUnit rate_unit = SensorUnit::FeetPerMinute) const;

private:
    double from_ft_;
    double to_ft_;
    double rate_fpm_;
    double altitude_ft_;
    SensorUnit altitude_unit_ = SensorUnit::Feet;
    SensorUnit rate_unit_ = SensorUnit::FeetPerMinute;
};

// "to 5000 ft at 500 fpm": the ramp's target and rate as a source's text (source_kind.h) and a
// script's `ramp altitude` words take them, exactly.
std::string ramp_words(const Ramp& ramp);

// A ramp from where the converter inputs stand now (the altitude of the pressure count, the
// temperature of the OAT count) against the VSI zero the instrument holds (instrument_sensor_model).
std::unique_ptr<Ramp> ramp_from_present_inputs(double to_ft, double rate_fpm);
