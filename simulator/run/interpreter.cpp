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
    switch (command.verb) {
    case ScriptVerb::On:
        // The pace starts over with the power-on sequence, as the window's timer does.
        paced_anchor_set_ = false;
        session_.power_on();
        return true;
    case ScriptVerb::Off:
        session_.power_off();
        return true;
    case ScriptVerb::Key:
        panel_key(command.key);
        return true;
    case ScriptVerb::Slider:
        panel_slider(command.slider, static_cast<int32_t>(command.count));
        return true;
    case ScriptVerb::Calibrate:
        panel_.calibrate = command.on;
        return true;
    case ScriptVerb::Keyfast:
        panel_.keyfast = command.on;
        return true;
    case ScriptVerb::Serial:
        panel_.serial_on = command.on;
        return true;
    case ScriptVerb::Tick:
        tick(command.count);
        return true;
    case ScriptVerb::Run:
        run(command.count);
        return true;
    case ScriptVerb::RunForever:
        run_forever();
        return true;
    case ScriptVerb::Frame:
        return frame(command.text);
    case ScriptVerb::Record:
        return record(command.text);
    case ScriptVerb::RecordOff:
        return record_off();
    case ScriptVerb::Dump:
        dump();
        return true;
    case ScriptVerb::Replay:
        return replay(command.text);
    case ScriptVerb::ReplayOff:
        replay_off();
        return true;
    case ScriptVerb::Set:
        set(command);
        return true;
    case ScriptVerb::Ramp:
        ramp(command);
        return true;
    case ScriptVerb::RampOff:
        ramp_off();
        return true;
    case ScriptVerb::Profile:
        return profile(command.text);
    case ScriptVerb::ProfileOff:
        profile_off();
        return true;
    case ScriptVerb::Expect:
        return expect(command.condition);
    case ScriptVerb::ExpectSerial:
        return expect_serial(command.text);
    case ScriptVerb::ExpectFrame:
        return expect_frame(command.text);
    case ScriptVerb::Wait:
        return wait(command.condition, command.count);
    case ScriptVerb::WaitSerial:
        return wait_serial(command);
    case ScriptVerb::ExpectText:
        return expect_text(command);
    case ScriptVerb::ExpectSelected:
        return expect_selected(command);
    case ScriptVerb::WaitText:
        return wait_text(command);
    case ScriptVerb::ZeroVsi:
        return zero_vsi();
    case ScriptVerb::Free:
    case ScriptVerb::Screenshot:
    case ScriptVerb::Rss:
    case ScriptVerb::Cpu:
    case ScriptVerb::Startup:
    case ScriptVerb::Close:
        break;  // the window's; the reader does not make them for zr50-run
    }
    return fail("not a command of zr50-run");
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

void Interpreter::tick(uint32_t count)
{
    for (uint32_t i = 0; i < count && take_step(); ++i) {
        session_.blink_tick();
    }
}

void Interpreter::run(uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (step() != Step::Taken) {
            break;
        }
    }
}

void Interpreter::run_forever()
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

// ---- output ---------------------------------------------------------------------------------

bool Interpreter::frame(std::string_view path)
{
    if (path.empty()) {
        const std::string text = frame_to_text(lcd_frame) + "\n";
        out_.write(text.data(), static_cast<std::streamsize>(text.size()));
        return true;
    }
    if (!options_.write_frame_files) {
        return true;
    }
    std::string reason;
    if (!write_frame_file(lcd_frame, std::string(path), reason)) {
        return fail(script_frame_write_error(path, reason));
    }
    return true;
}

// ---- recordings ---------------------------------------------------------------------------

bool Interpreter::record(std::string_view path)
{
    if (!record_off()) {
        return false;
    }
    if (!options_.write_frame_files) {
        return true;
    }
    std::string reason;
    // The event point the instrument stands at is the recording's first.
    if (!session_.recorder().start(std::string(path), lcd_frame, reason)) {
        return fail(script_record_write_error(path, reason));
    }
    recording_path_ = path;
    recording_line_ = line_number_;
    return true;
}

bool Interpreter::record_off()
{
    std::string reason;
    if (!session_.recorder().finish(reason)) {
        return fail(script_record_write_error(recording_path_, reason));
    }
    return true;
}

bool Interpreter::finish_recording()
{
    if (!session_.recorder().recording()) {
        return true;
    }
    line_number_ = recording_line_;
    return record_off();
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

void Interpreter::dump()
{
    std::string text;
    append_dump(text, panel_.view());
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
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

void Interpreter::replay_off()
{
    // The inputs keep the replay's last values until the feed or a slider sets them. A ramp or a
    // profile has its own `off`.
    if (session_.sources().played_as<Replay>() != nullptr) {
        session_.sources().stop_played();
    }
}

bool Interpreter::replay(std::string_view file)
{
    const std::string path(file);
    Opening<Replay> opening = options_.read_flight_logs ? open_replay_file(path)
                                                        : Opening<Replay>{std::make_unique<Replay>(still_flight()), {}};
    if (!opening.ok()) {
        return fail(opening.error);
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
    note_if_not_zeroed();
    return true;
}

void Interpreter::note(const std::string& text)
{
    // After what the script printed before, so the two streams read in order on one terminal.
    out_.flush();
    err_ << "zr50-run: line " << line_number_ << ": note: " << text << '\n';
    err_.flush();
}

// ---- checks ---------------------------------------------------------------------------------

template <class Check>
bool Interpreter::wait_until(uint32_t limit, Check check)
{
    for (uint32_t i = 0;; ++i) {
        if (check()) {
            return true;
        }
        if (i == limit) {
            return false;
        }
        switch (step()) {
        case Step::Taken:
            break;
        case Step::Off:
            return check();  // switched off (or was off): nothing changes any more
        case Step::NotTaken:
            return false;
        }
    }
}

bool Interpreter::expect(const ScriptCondition& condition)
{
    std::string failure = expect_failure(condition, panel_.view());
    return failure.empty() || check_failed(std::move(failure));
}

bool Interpreter::expect_serial(std::string_view text)
{
    std::string failure = expect_serial_failure(text, panel_.sentences);
    return failure.empty() || check_failed(std::move(failure));
}

bool Interpreter::expect_frame(std::string_view file)
{
    const FrameArtifacts artifacts{
        options_.write_frame_files, options_.artifacts_dir, options_.artifact_prefix, line_number_};
    std::string message;
    switch (check_frame_file(lcd_frame, file, artifacts, message)) {
    case FrameCheck::Holds:
        return true;
    case FrameCheck::Differs:
        return check_failed(std::move(message));
    case FrameCheck::Unreadable:
        break;
    }
    return fail(std::move(message));
}

bool Interpreter::wait(const ScriptCondition& condition, uint32_t limit)
{
    if (wait_until(limit, [&] { return condition_holds(condition, panel_.view()); }) || stop_received()) {
        return true;
    }
    return check_failed(wait_failure(condition, limit, panel_.view()));
}

bool Interpreter::wait_serial(const ScriptCommand& command)
{
    if (wait_until(command.count, [&] { return serial_matches(command.pattern, panel_.sentences); }) ||
        stop_received()) {
        return true;
    }
    return check_failed(wait_serial_failure(command.text, command.count, panel_.sentences));
}

// ---- the LCD's text -------------------------------------------------------------------------

bool Interpreter::expect_text(const ScriptCommand& command)
{
    std::string failure = expect_text_failure(command);
    return failure.empty() || check_failed(std::move(failure));
}

bool Interpreter::expect_selected(const ScriptCommand& command)
{
    std::string failure = expect_selected_failure(command);
    return failure.empty() || check_failed(std::move(failure));
}

bool Interpreter::wait_text(const ScriptCommand& command)
{
    if (wait_until(command.count, [&] { return text_matches(command.pattern); }) || stop_received()) {
        return true;
    }
    return check_failed(wait_text_failure(command));
}

}  // namespace zr50run
