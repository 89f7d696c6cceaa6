// Cost of drawing one flight page on a cleared frame, the per-cycle work of the flight screen.
#include <benchmark/benchmark.h>

#include "device/settings.h"
#include "display/lcd.h"
#include "measure/measurements.h"
#include "ui/flight_pages.h"
#include "ui/keys.h"
#include "ui/screens.h"

namespace {

void flight_page_draw(benchmark::State& state)
{
    settings_factory_defaults();
    settings.barometer_on = 1;
    measurements.altitude_ft = 4520;
    measurements.altitude_shown = 4520;
    measurements.static_pressure = 958400;
    measurements.vsi_fpm = -1999;  // the full wedge of 31 chevrons
    measurements.vsi_shown = -1999;
    measurements.oat_c = 15;
    measurements.oat_shown = 15;
    flight_page = static_cast<uint8_t>(state.range(0));
    key_pending = KEY_NONE;
    for (auto _ : state) {
        lcd_clear();
        screen_flight();
        benchmark::DoNotOptimize(lcd_frame.bytes);
    }
}

}  // namespace

BENCHMARK(flight_page_draw)->DenseRange(0, FLIGHT_PAGE_COUNT - 1);
