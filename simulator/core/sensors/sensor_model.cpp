#include "core/sensors/sensor_model.h"

#include <algorithm>
#include <cmath>

#include "measure/altitude.h"
#include "measure/measurements.h"
#include "measure/oat.h"
#include "measure/vsi.h"

namespace {

// The sensor and formula constants are the firmware's own (measure/*.h), so the inverse cannot
// drift from the conversion it inverts. The pressure sensor gives 5 V x (SENSOR_SLOPE x P -
// SENSOR_OFFSET) for P kPa on the converter's 5 V scale of ADC_FULL_SCALE steps.
constexpr double HPA_PER_KPA = 10.0;
constexpr double THOUSANDTH_MB_PER_HPA = KPA_TO_THOUSANDTH_MB / HPA_PER_KPA;

constexpr double OAT_COUNTS_PER_KELVIN = static_cast<double>(OAT_KELVIN_PER_COUNT_DEN) / OAT_KELVIN_PER_COUNT_NUM;
// The instrument's own zero, 273 below 0 C, not 273.15.
constexpr double OAT_CELSIUS_AT_COUNT_0 = -static_cast<double>(KELVIN_AT_0_C);

constexpr double LAPSE_C_PER_FT = 1.98 / 1000.0;
constexpr double SEA_LEVEL_C = 15.0;
constexpr double TROPOPAUSE_C = -56.5;

// A real count to 0..4096, said so when it lay outside; the double is clamped before the cast,
// which would be undefined for a value beyond int32_t.
ChannelCount held_count(double ideal)
{
    const double rounded = std::round(ideal);
    if (rounded < 0.0) {
        return {0, true};
    }
    if (rounded > ADC_FULL_SCALE) {
        return {ADC_FULL_SCALE, true};
    }
    return {static_cast<int32_t>(rounded), false};
}

}  // namespace

ChannelCount pressure_count(double hpa)
{
    if (std::isnan(hpa)) {
        return {0, true};
    }
    const double ideal = (hpa / HPA_PER_KPA * SENSOR_SLOPE - SENSOR_OFFSET) * ADC_FULL_SCALE;
    ChannelCount result = held_count(ideal);
    if (result.held) {
        return result;
    }
    // The firmware rounds its pressure to single precision: look at the neighbours for the count
    // whose own reading is nearest.
    const double target = hpa * THOUSANDTH_MB_PER_HPA;
    const int32_t centre = result.count;
    double best = std::fabs(static_cast<double>(static_pressure_from_count(centre)) - target);
    for (const int32_t candidate : {centre - 1, centre + 1}) {
        if (candidate < 0 || candidate > ADC_FULL_SCALE) {
            continue;
        }
        const double miss = std::fabs(static_cast<double>(static_pressure_from_count(candidate)) - target);
        if (miss < best) {
            best = miss;
            result.count = candidate;
        }
    }
    return result;
}

ChannelCount vsi_count(double fpm, int32_t pressure, const SensorModelSettings& model)
{
    if (std::isnan(fpm)) {
        return held_count(model.vsi_rest_count);
    }
    const double factor = vsi_factor_for_count(pressure);
    // A climb pulls the count below rest.
    return held_count(model.vsi_rest_count - fpm * static_cast<double>(VSI_FACTOR_DIVISOR) / factor);
}

ChannelCount oat_count(double celsius)
{
    if (std::isnan(celsius)) {
        return {0, true};
    }
    return held_count((celsius - OAT_CELSIUS_AT_COUNT_0) * OAT_COUNTS_PER_KELVIN);
}

SensorReading sensor_counts(const PhysicalInputs& inputs, const SensorModelSettings& model)
{
    const ChannelCount pressure = pressure_count(inputs.pressure_hpa);
    const ChannelCount vsi = vsi_count(inputs.vsi_fpm, pressure.count, model);
    const ChannelCount oat = oat_count(inputs.oat_c);
    SensorReading reading;
    reading.counts = {pressure.count, vsi.count, oat.count};
    reading.pressure_held = pressure.held;
    reading.vsi_held = vsi.held;
    reading.oat_held = oat.held;
    return reading;
}

double pressure_altitude_ft(double hpa)
{
    if (!(hpa > 0.0)) {
        return BARO_SCALE_FT;
    }
    return (1.0 - std::pow(hpa / STANDARD_PRESSURE_HPA, BARO_EXPONENT)) * BARO_SCALE_FT;
}

double pressure_at_altitude_hpa(double feet)
{
    const double base = 1.0 - feet / BARO_SCALE_FT;
    if (!(base > 0.0)) {
        return 0.0;
    }
    return STANDARD_PRESSURE_HPA * std::pow(base, 1.0 / BARO_EXPONENT);
}

double standard_temperature_c(double feet)
{
    return std::max(SEA_LEVEL_C - LAPSE_C_PER_FT * feet, TROPOPAUSE_C);
}
