// One firmware cycle's measurement and sentence work, per serial format. Target: under 1 us.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "device/settings.h"
#include "measure/altitude.h"
#include "measure/measurements.h"
#include "measure/oat.h"
#include "measure/vsi.h"
#include "serial/sentences.h"

namespace {

void BM_MeasureCycle(benchmark::State& state)
{
    measurements = Measurements{};
    settings = Settings{};
    settings.qnh = 1011400;
    settings.vsi_cal_percent = 100;
    settings.vsi_zero_count = 2000;
    settings.dev_alarm_on = 1;
    settings.dev_reference = 2000;
    settings.dev_band = 500;
    settings.serial_resolution = 2;
    settings.serial_protocol = static_cast<uint8_t>(state.range(0));
    measurements.adc_input_oat = 2400;

    uint32_t cycle = 0;
    for (auto _ : state) {
        // Keep the sliders moving so the filters smooth, jump and change band as in flight.
        measurements.adc_input_pressure = 2900 + static_cast<int32_t>(cycle & 511);
        measurements.adc_input_vsi = 1900 + static_cast<int32_t>(cycle & 255);
        ++cycle;

        altitude_update();
        vsi_update();
        oat_update();
        serial_build_sentence();
        benchmark::DoNotOptimize(serial_line);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_MeasureCycle)->DenseRange(0, SERIAL_PROTOCOL_COUNT - 1)->Unit(benchmark::kNanosecond);
