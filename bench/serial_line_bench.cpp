// Handing one 17-byte sentence to a pseudo-terminal: with a reader draining it, and with a reader
// that never reads (every sentence dropped). Target: under 2 microseconds a sentence either way.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "core/instrument/serial_line.h"

namespace {

constexpr char SENTENCE[] = "#AL +01234T+25DB\r";
constexpr std::size_t SENTENCE_LENGTH = sizeof SENTENCE - 1;

void report(benchmark::State& state, const SerialLine& line)
{
    state.SetItemsProcessed(state.iterations());
    state.counters["sent"] = static_cast<double>(line.sent());
    state.counters["dropped"] = static_cast<double>(line.dropped());
}

void send_to_drained_pty(benchmark::State& state)
{
    SerialLine line;
    std::string error;
    if (!line.open_pty(LineSettings{}, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int reader = ::open(line.device_path().c_str(), O_RDONLY | O_NOCTTY);
    std::atomic<bool> stop{false};
    // Blocking reads; closing the line hangs the slave up, which ends the last read.
    std::thread drain([&] {
        char buffer[4096];
        while (!stop.load(std::memory_order_relaxed) && ::read(reader, buffer, sizeof buffer) > 0) {
        }
    });
    for (auto _ : state) {
        line.send(SENTENCE, SENTENCE_LENGTH);
    }
    report(state, line);
    stop = true;
    line.close();
    drain.join();
    ::close(reader);
}

void send_to_stalled_pty(benchmark::State& state)
{
    SerialLine line;
    std::string error;
    if (!line.open_pty(LineSettings{}, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int reader = ::open(line.device_path().c_str(), O_RDONLY | O_NOCTTY);
    // Fill the slave's input queue until the line starts dropping.
    while (line.dropped() < 100) {
        line.send(SENTENCE, SENTENCE_LENGTH);
    }
    for (auto _ : state) {
        line.send(SENTENCE, SENTENCE_LENGTH);
    }
    report(state, line);
    line.close();
    ::close(reader);
}

}  // namespace

BENCHMARK(send_to_drained_pty);
BENCHMARK(send_to_stalled_pty);
