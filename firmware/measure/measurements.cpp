#include "measure/measurements.h"

Measurements measurements;

int32_t adc_read(uint8_t channel)
{
    switch (channel) {
    case 0:
        return measurements.adc_input_pressure;
    case 1:
        return measurements.adc_input_vsi;
    case 5:
        return measurements.adc_input_oat;
    default:
        // No sensor is wired to the other channels; an open input reads as zero.
        return 0;
    }
}
