#include "run/interpreter.h"

#include <time.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <system_error>
#include <utility>

#include "core/formats/flight_log.h"
#include "core/inputs/replay.h"
#include "core/inputs/source_opening.h"
#include "core/instrument/instrument.h"
#include "core/instrument/panel_input.h"
#include "core/pictures/frame_image.h"
#include "core/report/run_report.h"
#include "core/script/script_verdicts.h"
#include "core/script/state_fields.h"
#include "core/session/journal_script.h"
#include "run/runner_panel.h"
#include "ui/panel_state.h"

namespace zr50run {

namespace {

std::chrono::nanoseconds monotonic_now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

Interpreter::Interpreter(RunnerPanel& panel, std::ostream& out, std::ostream& err, const RunOptions& options)
    : panel_(panel), out_(out), err_(err), options_(options), session_(&panel)
{
    // Paced, a sentence is news when it comes: out at once. Unpaced, the output is flushed after
    // each command only, or a million cycles would be a million writes.
    panel_.flush_each_sentence = options_.paced;
    start_source();
    session_.keep_tail(options_.keep_failure_recording && options_.write_frame_files);
    session_.set_listener([this](const SessionEvent& event) {
        if (event.kind == SessionEvent::Kind::ProfileStep) {
            out_ << event.text << '\n';
        }
    });
    if (options_.paced) {
        // Paced, the blink timer runs from the script's start, as the window's from its opening.
        session_.restart_blink(monotonic_now());
    }
}

Interpreter::~Interpreter()
{
    // The script's report outlives its session: the program writes it once the script has ended.
    if (options_.report != nullptr) {
        *options_.report = session_.report();
    }
    if (options_.at_end) {
        options_.at_end(session_);
    }
    // The feed belongs to the program and serves its next script: let go of it, and of the
    // replay, before the owner goes.
    session_.sources().clear();
}

ScriptDialect Interpreter::dialect()
{
    return {ScriptProgram::Runner, find_script_field};
}

bool Interpreter::execute(const ScriptCommand& command)
{
    executor_.set_line(line_number_);
    ScriptOutcome outcome = executor_.execute(command);
    while (outcome == ScriptOutcome::Running) {
        outcome = take_event_points(executor_.wanted());
    }
    switch (outcome) {
    case ScriptOutcome::Done:
    case ScriptOutcome::Pending:
    case ScriptOutcome::Ended:
        return true;
    case ScriptOutcome::Failed:
        return check_failed(executor_.failure());
    case ScriptOutcome::Running:
    case ScriptOutcome::Error:
        break;
    }
    return fail(executor_.error());
}

// ---- what zr50-run does for a script ----------------------------------------------------------

StateView Interpreter::view() const
{
    return panel_.view();
}

SentenceWatch& Interpreter::sentences()
{
    return panel_.sentences;
}

void Interpreter::power(bool on)
{
    if (!on) {
        session_.power_off();
        return;
    }
    // The pace starts over with the power-on sequence, as the window's timer does.
    paced_anchor_set_ = false;
    session_.power_on();
}

void Interpreter::press(KeyCode key)
{
    panel_key(key);
}

void Interpreter::move_slider(Slider slider, int32_t count)
{
    panel_slider(slider, count);
}

void Interpreter::check_box(ScriptVerb box, bool on)
{
    (box == ScriptVerb::Calibrate ? panel_.calibrate : panel_.keyfast) = on;
}

void Interpreter::show_serial(bool on)
{
    panel_.serial_on = on;
}

void Interpreter::set_input(double, SensorUnit, const SetPoint& point)
{
    panel_slider(script_set_point_slider(point), point.count.count);
}

bool Interpreter::shown_frame(LcdFrame& frame, std::string&)
{
    // Commands run only at event points or while the instrument is off, and there lcd_frame is
    // exactly what was presented last.
    frame = lcd_frame;
    return true;
}

FrameArtifacts Interpreter::artifacts(uint64_t line) const
{
    return {options_.write_frame_files, options_.artifacts_dir, options_.artifact_prefix, line};
}

void Interpreter::print(std::string_view text)
{
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
}

bool Interpreter::start_source(SourceKind kind, std::string_view text, std::string& error)
{
    return kind == SourceKind::Profile ? profile(text, error) : replay(text, error);
}

void Interpreter::stop_source(SourceKind kind)
{
    // The inputs keep the source's last values until the feed or a slider sets them. Each played
    // kind has its own `off`.
    InputSources& sources = session_.sources();
    if (sources.played() != nullptr && sources.played()->kind() == kind) {
        sources.stop_played();
    }
}

bool Interpreter::start_zeroing(std::string& error)
{
    return session_.start_zeroing(error);
}

ScriptOutcome Interpreter::take_event_points(uint32_t count)
{
    uint32_t taken = 0;
    ScriptStop stop = ScriptStop::None;
    for (; taken < count; ++taken) {
        const Step step_taken = step();
        if (step_taken == Step::Off) {
            break;
        }
        if (step_taken == Step::NotTaken) {
            stop = stop_received() ? ScriptStop::Signal : ScriptStop::Spent;
            break;
        }
    }
    return executor_.advanced(taken, stop);
}

// ---- time ---------------------------------------------------------------------------------

bool Interpreter::take_step()
{
    if (stop_received()) {
        return false;
    }
    if (options_.step_budget == 0) {
        return true;
    }
    if (steps_taken_ >= options_.step_budget) {
        return false;
    }
    ++steps_taken_;
    return true;
}

Interpreter::Step Interpreter::step()
{
    if (!take_step()) {
        return Step::NotTaken;
    }
    if (options_.paced && power_state != PowerState::Off && !wait_for_deadline()) {
        return Step::NotTaken;
    }
    return session_.advance() ? Step::Taken : Step::Off;
}

bool Interpreter::tick(uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (!take_step()) {
            return false;
        }
        session_.blink_tick();
    }
    return true;
}

ScriptOutcome Interpreter::run_forever()
{
    // Only here does a signal end the script cleanly; see StopSignal.
    if (options_.stop != nullptr) {
        options_.stop->armed = 1;
    }
    // Nothing ends the command while a reader waits for its lines: each goes out as it comes.
    panel_.flush_each_sentence = true;
    while (step() == Step::Taken) {
    }
    panel_.flush_each_sentence = options_.paced;
    if (options_.stop != nullptr) {
        options_.stop->armed = 0;
    }
    return ScriptOutcome::Done;
}

bool Interpreter::wait_for_deadline()
{
    EventPacer& pacer = session_.pacer();
    if (!paced_anchor_set_) {
        session_.restart_pace(monotonic_now());
        paced_anchor_set_ = true;
    }
    // One event point a call: a backlog the pacer keeps runs back to back, one it drops does not.
    while (pacer.due(monotonic_now()) == 0) {
        const auto due = pacer.next_due();
        const timespec deadline{static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(due).count()),
                                static_cast<long>((due % std::chrono::seconds(1)).count())};
        // A signal cuts the sleep short (EINTR): see whether it asks to stop, else sleep on.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
            if (stop_received()) {
                return false;
            }
        }
    }
    pacer.ran();
    session_.blink_due(monotonic_now());
    return !stop_received();
}

// ---- recordings ---------------------------------------------------------------------------

bool Interpreter::record(std::string_view path, std::string& error)
{
    if (!record_off(error)) {
        return false;
    }
    if (!options_.write_frame_files) {
        return true;
    }
    std::string reason;
    // The event point the instrument stands at is the recording's first.
    if (!session_.recorder().start(std::string(path), lcd_frame, reason)) {
        error = script_record_write_error(path, reason);
        return false;
    }
    recording_path_ = path;
    recording_line_ = line_number_;
    return true;
}

bool Interpreter::record_off(std::string& error)
{
    std::string reason;
    if (!session_.recorder().finish(reason)) {
        error = script_record_write_error(recording_path_, reason);
        return false;
    }
    return true;
}

bool Interpreter::finish_recording()
{
    if (!session_.recorder().recording()) {
        return true;
    }
    line_number_ = recording_line_;
    std::string error;
    return record_off(error) || fail(std::move(error));
}

void Interpreter::write_failure_recording(std::string& note) const
{
    const LcdTailRecorder* tail = session_.tail();
    if (tail == nullptr || tail->frames() == 0) {
        note.clear();
        return;
    }
    namespace fs = std::filesystem;
    const fs::path dir(options_.artifacts_dir.empty() ? "." : options_.artifacts_dir);
    const std::string path = (dir / (options_.artifact_prefix + "last_10s.gif")).string();
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::string reason;
    if (!tail->write(path, reason)) {
        note = "could not write the LCD's last 10 s to " + quote_path(path) + ": " + reason;
        return;
    }
    note = "the LCD's last 10 s are in " + path;
}

bool Interpreter::write_session(const std::string& path)
{
    std::string error;
    if (!write_session_script(session_, path, error, "zr50-run --journal")) {
        return fail("--journal: " + error);
    }
    return true;
}

// ---- the input source ---------------------------------------------------------------------
// The feed of the program from the start, a replay while one runs, the feed again after
// `replay off`: the owner of the sources applies that rule, as in the window.

void Interpreter::start_source()
{
    panel_.sources = &session_.sources();
    if (options_.feed != nullptr) {
        session_.sources().choose_feed(*options_.feed);
    }
}

namespace {

// A minute of level flight at sea level, the fuzzer's stand-in for any flight log.
FlightLog still_flight()
{
    FlightLog log;
    log.samples.resize(2);
    log.samples[1].time_s = 60.0;
    return log;
}

}  // namespace

bool Interpreter::replay(std::string_view file, std::string& error)
{
    const std::string path(file);
    Opening<Replay> opening = options_.read_flight_logs ? open_replay_file(path)
                                                        : Opening<Replay>{std::make_unique<Replay>(still_flight()), {}};
    if (!opening.ok()) {
        error = std::move(opening.error);
        return false;
    }
    const FlightLog& log = opening.source->log();
    for (const std::string& text : log.notes) {
        note(quote_path(path) + ": " + text);
    }
    if (log.skipped > 0) {
        note(quote_path(path) + ": " + std::to_string(log.skipped) + (log.skipped == 1 ? " line" : " lines") +
             " skipped, first " + log.skip_messages.front());
    }
    // Chosen now, so its first answer already sets the inputs of the next measurement pass.
    session_.sources().choose_played(std::move(opening.source));
    return true;
}

void Interpreter::note(const std::string& text)
{
    // After what the script printed before, so the two streams read in order on one terminal.
    out_.flush();
    err_ << "zr50-run: line " << line_number_ << ": note: " << text << '\n';
    err_.flush();
}

}  // namespace zr50run
