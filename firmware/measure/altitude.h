// Pressure count to static pressure, pressure and QNH altitude, display altitude, maximum and
// the deviation alarm test.
#pragma once

#include <cstdint>

// Sensor transfer: Vout = 5 V x (0.009 x P - 0.095), P in kPa.
constexpr double SENSOR_OFFSET = 0.095;
constexpr double SENSOR_SLOPE = 0.009;  // per kPa
constexpr double KPA_TO_THOUSANDTH_MB = 10000.0;

// Standard atmosphere: h = (1 - (P / P0)^0.190263) x 145440.688061 ft.
constexpr double BARO_EXPONENT = 0.190263;
constexpr double BARO_SCALE_FT = 145440.688061;

void altitude_update();

// Pieces of altitude_update, exposed for tests and benchmarks.
uint32_t static_pressure_from_count(int32_t corrected_count);
int32_t raw_altitude_ft(uint32_t static_pressure, uint32_t reference_pressure);
int32_t vsi_factor_for_count(int32_t corrected_count);
// The jump-or-smooth filter: returns the output, updates the state (ft x 8).
int32_t altitude_filter_step(int32_t raw_ft, int32_t* state_x8);
