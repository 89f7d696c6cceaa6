// N firmware cycles in a plain loop, built twice from this one source: natively (bench/) and to
// WebAssembly for node (simulator/web/), so scripts/measure_web.sh can set the two speeds side by
// side in one run. The set-up is cycle_bench's: mid-range inputs on the altimeter page.
//   cycle_loop [N]       prints "cycles_per_s R ..." for the best of five runs of N cycles
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/instrument.h"
#include "core/panel.h"
#include "core/panel_input.h"
#include "display/lcd.h"

namespace {

// Touches what it is given so the work cannot be optimised away.
class HeadlessPanel final : public Panel {
public:
    void append_serial_line(const char* sentence) override { serial_bytes += std::strlen(sentence); }
    bool calibrate_checked() const override { return false; }
    bool keyfast_checked() const override { return false; }
    void set_lamp(LampColour colour) override { lamp = colour; }
    void set_lcd_visible(bool) override {}
    void present_lcd(const LcdFrame& frame) override { first_byte ^= frame.bytes[0]; }

    uint64_t serial_bytes = 0;
    LampColour lamp = LampColour::Red;
    uint8_t first_byte = 0;
};

HeadlessPanel panel;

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

}  // namespace

int main(int argc, char** argv)
{
    long cycles = 200000;
    if (argc > 1) {
        cycles = std::strtol(argv[1], nullptr, 10);
        if (cycles < 1 || cycles > 100000000) {
            std::fprintf(stderr, "usage: cycle_loop [N], N 1..100000000\n");
            return 2;
        }
    }
    start_running();
    double best_s = 0;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < cycles; ++i) {
            firmware_cycle();
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (run == 0 || s < best_s) {
            best_s = s;
        }
    }
    // The sentence bytes keep the cycles' output alive, so they cannot be optimised away.
    std::printf("cycles_per_s %.0f sentence_bytes %llu frame_bits %u\n",
                static_cast<double>(cycles) / best_s,
                static_cast<unsigned long long>(panel.serial_bytes),
                static_cast<unsigned>(panel.first_byte));
    return 0;
}
