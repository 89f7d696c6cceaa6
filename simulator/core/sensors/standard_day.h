// The inputs of a new window or page after ON, and the way out of them. The sliders start at
// position 1 but deliver count 0 until moved, and ON clears the pressure input, so the first screen
// shows the converter's ends: 50860 ft, the OAT page UNDERRANGE and the density page TEMPERATURE
// ERROR. The front ends then offer a standard day at sea level, set through the bench's set points.
#pragma once

#include <array>
#include <cstdint>

#include "core/sensors/input_source.h"
#include "core/sensors/sensor_model.h"
#include "core/sensors/set_point.h"

// What the strip offers while the inputs stand there, and what the offer sets.
inline constexpr const char* INPUTS_AT_ENDS = "Inputs at their lowest counts";
inline constexpr const char* STANDARD_DAY = "Standard day at sea level";

// Every input within a count of either end of the converter (0 or 1, 4095 or 4096): a slider
// dragged back to position 1 stands there as much as one never moved.
bool inputs_at_converter_ends(const SensorCounts& counts);
// The same of the inputs the instrument reads now.
bool present_inputs_at_converter_ends();

// The standard day at sea level as set points, pressure first, then the VSI and the OAT:
// 1013.25 hPa (0 ft), the VSI at rest (the zero `model` holds) and 15 C. An instrument that holds
// no VSI zero reads that rest as a full descent (-9999 ft/min): offer the zero after it.
std::array<SetPoint, 3> standard_day_set_points(const SensorModelSettings& model);
