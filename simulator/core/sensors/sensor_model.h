// Physical values to converter counts: the inverse of the firmware's own conversions, so a replay
// or a live feed hands the instrument the counts its sensors would give. Also the standard
// atmosphere the instrument's altitude formula assumes.
#pragma once

#include <cstdint>

#include "core/sensors/input_source.h"
#include "device/settings.h"
#include "measure/measurements.h"

struct SensorModelSettings {
    // Count of the VSI sensor at rest (level flight), mid-scale. ZERO VSI captures it on the
    // instrument.
    int32_t vsi_rest_count = ADC_FULL_SCALE / 2;
};

struct PhysicalInputs {
    double pressure_hpa = 1013.25;  // static pressure
    double vsi_fpm = 0.0;           // climb positive
    double oat_c = 15.0;            // outside air temperature
};

// A count and whether the value lay beyond the converter's 0..4096 (the count is then held at
// the nearer end).
struct ChannelCount {
    int32_t count = 0;
    bool held = false;
};

struct SensorReading {
    SensorCounts counts;
    bool pressure_held = false;
    bool vsi_held = false;
    bool oat_held = false;
};

// The pressure count whose firmware static pressure is nearest to `hpa` (no calibration offset).
// Not a number reads as held at count 0.
ChannelCount pressure_count(double hpa);
// The VSI count for `fpm` at pressure count `pressure` (whose vsi_factor band scales it): below
// the rest count in a climb, above it in a descent. Not a number reads as the rest count.
ChannelCount vsi_count(double fpm, int32_t pressure, const SensorModelSettings& model);
// The OAT count for `celsius`, 0.125 K per count from absolute zero (the instrument shows it
// truncated to whole degrees). Not a number reads as held at count 0.
ChannelCount oat_count(double celsius);

SensorReading sensor_counts(const PhysicalInputs& inputs, const SensorModelSettings& model);

// Standard atmosphere, with the constants of the instrument's altitude formula.
constexpr double STANDARD_PRESSURE_HPA = QNH_STANDARD / 1000.0;  // thousandths of a millibar to hPa
constexpr double FEET_PER_METRE = 1.0 / 0.3048;
// Pressure altitude (ft against 1013.25 hPa) of a static pressure; 0 hPa or less gives the
// formula's top, 145440.688061 ft.
double pressure_altitude_ft(double hpa);
// Static pressure (hPa) at a pressure altitude; 0 at and above the formula's top.
double pressure_at_altitude_hpa(double feet);
// Temperature of the standard atmosphere: 15 C at sea level, -1.98 C per 1000 ft, -56.5 C above
// 36,089 ft.
double standard_temperature_c(double feet);
