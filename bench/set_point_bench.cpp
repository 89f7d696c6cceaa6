// The bench's inputs in units. Target: a set point, or one event point of a ramp or a profile,
// in under 1 us. A set point is worked out once, when it is set (the count then stands as a
// slider's); a ramp or a profile works out its inputs at every event point.
#include <benchmark/benchmark.h>

#include <string>

#include "core/formats/profile.h"
#include "core/inputs/profile_source.h"
#include "core/inputs/ramp.h"
#include "core/sensors/set_point.h"

namespace {

void BM_SetPointAltitude(benchmark::State& state)
{
    const SensorModelSettings model;
    double feet = 0;
    for (auto _ : state) {
        // A new altitude each time, so nothing is worked out once and kept.
        feet = feet > 40000 ? -1000 : feet + 37.5;
        const SetPoint point = set_point(feet, SensorUnit::Feet, 0, model);
        benchmark::DoNotOptimize(point);
    }
}

void BM_SetPointVsiInMetresPerSecond(benchmark::State& state)
{
    const SensorModelSettings model;
    double ms = -20;
    for (auto _ : state) {
        ms = ms > 20 ? -20 : ms + 0.25;
        const SetPoint point = set_point(ms, SensorUnit::MetresPerSecond, 2500, model);
        benchmark::DoNotOptimize(point);
    }
}

void BM_RampNextCounts(benchmark::State& state)
{
    // 0 to 40,000 ft at 500 ft/min: 96,000 event points before it holds; started again at the end
    // so every answer is a moving one.
    Ramp ramp(0, 40000, 500, 15);
    SensorCounts counts;
    int64_t restarts = 0;
    for (auto _ : state) {
        ramp.next_counts(counts);
        benchmark::DoNotOptimize(counts);
        if (ramp.ended()) {
            state.PauseTiming();
            ramp = Ramp(0, 40000, 500, 15);
            ++restarts;
            state.ResumeTiming();
        }
    }
    state.counters["restarts"] = static_cast<double>(restarts);
}

void BM_ProfileNextCounts(benchmark::State& state)
{
    // The shipped check points, as text, played over and over.
    const ProfileRead read = read_profile(
        "hold 400 ft 30 s\nramp to 1000 ft at 500 fpm\nhold 1000 ft 30 s\nramp to 2000 ft at 1000 fpm\n"
        "hold 2000 ft 30 s\nramp to 5000 ft at 2000 fpm\nhold 5000 ft 30 s\nramp to 10000 ft at 2000 fpm\n"
        "hold 10000 ft 30 s\nramp to 20000 ft at 3000 fpm\nhold 20000 ft 30 s\nramp to 30000 ft at 3000 fpm\n"
        "hold 30000 ft 30 s\nramp to 35000 ft at 3000 fpm\nhold 35000 ft 30 s\nramp to 400 ft at 4000 fpm\n"
        "hold 400 ft 30 s\n");
    ProfileSource source(read.profile, 400, 15);
    SensorCounts counts;
    for (auto _ : state) {
        source.next_counts(counts);
        benchmark::DoNotOptimize(counts);
        if (source.ended()) {
            state.PauseTiming();
            source = ProfileSource(read.profile, 400, 15);
            state.ResumeTiming();
        }
    }
}

void BM_ProfileStatusText(benchmark::State& state)
{
    // What a front end's strip asks for, a few times a second at most.
    const ProfileRead read = read_profile("hold 400 ft 30 s\nramp to 2000 ft at 500 fpm\n");
    ProfileSource source(read.profile, 400, 15);
    SensorCounts counts;
    source.next_counts(counts);
    for (auto _ : state) {
        std::string text = source.status_text();
        benchmark::DoNotOptimize(text);
    }
}

}  // namespace

BENCHMARK(BM_SetPointAltitude)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_SetPointVsiInMetresPerSecond)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_RampNextCounts)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ProfileNextCounts)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ProfileStatusText)->Unit(benchmark::kNanosecond);
