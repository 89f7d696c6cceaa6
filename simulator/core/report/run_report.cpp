/*
 * Builds a run's record from the firmware's globals and the input source, one event point at a
 * time, and judges the holds of a profile. Each event point decodes the serial line at most once
 * and hands the result to the profile follower and the plot sampler; the event-point count goes up
 * last, so the first call stands at time 0. The follower overwrites one pending row while a hold
 * stands and moves it to the finished rows when the step or profile changes or the last step ends.
 * Verdicts are not stored but worked out from a row on request.
 */
#include "core/report/run_report.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/inputs/input_sources.h"
#include "core/inputs/profile_source.h"
#include "core/inputs/replay.h"
#include "core/instrument/event_pacer.h"
#include "core/instrument/instrument.h"
#include "core/report/report_text.h"
#include "device/settings.h"
#include "measure/measurements.h"
#include "serial/sentences.h"
#include "ui/screens.h"

namespace {

constexpr std::size_t MAX_SOURCE_NAMES = 20;

// Indexed by the resolution setting; the assertion below stops the build if the table and the
// number of settings part ways.
constexpr int32_t RESOLUTION_STEPS_FT[] = {1, 10, 25, 100};
static_assert(sizeof(RESOLUTION_STEPS_FT) / sizeof(RESOLUTION_STEPS_FT[0]) == SERIAL_RESOLUTION_COUNT);

std::string source_name(const InputSources* sources)
{
    if (sources == nullptr) {
        return "";
    }
    // A played source is named ahead of a feed. An empty result means there is no name to note,
    // and note_source skips it.
    if (const PlayedSource* played = sources->played()) {
        const std::string file = std::filesystem::path(played->origin()).filename().string();
        return file.empty() ? played->kind_name() : std::string(played->kind_name()) + " " + file;
    }
    if (sources->driver() == InputSources::Driver::Feed && sources->feed() != nullptr) {
        return sources->feed()->kind_name();
    }
    return "";
}

}  // namespace

const char* report_format_name(uint8_t protocol)
{
    const SentenceFormat* format = serial_format(protocol);
    return format != nullptr ? format->name : "unknown";
}

int32_t report_resolution_ft(uint8_t resolution)
{
    // A setting outside the table reads as 1 ft instead of indexing past its end.
    return resolution < SERIAL_RESOLUTION_COUNT ? RESOLUTION_STEPS_FT[resolution] : 1;
}

// The first check that fails gives the reason, so the order matters: a held input or a hold cut
// short is reported before the altitudes are compared, and a refused sentence before its decoded
// altitude is used.
HoldVerdict judge_hold(const HoldRow& row, double tolerance_ft)
{
    char text[160];
    if (row.pressure_held) {
        std::snprintf(text,
                      sizeof text,
                      "beyond the converter's range: the input held at %ld ft",
                      static_cast<long>(row.shown_ft));
        return {false, text};
    }
    if (row.cut_short) {
        std::snprintf(text,
                      sizeof text,
                      "cut short: stood %ld of %ld s",
                      std::lround(row.held_ms / 1000.0),
                      std::lround(row.hold_ms / 1000.0));
        return {false, text};
    }
    if (!row.decoded.ok) {
        return {false, "sentence refused: " + row.decoded.error};
    }
    const double sent_off = std::fabs(static_cast<double>(row.decoded.altitude_ft) - row.shown_ft);
    // The limit itself passes: at a tolerance of 125 ft, 125 ft off is accepted and 126 ft fails.
    if (sent_off > tolerance_ft) {
        std::snprintf(text, sizeof text, "sent %.0f ft from the altimeter, over %.0f ft", sent_off, tolerance_ft);
        return {false, text};
    }
    const double shown_off = std::fabs(row.shown_ft - row.set_ft);
    if (shown_off > tolerance_ft) {
        std::snprintf(text,
                      sizeof text,
                      "the altimeter shows %.0f ft from the set altitude, over %.0f ft",
                      shown_off,
                      tolerance_ft);
        return {false, text};
    }
    return {true, ""};
}

double RunReport::tolerance_ft(double given) const
{
    // Zero or a negative value counts as not given.
    if (given > 0) {
        return given;
    }
    return profile_tolerance_ft_ > 0 ? profile_tolerance_ft_ : DEFAULT_TOLERANCE_FT;
}

void RunReport::at_event_point(const InputSources* sources)
{
    protocol_ = settings.serial_protocol;
    resolution_ = settings.serial_resolution;
    qnh_ = settings.qnh;
    // Only a cycle sends a sentence: during the splash the line still holds an old one.
    const bool running = power_state == PowerState::Running;
    const DecodedSentence sent = running ? decode_sentence(serial_line) : DecodedSentence{};
    note_source(source_name(sources));
    // Called even when the instrument isn't running, so the remembered step keeps up with the
    // profile; rows are filled only while it runs.
    follow_profile(sources != nullptr ? sources->played_as<ProfileSource>() : nullptr, sent);
    if (running) {
        take_sample(sources, sent);
        take_marks();
    }
    ++event_points_;
}

void RunReport::note_source(const std::string& name)
{
    // Only a repeat of the last name is dropped: A, B, A gives three entries, while A, a spell
    // without a name, then A gives one.
    if (name.empty() || name == last_source_) {
        return;
    }
    last_source_ = name;
    if (source_names_.size() < MAX_SOURCE_NAMES) {
        source_names_.push_back(name);
    }
}

void RunReport::take_sample(const InputSources* sources, const DecodedSentence& sent)
{
    if (event_points_ % stride_ != 0) {
        return;
    }
    if (samples_.size() >= MAX_SAMPLES) {
        // Thin to every other sample, so a run of any length keeps its whole time line.
        std::size_t kept = 0;
        // Compacts in place: the write index never passes the read index, and the first sample
        // stays.
        for (std::size_t i = 0; i < samples_.size(); i += 2) {
            samples_[kept++] = samples_[i];
        }
        samples_.resize(kept);
        stride_ *= 2;
        // This point fitted the old stride but may miss the doubled one. In an unbroken run, point
        // 2048 finds the samples full, the stride becomes 2 and the point is still taken; points
        // passed over while not running can shift that.
        if (event_points_ % stride_ != 0) {
            return;
        }
    }
    ReportSample s;
    s.t_ms = event_points_ * EVENT_POINT_MS;
    if (sources != nullptr) {
        // A profile gives its altitude directly, while a replay's is worked out from its recorded
        // pressure. With other sources has_source stays false.
        if (const ProfileSource* profile = sources->played_as<ProfileSource>()) {
            s.has_source = true;
            s.source_ft = profile->altitude_ft();
        } else if (const Replay* replay = sources->played_as<Replay>()) {
            s.has_source = true;
            s.source_ft = pressure_altitude_ft(replay->last_inputs().pressure_hpa);
        }
    }
    s.shown_ft = measurements.altitude_ft;
    s.has_sent = sent.ok;
    s.sent_ft = sent.altitude_ft;
    s.vsi_fpm = measurements.vsi_fpm;
    samples_.push_back(s);
}

void RunReport::take_marks()
{
    const int64_t t_ms = event_points_ * EVENT_POINT_MS;
    const auto mark = [this, t_ms](bool alarm, std::string text) {
        if (marks_.size() >= MAX_MARKS) {
            ++marks_dropped_;
            return;
        }
        marks_.push_back({t_ms, alarm, std::move(text)});
    };
    const bool alarm = measurements.dev_alarm_active != 0;
    // Marks only the change from off to on, so an alarm that stands for many event points leaves
    // one mark.
    if (alarm && !last_alarm_) {
        mark(true, "alarm");
    }
    last_alarm_ = alarm;
    if (current_screen != last_screen_) {
        // The first screen after ON is where the run starts, not a change.
        if (last_screen_ != nullptr && current_screen != nullptr) {
            std::string name = screen_name(current_screen);
            // Turns a name such as "screen_main_menu" into "main menu"; 7 is the length of the
            // prefix.
            if (name.rfind("screen_", 0) == 0) {
                name.erase(0, 7);
            }
            for (char& c : name) {
                c = c == '_' ? ' ' : c;
            }
            mark(false, std::move(name));
        }
        // Kept even when the mark was dropped or the screen is null, so a change is handled once
        // and the screen after a null one counts as a start.
        last_screen_ = current_screen;
    }
}

void RunReport::follow_profile(const ProfileSource* profile, const DecodedSentence& sent)
{
    if (profile != profile_) {
        // Has to come before profile_ is replaced and the rows are cleared: when the profile goes
        // away, its unfinished hold still reaches the sheet, and the rows stay readable
        // afterwards.
        commit_pending();
        profile_ = profile;
        if (profile != nullptr) {
            // The sheet is the last profile's: a profile run again starts it over, so a window
            // left running for days keeps one sheet, not every run of it.
            rows_.clear();
            had_profile_ = true;
            profile_tolerance_ft_ = profile->profile().tolerance_ft;
            profile_step_ = profile->current_step();
            profile_ended_ = profile->ended();
            profile_left_ms_ = profile->step_left_ms();
            profile_held_ = profile->last_reading().pressure_held;
            // No step has this index, so the new profile's steps are all open to recording.
            done_step_ = SIZE_MAX;
        }
        return;
    }
    if (profile == nullptr || profile->step_count() == 0) {
        return;
    }
    // What the instrument shows now was measured from the answer of the last event point.
    const std::size_t measured = profile_step_;
    // Rows count steps from 1 and the profile from 0, hence the + 1. A pending row of another step
    // will get no more readings, so it is closed here.
    if (pending_ && pending_row_.step != measured + 1) {
        commit_pending();
    }
    const ProfileStep& step = profile->step(measured);
    // The done_step_ test keeps the last hold from being opened again, and added again, at each
    // event point after the profile has ended.
    if (step.kind == ProfileStepKind::Hold && done_step_ != measured && power_state == PowerState::Running) {
        HoldRow& row = pending_row_;
        row.step = measured + 1;
        // Whole feet are grouped, as in "1,500 ft"; fractions and other units are written in the
        // profile's own unit.
        row.set_text = step.altitude_unit == SensorUnit::Feet && step.altitude == std::floor(step.altitude)
                           ? grouped(static_cast<long>(step.altitude)) + " ft"
                           : format_quantity(step.altitude, step.altitude_unit);
        row.set_ft = step.altitude_ft;
        row.shown_ft = measurements.pressure_altitude;
        row.sentence = serial_line;
        row.decoded = sent;
        row.pressure_held = profile_held_;
        row.hold_ms = static_cast<int64_t>(std::llround(step.duration_s * 1000.0));
        // Time left comes from the previous event point, like the reading: a 60 s hold with 15000
        // ms left has stood 45000 ms.
        row.held_ms = row.hold_ms - profile_left_ms_;
        pending_ = true;
        if (profile_ended_) {
            // The last step stood its whole time: its row is final.
            commit_pending();
            done_step_ = measured;
        }
    }
    // These must be stored after the row is filled. When the profile moves from one step to the
    // next, the current reading still belongs to the old step; storing first would put it under
    // the new one.
    profile_step_ = profile->current_step();
    profile_ended_ = profile->ended();
    profile_left_ms_ = profile->step_left_ms();
    profile_held_ = profile->last_reading().pressure_held;
}

void RunReport::commit_pending()
{
    if (!pending_) {
        return;
    }
    pending_ = false;
    // One that stood less than its time (less an event point) was stopped before it ended.
    HoldRow row = pending_row_;
    // With 50 ms event points, a 60000 ms hold last seen at 59950 ms counts as complete, and one
    // at 59900 ms as cut short.
    row.cut_short = row.held_ms + EVENT_POINT_MS < row.hold_ms;
    rows_.push_back(std::move(row));
}

std::vector<HoldRow> RunReport::rows() const
{
    std::vector<HoldRow> rows = rows_;
    if (pending_) {
        // Works on a copy with the same test as commit_pending, so asking for the rows in mid-run
        // doesn't close the hold still standing.
        HoldRow row = pending_row_;
        row.cut_short = row.held_ms + EVENT_POINT_MS < row.hold_ms;
        rows.push_back(std::move(row));
    }
    return rows;
}
