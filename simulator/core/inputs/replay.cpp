#include "core/inputs/replay.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/text/outside_text.h"

namespace {

constexpr double MS_PER_S = 1000.0;

double between(double a, double b, double fraction)
{
    return a + (b - a) * fraction;
}

}  // namespace

Replay::Replay(FlightLog log, SensorModelSettings model) : PlayedSource(model), log_(std::move(log))
{
    PhysicalInputs first;
    if (!log_.samples.empty()) {
        set_duration_ms(std::llround(log_.samples.back().time_s * MS_PER_S));
        first = log_.samples.front().inputs;
    }
    measure(first);
}

void Replay::rewind()
{
    rewind_clock();
    segment_ = 0;
}

bool Replay::next_counts(SensorCounts& counts)
{
    // Past the end the clock stops; the inputs of the last sample hold.
    const int64_t answer_ms = advance_clock();

    const auto& samples = log_.samples;
    PhysicalInputs inputs = last_inputs();
    if (samples.size() >= 2) {
        const double now_s = static_cast<double>(answer_ms) / MS_PER_S;
        // The clock only moves forward: walk on from the present segment, never search.
        while (segment_ + 2 < samples.size() && samples[segment_ + 1].time_s <= now_s) {
            ++segment_;
        }
        const FlightSample& a = samples[segment_];
        const FlightSample& b = samples[segment_ + 1];
        const double span = b.time_s - a.time_s;
        const double fraction = span > 0.0 ? std::clamp((now_s - a.time_s) / span, 0.0, 1.0) : 1.0;
        inputs.pressure_hpa = between(a.inputs.pressure_hpa, b.inputs.pressure_hpa, fraction);
        inputs.vsi_fpm = between(a.inputs.vsi_fpm, b.inputs.vsi_fpm, fraction);
        inputs.oat_c = between(a.inputs.oat_c, b.inputs.oat_c, fraction);
    }
    counts = measure(inputs);
    return true;
}

std::string Replay::strip_text(Clock::time_point) const
{
    return clock_text(next_ms(), ClockForm::Elapsed) + " / " + clock_text(duration_ms(), ClockForm::Elapsed) +
           (ended() ? ", replay ended" : "");
}

std::string flight_log_notes_text(const FlightLog& log)
{
    std::string text;
    const auto add_line = [&text](const std::string& line) {
        if (!text.empty()) {
            text += '\n';
        }
        text += line;
    };
    for (const std::string& note : log.notes) {
        add_line(note);
    }
    if (log.skipped > 0) {
        add_line(std::to_string(log.skipped) + (log.skipped == 1 ? " line skipped:" : " lines skipped:"));
        for (const std::string& message : log.skip_messages) {
            add_line(message);
        }
    }
    return text;
}

std::string Replay::tooltip_text() const
{
    const std::string notes = flight_log_notes_text(log_);
    return "Replaying " + origin() + (notes.empty() ? "" : "\n" + notes);
}
