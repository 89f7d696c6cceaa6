// Pressure count to static pressure, pressure and QNH altitude, display altitude, maximum and
// the deviation alarm test.
#pragma once

#include <cstdint>

void altitude_update();

// Pieces of altitude_update, exposed for tests and benchmarks.
uint32_t static_pressure_from_count(int32_t corrected_count);
int32_t raw_altitude_ft(uint32_t static_pressure, uint32_t reference_pressure);
int32_t vsi_factor_for_count(int32_t corrected_count);
// The jump-or-smooth filter: returns the output, updates the state (ft x 8).
int32_t altitude_filter_step(int32_t raw_ft, int32_t* state_x8);
