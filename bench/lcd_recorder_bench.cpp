// What recording the LCD as a GIF adds to an event point. Targets: under 1 us when the frame is
// unchanged, under 20 us when it changed; a 10-minute recording of the altimeter page during a
// replay of docs/flights/climb-and-descent.csv under 2 MB (the `gif_bytes` counter).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/formats/flight_log.h"
#include "core/sensors/input_source.h"
#include "core/instrument/instrument.h"
#include "core/pictures/lcd_recorder.h"
#include "core/inputs/replay.h"
#include "display/lcd.h"
#include "headless_panel.h"

namespace {

constexpr int TEN_MINUTES = 10 * 60 * 1000 / LCD_RECORDING_EVENT_POINT_MS;

// The frame at each of ten minutes of event points: the altimeter page, from the first cycle on,
// while the example flight is replayed.
const std::vector<LcdFrame>& altimeter_page_during_replay()
{
    static const std::vector<LcdFrame> frames = [] {
        static HeadlessPanel panel;
        const FlightLogRead read = load_flight_log(ZR50_EXAMPLE_FLIGHTS_DIR "/climb-and-descent.csv");
        Replay replay(read.log);
        firmware_reset_all();
        instrument_attach_panel(&panel);
        instrument_on();
        for (int i = 0; i < SPLASH_FRAME_COUNT; ++i) {
            instrument_advance();
        }
        input_source_set(&replay);
        std::vector<LcdFrame> all{lcd_frame};
        while (static_cast<int>(all.size()) < TEN_MINUTES) {
            instrument_advance();
            all.push_back(lcd_frame);
        }
        firmware_reset_all();
        return all;
    }();
    return frames;
}

// Only the frames that differ from the one before: every one is a change.
std::vector<LcdFrame> changes_only(const std::vector<LcdFrame>& frames)
{
    std::vector<LcdFrame> changes{frames.front()};
    for (const LcdFrame& frame : frames) {
        if (std::memcmp(frame.bytes, changes.back().bytes, sizeof frame.bytes) != 0) {
            changes.push_back(frame);
        }
    }
    return changes;
}

// The whole ten minutes, event point by event point, into memory: the size of the file, and the
// mean time an event point costs.
void BM_RecordTenMinutesOfReplay(benchmark::State& state)
{
    const std::vector<LcdFrame>& frames = altimeter_page_during_replay();
    std::string gif;
    int64_t pictures = 0;
    for (auto _ : state) {
        gif.clear();
        std::string error;
        LcdRecorder recorder;
        recorder.start_in_memory(gif, frames.front(), error);
        for (std::size_t i = 1; i < frames.size(); ++i) {
            recorder.frame(frames[i]);
        }
        recorder.finish(error);
        pictures = recorder.pictures();
        benchmark::DoNotOptimize(gif.data());
    }
    state.counters["gif_bytes"] = static_cast<double>(gif.size());
    state.counters["pictures"] = static_cast<double>(pictures);
    state.counters["event_points"] = static_cast<double>(frames.size());
    // Seconds an event point, printed with its prefix ("2.5u").
    state.counters["per_event_point"] =
        benchmark::Counter(static_cast<double>(frames.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Event points whose frame changed, one an iteration: the changes of the replay in turn (the
// recording starts again after each pass, a cost shared by thousands of frames).
void BM_RecordChangedFrame(benchmark::State& state)
{
    const std::vector<LcdFrame> changes = changes_only(altimeter_page_during_replay());
    std::string gif;
    std::string error;
    LcdRecorder recorder;
    std::size_t next = 0;
    for (auto _ : state) {
        if (next == 0) {
            gif.clear();
            recorder.start_in_memory(gif, changes.back(), error);
        }
        recorder.frame(changes[next]);
        next = (next + 1) % changes.size();
    }
    recorder.finish(error);
    state.counters["changes"] = static_cast<double>(changes.size());
}

// The worst change there is: every pixel flips, so each picture is the whole 228 x 128.
void BM_RecordFullScreenChange(benchmark::State& state)
{
    LcdFrame frames[2] = {};
    std::memset(frames[1].bytes, 0xFF, sizeof frames[1].bytes);
    std::string gif;
    std::string error;
    LcdRecorder recorder;
    int64_t n = 0;
    for (auto _ : state) {
        if (n % 10000 == 0) {
            gif.clear();
            recorder.start_in_memory(gif, frames[1], error);
        }
        recorder.frame(frames[n % 2]);
        ++n;
    }
    recorder.finish(error);
}

void BM_RecordUnchangedFrame(benchmark::State& state)
{
    const LcdFrame& frame = altimeter_page_during_replay().back();
    std::string gif;
    std::string error;
    LcdRecorder recorder;
    recorder.start_in_memory(gif, frame, error);
    for (auto _ : state) {
        recorder.frame(frame);
    }
    recorder.finish(error);
    state.counters["pictures"] = static_cast<double>(recorder.pictures());
}

// The last-10-seconds ring of zr50-run's --artifacts, on the replay's event points.
void BM_TailRecorderEventPoint(benchmark::State& state)
{
    const std::vector<LcdFrame>& frames = altimeter_page_during_replay();
    LcdTailRecorder tail;
    std::size_t next = 0;
    for (auto _ : state) {
        tail.frame(frames[next]);
        next = (next + 1) % frames.size();
    }
    benchmark::DoNotOptimize(tail.frames());
}

}  // namespace

BENCHMARK(BM_RecordTenMinutesOfReplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordChangedFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordFullScreenChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordUnchangedFrame)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TailRecorderEventPoint)->Unit(benchmark::kNanosecond);
