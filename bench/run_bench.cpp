// What zr50-run's checks add to a scenario: N event points run plainly, with an `expect` after
// each, and as one `wait` that checks its condition before each of them. The difference of the
// per-event-point figures is the cost of a check (goal: under 1 us an event point).
#include <benchmark/benchmark.h>

#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "run/script.h"

namespace {

constexpr int EVENT_POINTS = 10000;

// Swallows the serial lines, as a run into /dev/null would.
class NullBuffer final : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void run_script_bench(benchmark::State& state, const std::string& script, int expected_status)
{
    NullBuffer null;
    std::ostream out(&null);
    std::ostringstream err;
    for (auto _ : state) {
        std::istringstream in(script);
        err.str({});
        const int status = zr50run::run_script(in, out, err);
        if (status != expected_status) {
            state.SkipWithError("the script did not end as planned");
            break;
        }
    }
    // Seconds per event point (the splash's 80 are the same in all three and left out).
    state.counters["per_event_point"] =
        benchmark::Counter(EVENT_POINTS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const std::string splash = "on\nwait power == running within 80\n";

void BM_RunEventPointByEventPoint(benchmark::State& state)
{
    std::string script = splash;
    for (int i = 0; i < EVENT_POINTS; ++i) {
        script += "run 1\n";
    }
    run_script_bench(state, script, zr50run::EXIT_OK);
}
BENCHMARK(BM_RunEventPointByEventPoint)->Unit(benchmark::kMillisecond);

void BM_RunWithAnExpectAtEachEventPoint(benchmark::State& state)
{
    std::string script = splash;
    for (int i = 0; i < EVENT_POINTS; ++i) {
        script += "run 1\nexpect altitude_shown > -100000\n";
    }
    run_script_bench(state, script, zr50run::EXIT_OK);
}
BENCHMARK(BM_RunWithAnExpectAtEachEventPoint)->Unit(benchmark::kMillisecond);

void BM_RunInOneLine(benchmark::State& state)
{
    run_script_bench(state, splash + "run " + std::to_string(EVENT_POINTS) + "\n", zr50run::EXIT_OK);
}
BENCHMARK(BM_RunInOneLine)->Unit(benchmark::kMillisecond);

// Never met, so it checks before each of its event points and fails at the end.
void BM_WaitCheckingEachEventPoint(benchmark::State& state)
{
    run_script_bench(state, splash + "wait altitude_shown < -99999 within " + std::to_string(EVENT_POINTS) + "\n",
                     zr50run::EXIT_FAILED);
}
BENCHMARK(BM_WaitCheckingEachEventPoint)->Unit(benchmark::kMillisecond);

void BM_WaitSerialRegexEachEventPoint(benchmark::State& state)
{
    run_script_bench(state, splash + "wait serial ^#AL -9 within " + std::to_string(EVENT_POINTS) + "\n",
                     zr50run::EXIT_FAILED);
}
BENCHMARK(BM_WaitSerialRegexEachEventPoint)->Unit(benchmark::kMillisecond);

}  // namespace
