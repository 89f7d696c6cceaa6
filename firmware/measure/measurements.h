// Every sensor input, sample and derived value of the measurement chain. One global instance,
// zero at program start; power-on clears only the fields it names.
#pragma once

#include <cstdint>

struct Measurements {
    // Converter inputs, written by the panel's sliders (0..4096).
    int32_t adc_input_pressure;   // channel 0
    int32_t adc_input_vsi;        // channel 1
    int32_t adc_input_oat;        // channel 5

    // Samples read by the updates of this cycle.
    uint32_t adc_pressure;
    int32_t adc_vsi;
    int32_t adc_oat;

    // Pressure and altitude.
    uint32_t static_pressure;     // thousandths of a millibar
    int32_t pressure_altitude;    // ft against 1013.25 mB, smoothed
    int32_t pressure_altitude_x8; // its smoothing state, ft x 8
    int32_t altitude_ft;          // ft against qnh, smoothed
    int32_t altitude_x8;          // its smoothing state, ft x 8
    int32_t altitude_shown;       // ft, or m when alt_unit_m
    int32_t altitude_max;         // unit of altitude_shown when it was recorded
    int32_t vsi_factor;           // 751..2941
    uint8_t dev_alarm_active;
    uint8_t dev_alarm_ack;

    // Vertical speed.
    uint32_t vsi_smooth;          // smoothed count x 4, 8 or 16
    int32_t vsi_drift;            // tenths of a count, -100..100
    int32_t vsi_prev_altitude;    // ft
    int32_t vsi_fpm;              // ft/min, climb positive
    int32_t vsi_shown;            // ft/min, or hundredths of m/s when vsi_unit_ms

    // Air temperature.
    int32_t oat_c;
    int32_t oat_shown;            // C, or F when temp_unit_f
    int32_t oat_min;
    int32_t oat_max;
    int32_t oat_page_min;
    int32_t oat_page_max;
};

extern Measurements measurements;

constexpr int32_t ADC_FULL_SCALE = 4096;

// The simulated converter: channel 0 pressure, 1 VSI, 5 temperature; any other channel reads 0.
int32_t adc_read(uint8_t channel);
