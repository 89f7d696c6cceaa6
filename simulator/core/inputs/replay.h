// A flight log played back as the instrument's sensor inputs, on the instrument's own clock: every
// event point is one cycle, 50 ms of flight time, whatever the host's pace. Pausing, stepping and
// speeding up are the host's business (it advances the instrument fewer or more times).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/formats/flight_log.h"
#include "core/inputs/input_sources.h"
#include "core/sensors/sensor_model.h"

// What the reader noted of a log, one a line: its notes, then "N lines skipped:" and why each was.
// Empty when it noted nothing.
std::string flight_log_notes_text(const FlightLog& log);

class Replay final : public PlayedSource {
public:
    explicit Replay(FlightLog log, SensorModelSettings model = {});

    // One event point: the first answer is the first sample's inputs (t0), the k-th after it
    // those of t0 + k x 50 ms, interpolated between samples; after the last sample they hold.
    bool next_counts(SensorCounts& counts) override;

    // Its clock is flight time since t0; it ends at the last sample.
    SourceKind kind() const override { return SourceKind::Replay; }
    // "0:12:34 / 2:05:10", then ", replay ended" once it holds at the last sample.
    std::string strip_text(Clock::time_point now) const override;
    // "Replaying PATH", then the reader's notes and the lines it skipped, one a line.
    std::string tooltip_text() const override;
    // The window's menu entry.
    std::string stop_text() const override { return "Stop replay"; }

    const FlightLog& log() const { return log_; }

    // Back to t0: the next answer is the first sample's again.
    void rewind();

private:
    FlightLog log_;
    std::size_t segment_ = 0;  // samples[segment_] is at or before the present time
};
