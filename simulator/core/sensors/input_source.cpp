#include "core/sensors/input_source.h"

#include "measure/measurements.h"

// Reset by firmware_reset_all (through input_source_set(nullptr)).
namespace {

InputSource* active_source;

}  // namespace

void input_source_set(InputSource* source)
{
    active_source = source;
    input_source_feed();
}

InputSource* input_source_active()
{
    return active_source;
}

InputSource* input_source_exchange(InputSource* source)
{
    InputSource* before = active_source;
    active_source = source;
    return before;
}

void input_source_feed()
{
    if (active_source == nullptr) {
        return;
    }
    SensorCounts counts;
    if (!active_source->next_counts(counts)) {
        return;
    }
    measurements.adc_input_pressure = counts.pressure;
    measurements.adc_input_vsi = counts.vsi;
    measurements.adc_input_oat = counts.oat;
}
