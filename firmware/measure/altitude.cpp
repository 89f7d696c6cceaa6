#include "measure/altitude.h"

#include <cmath>
#include <iterator>

#include "device/settings.h"
#include "measure/measurements.h"
#include "tables/vsi_tables.h"

namespace {

// The converter: a 5 V, 4096-step scale.
constexpr float ADC_REFERENCE_VOLTS = 5.0f;
constexpr float ADC_STEPS = 4096.0f;

// Smaller altitude changes are filtered; larger ones show at once so a QNH step does not crawl.
constexpr int32_t ALTITUDE_JUMP_FT = 25;

constexpr int32_t FEET_PER_1000_M = 3281;

void update_deviation_alarm(int32_t shown)
{
    // dev_band is unsigned in the settings; the band limits must be signed so a reference near
    // zero gives an ordinary negative lower limit instead of a wrapped huge one.
    const int32_t band = static_cast<int32_t>(settings.dev_band);
    const int32_t upper = settings.dev_reference + band;
    const int32_t lower = settings.dev_reference - band;
    if (settings.dev_alarm_on == 1 && (shown > upper || shown < lower)) {
        measurements.dev_alarm_active = 1;  // an acknowledgement stands while outside the band
        return;
    }
    measurements.dev_alarm_active = 0;
    measurements.dev_alarm_ack = 0;
}

}  // namespace

uint32_t static_pressure_from_count(int32_t corrected_count)
{
    // Every count times 5 / 4096 is exact in a float.
    const float volts = static_cast<float>(corrected_count) * ADC_REFERENCE_VOLTS / ADC_STEPS;
    // The instrument keeps the pressure as a float: the rounding to single precision is part of
    // the reading (count 357 gives 202397, not 202398). The cast forces the rounding even where
    // the compiler evaluates in wider registers.
    const float kpa = static_cast<float>((static_cast<double>(volts) / ADC_REFERENCE_VOLTS + SENSOR_OFFSET) / SENSOR_SLOPE);
    // float x 10000 is exact in a double.
    return static_cast<uint32_t>(static_cast<double>(kpa) * KPA_TO_THOUSANDTH_MB);
}

int32_t raw_altitude_ft(uint32_t static_pressure, uint32_t reference_pressure)
{
    // qnh is held within 940250..1080250 by the screens; a zero reference would make the
    // conversion below undefined, so it reads as sea level.
    if (reference_pressure == 0) {
        return 0;
    }
    const double ratio = static_cast<double>(static_pressure) / static_cast<double>(reference_pressure);
    return static_cast<int32_t>((1.0 - std::pow(ratio, BARO_EXPONENT)) * BARO_SCALE_FT);
}

int32_t vsi_factor_for_count(int32_t corrected_count)
{
    // Row = number of bounds above n; a negative n lands in the last row, never past it.
    std::size_t row = 0;
    while (row < std::size(vsi_factor_table.bounds) &&
           static_cast<int32_t>(vsi_factor_table.bounds[row]) > corrected_count) {
        ++row;
    }
    return vsi_factor_table.factors[row];
}

int32_t altitude_filter_step(int32_t raw_ft, int32_t* state_x8)
{
    // Arithmetic shifts round toward minus infinity, so negative altitudes settle downwards too.
    // Raw altitudes stay within about +-60000 ft, far from overflowing 8 x or 15 x.
    const int32_t current = *state_x8 >> 3;
    if (raw_ft > current + ALTITUDE_JUMP_FT || raw_ft < current - ALTITUDE_JUMP_FT) {
        *state_x8 = raw_ft * 8;
        return raw_ft;
    }
    *state_x8 = (7 * *state_x8 + 8 * raw_ft) >> 3;
    return *state_x8 >> 3;
}

void altitude_update()
{
    measurements.adc_pressure = static_cast<uint32_t>(adc_read(0));

    int32_t n = static_cast<int32_t>(measurements.adc_pressure) + settings.alt_cal_offset;
    if (n < 0) {
        n = 0;
    }

    measurements.static_pressure = static_pressure_from_count(n);
    measurements.vsi_factor = vsi_factor_for_count(n);

    const int32_t pressure_raw = raw_altitude_ft(measurements.static_pressure, QNH_STANDARD);
    measurements.pressure_altitude = altitude_filter_step(pressure_raw, &measurements.pressure_altitude_x8);

    const int32_t qnh_raw = raw_altitude_ft(measurements.static_pressure, settings.qnh);
    measurements.altitude_ft = altitude_filter_step(qnh_raw, &measurements.altitude_x8);

    measurements.altitude_shown =
        settings.alt_unit_m == 1 ? measurements.altitude_ft * 1000 / FEET_PER_1000_M : measurements.altitude_ft;

    if (measurements.altitude_shown > measurements.altitude_max) {
        measurements.altitude_max = measurements.altitude_shown;
    }

    update_deviation_alarm(measurements.altitude_shown);
}
