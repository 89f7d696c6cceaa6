// One whole firmware cycle with a panel that shows nothing: measurements, sentence, lamp, screen
// and presentation. Target: at least 100,000 cycles a second on every flight page and the menu.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "headless_panel.h"
#include "ui/flight_pages.h"
#include "ui/screens.h"

namespace {

HeadlessPanel panel(/*calibrate=*/true);

void run_cycles(benchmark::State& state)
{
    for (auto _ : state) {
        firmware_cycle();
        benchmark::DoNotOptimize(panel.first_byte);
    }
    benchmark::DoNotOptimize(panel.serial_bytes);
    state.SetItemsProcessed(state.iterations());
    state.counters["cycles_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void cycle_flight_page(benchmark::State& state)
{
    start_running(panel);
    flight_page = static_cast<uint8_t>(state.range(0));
    run_cycles(state);
    if (flight_page != state.range(0) || current_screen != screen_flight) {
        state.SkipWithError("the screen changed during the run");
    }
    instrument_attach_panel(nullptr);
}

void cycle_main_menu(benchmark::State& state)
{
    start_running(panel);
    current_screen = screen_main_menu;
    menu_cursor = static_cast<uint8_t>(state.range(0));
    run_cycles(state);
    if (current_screen != screen_main_menu) {
        state.SkipWithError("the screen changed during the run");
    }
    instrument_attach_panel(nullptr);
}

// The advance the hosts call: a cycle plus the event-point bookkeeping.
void advance_running(benchmark::State& state)
{
    start_running(panel);
    for (auto _ : state) {
        benchmark::DoNotOptimize(instrument_advance());
    }
    state.SetItemsProcessed(state.iterations());
    instrument_attach_panel(nullptr);
}

}  // namespace

BENCHMARK(cycle_flight_page)->DenseRange(0, FLIGHT_PAGE_COUNT - 1);
BENCHMARK(cycle_main_menu)->Arg(0)->Arg(6);
BENCHMARK(advance_running);
