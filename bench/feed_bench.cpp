// The live feed: parsing one datagram (target: under 1 us), a poll with nothing waiting (what
// every event point pays while a simulator is quiet), and draining a burst of datagrams.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "core/net/feed.h"

namespace {

void BM_ParseFeedDatagram(benchmark::State& state)
{
    const char* const lines[] = {"1013.25,0,15.0\n", "842.87,-750,-3.4\r\n", " 601.12 , 1250 , -24.5 \n"};
    FeedSample sample;
    FeedReject reject = FeedReject::TooLong;
    std::size_t i = 0;
    for (auto _ : state) {
        const char* line = lines[i++ % 3];
        benchmark::DoNotOptimize(parse_feed_datagram(line, std::strlen(line), sample, reject));
        benchmark::DoNotOptimize(sample);
    }
}
BENCHMARK(BM_ParseFeedDatagram);

void BM_PollNothingWaiting(benchmark::State& state)
{
    FeedReceiver receiver;
    std::string error;
    if (!receiver.open(FeedAddress{}, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    FeedSample sample;
    const auto now = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(receiver.poll(now, sample));
    }
}
BENCHMARK(BM_PollNothingWaiting);

// One poll draining `range(0)` waiting datagrams (sent untimed just before it).
void BM_PollDrainingABurst(benchmark::State& state)
{
    FeedReceiver receiver;
    std::string error;
    if (!receiver.open(FeedAddress{}, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(receiver.bound_port());
    const char line[] = "842.87,-750,-3.4\n";

    FeedSample sample;
    const auto now = std::chrono::steady_clock::now();
    const auto burst = state.range(0);
    std::size_t drained = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int64_t i = 0; i < burst; ++i) {
            ::sendto(sender, line, sizeof line - 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        }
        state.ResumeTiming();
        receiver.poll(now, sample);
        drained += receiver.last_poll_datagrams();
    }
    ::close(sender);
    state.counters["datagrams_per_poll"] = benchmark::Counter(static_cast<double>(drained) / state.iterations());
    state.counters["per_datagram"] = benchmark::Counter(static_cast<double>(drained), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PollDrainingABurst)->Arg(20)->Arg(200);

}  // namespace
