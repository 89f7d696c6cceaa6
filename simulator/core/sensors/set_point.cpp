#include "core/sensors/set_point.h"

#include "device/settings.h"
#include "measure/altitude.h"
#include "measure/measurements.h"
#include "measure/oat.h"
#include "measure/vsi.h"

namespace {

// The firmware's own constants, so the way back cannot drift from the way there.
constexpr double THOUSANDTH_MB_PER_HPA = KPA_TO_THOUSANDTH_MB / 10.0;
constexpr double KELVIN_PER_OAT_COUNT = static_cast<double>(OAT_KELVIN_PER_COUNT_NUM) / OAT_KELVIN_PER_COUNT_DEN;
constexpr double OAT_CELSIUS_AT_COUNT_0 = -static_cast<double>(KELVIN_AT_0_C);  // the instrument's own zero

// The count's physical value in the base unit of `quantity`.
double base_of_count(Quantity quantity, int32_t count, int32_t pressure, const SensorModelSettings& model)
{
    switch (quantity) {
    case Quantity::Altitude:
        return altitude_ft_of_count(count);
    case Quantity::Pressure:
        return pressure_hpa_of_count(count);
    case Quantity::VerticalSpeed:
        return vsi_fpm_of_count(count, pressure, model);
    case Quantity::Temperature:
        return oat_c_of_count(count);
    case Quantity::Duration:
        break;
    }
    return 0.0;
}

}  // namespace

SensorModelSettings instrument_sensor_model()
{
    SensorModelSettings model;
    // A zero count of 0 is the instrument's "never zeroed"; a real zero lies near the middle.
    if (settings.vsi_zero_count != 0 && settings.vsi_zero_count <= static_cast<uint32_t>(ADC_FULL_SCALE)) {
        model.vsi_rest_count = static_cast<int32_t>(settings.vsi_zero_count);
    }
    return model;
}

SetPoint set_point(double value, SensorUnit unit, int32_t pressure, const SensorModelSettings& model)
{
    SetPoint point;
    point.base = to_base(value, unit);
    switch (unit_quantity(unit)) {
    case Quantity::Altitude:
        point.channel = SensorChannel::Pressure;
        point.count = pressure_count(pressure_at_altitude_hpa(point.base));
        break;
    case Quantity::Pressure:
        point.channel = SensorChannel::Pressure;
        point.count = pressure_count(point.base);
        break;
    case Quantity::VerticalSpeed:
        point.channel = SensorChannel::Vsi;
        point.count = vsi_count(point.base, pressure, model);
        break;
    case Quantity::Temperature:
        point.channel = SensorChannel::Oat;
        point.count = oat_count(point.base);
        break;
    case Quantity::Duration:
        point.count = {0, true};
        break;
    }
    return point;
}

std::string set_point_held_message(
    double value, SensorUnit unit, const SetPoint& point, int32_t pressure, const SensorModelSettings& model)
{
    if (!point.count.held) {
        return {};
    }
    const Quantity quantity = unit_quantity(unit);
    const double reached = base_of_count(quantity, point.count.count, pressure, model);
    std::string text = format_quantity(value, unit) + " is beyond the converter's range; held at count " +
                       std::to_string(point.count.count) + " (" + format_quantity(from_base(reached, unit), unit, 1);
    // The other half of the pair, so the installer sees both pressure and altitude.
    if (quantity == Quantity::Altitude) {
        text += ", " + format_quantity(pressure_hpa_of_count(point.count.count), SensorUnit::Hectopascal, 1);
    } else if (quantity == Quantity::Pressure) {
        text += ", " + format_quantity(altitude_ft_of_count(point.count.count), SensorUnit::Feet, 0);
    }
    return text + ")";
}

double pressure_hpa_of_count(int32_t count)
{
    return static_cast<double>(static_pressure_from_count(count)) / THOUSANDTH_MB_PER_HPA;
}

double altitude_ft_of_count(int32_t count)
{
    return pressure_altitude_ft(pressure_hpa_of_count(count));
}

double vsi_fpm_of_count(int32_t count, int32_t pressure, const SensorModelSettings& model)
{
    const double factor = vsi_factor_for_count(pressure);
    // A climb pulls the count below rest.
    return static_cast<double>(model.vsi_rest_count - count) * factor / static_cast<double>(VSI_FACTOR_DIVISOR);
}

double oat_c_of_count(int32_t count)
{
    return static_cast<double>(count) * KELVIN_PER_OAT_COUNT + OAT_CELSIUS_AT_COUNT_0;
}

double present_input_in(SensorUnit unit)
{
    const int32_t pressure = measurements.adc_input_pressure;
    double base = 0.0;
    switch (unit_quantity(unit)) {
    case Quantity::Altitude:
        base = altitude_ft_of_count(pressure);
        break;
    case Quantity::Pressure:
        base = pressure_hpa_of_count(pressure);
        break;
    case Quantity::VerticalSpeed:
        base = vsi_fpm_of_count(measurements.adc_input_vsi, pressure, instrument_sensor_model());
        break;
    case Quantity::Temperature:
        base = oat_c_of_count(measurements.adc_input_oat);
        break;
    case Quantity::Duration:
        break;
    }
    return from_base(base, unit);
}
