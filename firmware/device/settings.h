// The instrument's settings. They live in memory only: every power-on restores the factory values.
#pragma once

#include <cstdint>

struct Settings {
    uint8_t contrast;            // 0..57
    uint8_t backlight_on;
    uint8_t temp_unit_f;         // 0 Celsius, 1 Fahrenheit
    uint8_t alt_unit_m;          // 0 feet, 1 metres
    uint8_t vsi_cal_percent;     // 50..150
    uint8_t serial_protocol;     // 0..5, see sentences.h
    uint8_t qnh_unit_inhg;       // 0 millibar, 1 inches of mercury
    uint8_t barometer_on;
    uint32_t dev_band;           // 100..10000, altitude display unit
    int32_t dev_reference;       // 0..40000, altitude display unit
    int32_t rel_reference;       // 0..40000, altitude display unit
    uint8_t vsi_display_on;
    uint32_t vsi_zero_count;     // raw VSI count captured by ZERO VSI; no reset touches it
    uint8_t vsi_unit_ms;         // 0 ft/min, 1 m/s
    int8_t oat_cal_offset;       // -20..20 degrees C
    int8_t alt_cal_offset;       // -125..125 pressure counts
    uint32_t qnh;                // thousandths of a millibar, 940250 < qnh < 1080250
    uint8_t serial_resolution;   // 0 1 ft, 1 10 ft, 2 25 ft, 3 100 ft
    uint8_t vsi_filter;          // 0 LOW, 1 MED, 2 HIGH
    uint8_t dev_alarm_on;
};

extern Settings settings;

constexpr uint32_t QNH_LOWER_LIMIT = 940250;   // excluded
constexpr uint32_t QNH_UPPER_LIMIT = 1080250;  // excluded
constexpr uint32_t QNH_STANDARD = 1013250;

void settings_factory_defaults();
void settings_reset_calibration();
