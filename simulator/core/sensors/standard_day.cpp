#include "core/sensors/standard_day.h"

#include "core/sensors/sensor_units.h"
#include "measure/measurements.h"

namespace {

bool at_an_end(int32_t count)
{
    return count <= 1 || count >= ADC_FULL_SCALE - 1;
}

}  // namespace

bool inputs_at_converter_ends(const SensorCounts& counts)
{
    return at_an_end(counts.pressure) && at_an_end(counts.vsi) && at_an_end(counts.oat);
}

bool present_inputs_at_converter_ends()
{
    return inputs_at_converter_ends(
        {measurements.adc_input_pressure, measurements.adc_input_vsi, measurements.adc_input_oat});
}

std::array<SetPoint, 3> standard_day_set_points(const SensorModelSettings& model)
{
    const SetPoint pressure = set_point(STANDARD_PRESSURE_HPA, SensorUnit::Hectopascal, 0, model);
    // The VSI's count scales with the pressure count it is read with: the one just set.
    const SetPoint vsi = set_point(0.0, SensorUnit::FeetPerMinute, pressure.count.count, model);
    const SetPoint oat = set_point(15.0, SensorUnit::Celsius, pressure.count.count, model);
    return {pressure, vsi, oat};
}
