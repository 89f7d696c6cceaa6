#include "measure/vsi.h"

#include "device/settings.h"
#include "measure/measurements.h"

namespace {

constexpr uint8_t VSI_FILTER_MED = 1;
constexpr uint8_t VSI_FILTER_HIGH = 2;

constexpr uint32_t VSI_MAX_FPM = 9999;       // before calibration, so 150 % reaches 14998
constexpr uint32_t VSI_DEAD_BAND_FPM = 20;
constexpr int32_t VSI_DRIFT_LIMIT = 100;     // tenths of a count: at most 10 counts of trim
constexpr double FPM_TO_CENTI_MS = 0.508;    // ft/min to hundredths of m/s

// One step of the count filter; the three strengths share the state and it is not rescaled on
// a change, so the reading is off for a while after the pilot switches strength.
uint32_t vsi_smooth_step(uint32_t t)
{
    uint32_t& s = measurements.vsi_smooth;
    switch (settings.vsi_filter) {
    case VSI_FILTER_MED:
        s = (7 * s + 8 * t) >> 3;
        return s >> 3;
    case VSI_FILTER_HIGH:
        s = (15 * s + 16 * t) >> 4;
        return s >> 4;
    default:  // "LOW", and anything unknown
        s = (3 * s + 4 * t) >> 2;
        return s >> 2;
    }
}

// While the altitude stands still a non-zero reading can only be sensor drift: move the count
// correction one tenth of a count per cycle toward the zero count.
void vsi_trim_drift(bool climb, uint32_t magnitude)
{
    if (measurements.altitude_ft != measurements.vsi_prev_altitude || magnitude == 0) {
        return;
    }
    if (climb) {
        if (measurements.vsi_drift < VSI_DRIFT_LIMIT) {
            ++measurements.vsi_drift;
        }
    } else if (measurements.vsi_drift > -VSI_DRIFT_LIMIT) {
        --measurements.vsi_drift;
    }
}

}  // namespace

void vsi_update()
{
    measurements.adc_vsi = adc_read(1);

    // The drift correction is applied before smoothing, so the filter never sees the raw offset.
    int32_t t = measurements.adc_vsi + measurements.vsi_drift / 10;
    if (t < 0) {
        t = 0;
    }
    const uint32_t v = vsi_smooth_step(static_cast<uint32_t>(t));

    // The sensor count falls below its resting value in a climb.
    const uint32_t zero = settings.vsi_zero_count;
    const bool climb = v < zero;
    const uint32_t d = climb ? zero - v : v - zero;

    uint32_t m = d * static_cast<uint32_t>(measurements.vsi_factor) / VSI_FACTOR_DIVISOR;
    if (m > VSI_MAX_FPM) {
        m = VSI_MAX_FPM;
    }
    m = settings.vsi_cal_percent * m / 100;

    // The trim sees readings inside the dead band too, so a small residue is still pulled out.
    vsi_trim_drift(climb, m);

    if (m < VSI_DEAD_BAND_FPM) {
        m = 0;
    }
    measurements.vsi_fpm = climb ? static_cast<int32_t>(m) : -static_cast<int32_t>(m);
    measurements.vsi_prev_altitude = measurements.altitude_ft;

    measurements.vsi_shown = settings.vsi_unit_ms == 1
                                 ? static_cast<int32_t>(measurements.vsi_fpm * FPM_TO_CENTI_MS)
                                 : measurements.vsi_fpm;
}
