#include "measure/oat.h"

#include "device/hooks.h"
#include "device/settings.h"
#include "measure/measurements.h"

int32_t c_to_f(int32_t c)
{
    return c * 18 / 10 + 32;
}

void oat_update()
{
    measurements.adc_oat = adc_read(5);

    // Truncated to whole degrees C before the offset and the unit, so Fahrenheit steps by 1.8.
    measurements.oat_c = measurements.adc_oat * OAT_KELVIN_PER_COUNT_NUM / OAT_KELVIN_PER_COUNT_DEN - KELVIN_AT_0_C;
    measurements.oat_c += settings.oat_cal_offset;
    measurements.oat_shown = settings.temp_unit_f == 1 ? c_to_f(measurements.oat_c) : measurements.oat_c;

    const int32_t shown = measurements.oat_shown;
    if (shown < measurements.oat_min) {
        measurements.oat_min = shown;
    }
    if (shown < measurements.oat_page_min) {
        measurements.oat_page_min = shown;
    }
    if (shown > measurements.oat_max) {
        measurements.oat_max = shown;
    }
    if (shown > measurements.oat_page_max) {
        measurements.oat_page_max = shown;
    }
}

// Takes the values as they stand: callers run the updates first when a unit has just changed.
void max_min_reset()
{
    measurements.altitude_max = measurements.altitude_shown;
    measurements.oat_min = measurements.oat_shown;
    measurements.oat_max = measurements.oat_shown;
    hw_commit_max_min();
}
