// The X-Plane client: reading one answer packet (target: under 1 us), building a request, and a
// poll with nothing waiting (what every event point pays while X-Plane is quiet).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstring>
#include <string>

#include "core/net/xplane_client.h"
#include "core/net/xplane_packets.h"

namespace {

// "RREF," and three pairs, little endian, as X-Plane sends them at 20 a second.
std::array<uint8_t, 29> three_pair_answer()
{
    std::array<uint8_t, 29> packet{'R', 'R', 'E', 'F', ','};
    const int32_t indices[] = {1, 2, 3};
    const float values[] = {5000.5f, -750.25f, 5.125f};
    for (int i = 0; i < 3; ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, &values[i], sizeof bits);
        for (int b = 0; b < 4; ++b) {
            packet[5 + 8 * i + b] = static_cast<uint8_t>(static_cast<uint32_t>(indices[i]) >> (8 * b));
            packet[9 + 8 * i + b] = static_cast<uint8_t>(bits >> (8 * b));
        }
    }
    return packet;
}

void BM_ReadXplaneAnswer(benchmark::State& state)
{
    const auto packet = three_pair_answer();
    XplaneAnswer answer;
    XplaneReject reject = XplaneReject::TooLong;
    for (auto _ : state) {
        benchmark::DoNotOptimize(read_xplane_answer(packet.data(), packet.size(), answer, reject));
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_ReadXplaneAnswer);

void BM_BuildXplaneRequest(benchmark::State& state)
{
    XplaneRequest request;
    for (auto _ : state) {
        benchmark::DoNotOptimize(build_xplane_request(20, 1, XPLANE_DATAREFS[0].path, request));
        benchmark::DoNotOptimize(request);
    }
}
BENCHMARK(BM_BuildXplaneRequest);

void BM_XplanePollNothingWaiting(benchmark::State& state)
{
    // Nobody listens at the port asked: the requests go nowhere and nothing comes back.
    XplaneClient client;
    std::string error;
    if (!client.open("127.0.0.1:9", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    XplaneSample sample;
    const auto now = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(client.poll(now, sample));
    }
}
BENCHMARK(BM_XplanePollNothingWaiting);

}  // namespace
