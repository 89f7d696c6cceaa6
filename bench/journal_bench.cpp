// What the session's journal costs an event point, against the firmware cycle it rides on.
// Goal: under 1% of a cycle. Three figures on the same running instrument (flight page 0, a
// sentence every cycle):
//   cycle_bare        instrument_advance with a panel that shows nothing
//   journal_point     the journal's own work for one point, as the session does it: the record
//                     and a snapshot of the whole state every SNAPSHOT_EVERY points
//   session_advance   the session's advance (cycle, recordings idle, report, journal, marks)
// journal_point / cycle_bare is the journal's share. view_at is what one step of a scrub costs.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/instrument/instrument_snapshot.h"
#include "core/session/journal.h"
#include "core/session/session.h"
#include "headless_panel.h"
#include "measure/measurements.h"
#include "ui/keys.h"

namespace {

HeadlessPanel panel;

void cycle_bare(benchmark::State& state)
{
    start_running(panel);
    for (auto _ : state) {
        benchmark::DoNotOptimize(instrument_advance());
    }
    state.SetItemsProcessed(state.iterations());
    instrument_attach_panel(nullptr);
}

void journal_point(benchmark::State& state)
{
    start_running(panel);
    instrument_advance();
    Journal journal(static_cast<std::size_t>(state.range(0)) << 20);
    JournalRecord record;
    uint64_t point = 0;
    for (auto _ : state) {
        ++point;
        record.pressure = measurements.adc_input_pressure;
        record.vsi = measurements.adc_input_vsi;
        record.oat = measurements.adc_input_oat;
        record.key = key_pending;
        record.sent = true;
        const Journal::Second second = journal.take(point, record, journal.snapshot_due(point));
        if (second.snapshot != nullptr) {
            instrument_snapshot_take_state_into(second.snapshot->instrument);
            second.snapshot->event_points = point;
        }
        benchmark::DoNotOptimize(journal.bytes());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes_per_point"] =
        static_cast<double>(journal.bytes()) / static_cast<double>(journal.last_point() - journal.first_point() + 1);
    instrument_attach_panel(nullptr);
}

void session_advance(benchmark::State& state)
{
    start_running(panel);
    Session session(&panel);
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.advance());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["journal_bytes"] = static_cast<double>(session.journal().bytes());
}

// Scrubbing: one point viewed, 1,000 sentences back, on a journal of ten minutes.
void view_at(benchmark::State& state)
{
    start_running(panel);
    Session session(&panel);
    session.power_on();
    for (int i = 0; i < 12'000; ++i) {
        session.advance();
    }
    JournalView view;
    uint64_t point = session.journal().first_point() + 2000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.view_at(point, view));
        point = point < session.journal().last_point() ? point + 37 : session.journal().first_point() + 2000;
    }
    state.counters["lines"] = static_cast<double>(view.lines.size());
}

}  // namespace

BENCHMARK(cycle_bare);
BENCHMARK(journal_point)->Arg(32);
BENCHMARK(session_advance);
BENCHMARK(view_at)->Unit(benchmark::kMicrosecond);
