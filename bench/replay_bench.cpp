// Reading a flight logger's file and playing it back. Targets: a 10 MB IGC file read in under
// 0.5 s; one replay answer (one cycle's inputs) in under 1 us.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/formats/flight_log.h"
#include "core/inputs/replay.h"

namespace {

constexpr std::size_t IGC_BYTES = 10u * 1024u * 1024u;

// A logger's file: headers, then one B record a second (climbing and sinking in 1 m steps, past
// midnight), with an extension field as many loggers write.
std::string igc_file(std::size_t bytes)
{
    std::string text = "AXXX001 bench logger\r\nHFDTE150726\r\nI013638FXA\r\n";
    text.reserve(bytes + 64);
    char line[64];
    for (long s = 0; text.size() < bytes; ++s) {
        const long clock = (s + 80000) % 86400;
        const long metres = 500 + (s % 2000 < 1000 ? s % 1000 : 1000 - s % 1000);
        std::snprintf(line, sizeof line, "B%02ld%02ld%02ld5206343N00006198WA%05ld%05ld012\r\n", clock / 3600,
                      clock / 60 % 60, clock % 60, metres, metres + 40);
        text += line;
    }
    return text;
}

void BM_ReadIgc10MB(benchmark::State& state)
{
    const std::string file = igc_file(IGC_BYTES);
    std::size_t samples = 0;
    for (auto _ : state) {
        const FlightLogRead read = read_igc(file);
        samples = read.log.samples.size();
        benchmark::DoNotOptimize(samples);
    }
    state.counters["fixes"] = static_cast<double>(samples);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

void BM_ReplayNextCounts(benchmark::State& state)
{
    // 73 hours of one-second fixes; the run starts the flight again whenever it ends, so the
    // answers walk through the fixes and do not just hold the last one.
    const FlightLogRead read = read_igc(igc_file(IGC_BYTES));
    Replay replay(read.log);
    SensorCounts counts;
    int64_t rewinds = 0;
    for (auto _ : state) {
        replay.next_counts(counts);
        benchmark::DoNotOptimize(counts);
        if (replay.ended()) {
            replay.rewind();
            ++rewinds;
        }
    }
    state.counters["rewinds"] = static_cast<double>(rewinds);
}

}  // namespace

BENCHMARK(BM_ReadIgc10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayNextCounts)->Unit(benchmark::kNanosecond);
