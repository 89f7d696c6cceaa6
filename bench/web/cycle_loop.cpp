// N firmware cycles in a plain loop, built twice from this one source: natively (bench/) and to
// WebAssembly for node (simulator/web/), so scripts/measure_web.sh can set the two speeds side by
// side in one run. The set-up is cycle_bench's: mid-range inputs on the altimeter page.
//   cycle_loop [N]       prints "cycles_per_s R ..." for the best of five runs of N cycles
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../headless_panel.h"

namespace {

HeadlessPanel panel;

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
    start_running(panel);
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
