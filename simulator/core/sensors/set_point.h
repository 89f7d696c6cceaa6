// Set points: one sensor input set in physical units ("5000 ft", "29.92 inHg", "500 fpm",
// "-10 C") and turned into the converter count the sensor model gives for it, held at the
// converter's range end (and said so) where the value lies beyond it. The count then stands as a
// slider's would. Also the way back, from a count to the physical value it stands for, so a front
// end can show the present inputs in units and a ramp can start from where the inputs are.
#pragma once

#include <cstdint>
#include <string>

#include "core/sensors/sensor_model.h"
#include "core/sensors/sensor_units.h"

// The sensor model the bench works against: the VSI sensor rests at the zero count the
// instrument holds (ZERO VSI), or at the model's resting count while none has been captured.
SensorModelSettings instrument_sensor_model();

enum class SensorChannel : uint8_t { Pressure, Vsi, Oat };

struct SetPoint {
    SensorChannel channel = SensorChannel::Pressure;
    ChannelCount count;  // count.held: beyond the converter, held at its end
    double base = 0.0;   // the value in its quantity's base unit (ft, hPa, fpm, C)
};

// `value` in `unit` (altitude, pressure, vertical speed or temperature) to its channel and count.
// A vertical speed scales with the pressure count's VSI factor band, so it needs the pressure
// count `pressure` it will be read with. A duration is no set point: it gives the pressure channel held at 0.
SetPoint set_point(double value, SensorUnit unit, int32_t pressure, const SensorModelSettings& model);

// One line for a held value: "5000 m is beyond the pressure sensor's range; held at count 0
// (170.3 hPa, 53140 ft)". Empty when the value was not held.
std::string set_point_held_message(
    double value, SensorUnit unit, const SetPoint& point, int32_t pressure, const SensorModelSettings& model);

// Counts back to physical values, through the firmware's own conversions (no calibration offset).
double pressure_hpa_of_count(int32_t count);
// Pressure altitude (ft against 1013.25 hPa) of a pressure count, without the firmware's
// truncation to whole feet.
double altitude_ft_of_count(int32_t count);
// Climb positive; the VSI factor band of pressure count `pressure`.
double vsi_fpm_of_count(int32_t count, int32_t pressure, const SensorModelSettings& model);
// 0.125 K a count from the instrument's absolute zero; oat_count() gives the count back exactly.
double oat_c_of_count(int32_t count);

// The converter input `unit`'s quantity is read from, as the sliders or a source set it now, in
// `unit`: an altitude is the pressure input's pressure altitude. A duration reads 0.
double present_input_in(SensorUnit unit);
