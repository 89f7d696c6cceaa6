// One whole firmware cycle with a panel that shows nothing: measurements, sentence, lamp, screen
// and presentation. Target: at least 100,000 cycles a second on every flight page and the menu.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "core/instrument.h"
#include "core/panel.h"
#include "core/panel_input.h"
#include "display/lcd.h"
#include "ui/flight_pages.h"
#include "ui/screens.h"

namespace {

// Touches what it is given so the work cannot be optimised away.
class HeadlessPanel final : public Panel {
public:
    void append_serial_line(const char* sentence) override { serial_bytes += std::strlen(sentence); }
    bool calibrate_checked() const override { return true; }  // the longer, seven-item menu
    bool keyfast_checked() const override { return false; }
    void set_lamp(LampColour colour) override { lamp = colour; }
    void set_lcd_visible(bool visible) override { lcd_visible = visible; }
    void present_lcd(const LcdFrame& frame) override { first_byte = frame.bytes[0]; }

    uint64_t serial_bytes = 0;
    LampColour lamp = LampColour::Red;
    bool lcd_visible = true;
    uint8_t first_byte = 0;
};

HeadlessPanel panel;

// Power on through the splash with mid-range inputs, so every page has real numbers to draw.
void start_running()
{
    firmware_reset_all();
    instrument_attach_panel(&panel);
    panel_slider(Slider::Vsi, 1800);
    panel_slider(Slider::Oat, 2300);
    instrument_on();
    panel_slider(Slider::Pressure, 3000);
    for (int i = 0; i < SPLASH_FRAME_COUNT; ++i) {
        instrument_advance();
    }
}

void run_cycles(benchmark::State& state)
{
    for (auto _ : state) {
        firmware_cycle();
        benchmark::DoNotOptimize(panel.first_byte);
    }
    benchmark::DoNotOptimize(panel.serial_bytes);
    state.SetItemsProcessed(state.iterations());
    state.counters["cycles_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}

void cycle_flight_page(benchmark::State& state)
{
    start_running();
    flight_page = static_cast<uint8_t>(state.range(0));
    run_cycles(state);
    if (flight_page != state.range(0) || current_screen != screen_flight) {
        state.SkipWithError("the screen changed during the run");
    }
    instrument_attach_panel(nullptr);
}

void cycle_main_menu(benchmark::State& state)
{
    start_running();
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
    start_running();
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
