/*
 * Carries out parsed script commands against whatever a host program offers, and turns what
 * happened into one outcome. Most commands finish inside execute(); run, the waits and VSI zeroing
 * answer Running, leave their kind in running_ and go on from advanced() once the host has taken
 * event points. Checks hand over a failure text, where an empty one means that the check held, and
 * ends up in failure_; refusals go through fail() into error_. Neither text is cleared by the next
 * command, so each means something just after its own outcome, Failed or Error. Checkpoints live
 * in the executor and outlast the command that took them.
 */
#include "core/session/script_executor.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/instrument/instrument.h"
#include "core/instrument/instrument_memory.h"
#include "core/pictures/frame_image.h"
#include "core/session/session.h"
#include "measure/measurements.h"

namespace {

// Pressure is answered after the switch, so every path returns a slider even for a value that
// matches no case.
Slider slider_of(SensorChannel channel)
{
    switch (channel) {
    case SensorChannel::Vsi:
        return Slider::Vsi;
    case SensorChannel::Oat:
        return Slider::Oat;
    case SensorChannel::Pressure:
        break;
    }
    return Slider::Pressure;
}

// "set altitude 1000 ft": the value in its shortest form that reads back the same.
std::string set_point_words(double value, SensorUnit unit)
{
    // Tries more decimals until strtod gives back exactly the same double: 2.5 prints as "2" with
    // none, which reads back as 2, then as "2.5", which matches and stops the loop. If nothing
    // matches, the text with 17 decimals stands.
    char number[40];
    // Decimals, never an exponent: the script reader takes plain decimals only.
    for (int decimals = 0; decimals <= 17; ++decimals) {
        std::snprintf(number, sizeof number, "%.*f", decimals, value);
        if (std::strtod(number, nullptr) == value) {
            break;
        }
    }
    return "set " + std::string(quantity_name(unit_quantity(unit))) + " " + number + " " + std::string(unit_word(unit));
}

}  // namespace

FrameArtifacts ScriptHost::artifacts(uint64_t line) const
{
    // Just the line is filled in; the other fields keep their defaults, and a host that wants its
    // pictures elsewhere overrides this.
    FrameArtifacts artifacts;
    artifacts.line = line;
    return artifacts;
}

ScriptOutcome ScriptHost::carry_out(const ScriptCommand&, std::string& error)
{
    // Reached when a host does not override carry_out(); execute() moves the text into error_
    // because the outcome is Error.
    error = script_not_a_command_error(*this);
    return ScriptOutcome::Error;
}

std::string script_not_a_command_error(const ScriptHost& host)
{
    return std::string("not a command of ") + host.program_name();
}

ScriptOutcome ScriptExecutor::execute(const ScriptCommand& command)
{
    // Kept as a pointer, not a copy: the waits read the verb, the condition and the limit again
    // from advanced(), long after execute() has returned.
    command_ = &command;
    // Whatever an earlier command left unfinished is dropped here, so a later advanced() cannot go
    // on with it.
    running_ = Running::None;
    std::string error;
    switch (command.verb) {
    case ScriptVerb::On:
    case ScriptVerb::Off:
        host_.power(command.verb == ScriptVerb::On);
        return ScriptOutcome::Done;
    case ScriptVerb::Key:
        host_.press(command.key);
        return ScriptOutcome::Done;
    case ScriptVerb::Slider:
        host_.move_slider(command.slider, static_cast<int32_t>(command.count));
        return ScriptOutcome::Done;
    case ScriptVerb::Calibrate:
    case ScriptVerb::Keyfast:
        host_.check_box(command.verb, command.on);
        return ScriptOutcome::Done;
    case ScriptVerb::Serial:
        host_.show_serial(command.on);
        return ScriptOutcome::Done;
    case ScriptVerb::Tick:
        host_.tick(command.count);
        return ScriptOutcome::Done;
    case ScriptVerb::Run:
        return run(command.count);
    case ScriptVerb::RunForever:
        // The host takes the time for this one itself, so running_ stays None and no event points
        // are asked for here.
        return host_.run_forever();
    case ScriptVerb::Frame:
        return frame(command.text);
    case ScriptVerb::Record:
        return host_.record(command.text, error) ? ScriptOutcome::Done : fail(std::move(error));
    case ScriptVerb::RecordOff:
        return host_.record_off(error) ? ScriptOutcome::Done : fail(std::move(error));
    case ScriptVerb::Dump: {
        std::string text;
        append_dump(text, host_.view());
        host_.print(text);
        return ScriptOutcome::Done;
    }
    case ScriptVerb::Replay:
        // The host writes `error` while the arguments are being evaluated. started() takes it by
        // reference, so it sees the text whichever argument is evaluated first.
        return started(SourceKind::Replay, host_.start_source(SourceKind::Replay, command.text, error), error);
    case ScriptVerb::ReplayOff:
        host_.stop_source(SourceKind::Replay);
        return ScriptOutcome::Done;
    case ScriptVerb::Set:
        return set(command);
    case ScriptVerb::Ramp:
        return started(SourceKind::Ramp, host_.start_ramp(command, error), error);
    case ScriptVerb::RampOff:
        host_.stop_source(SourceKind::Ramp);
        return ScriptOutcome::Done;
    case ScriptVerb::Profile:
        return started(SourceKind::Profile, host_.start_source(SourceKind::Profile, command.text, error), error);
    case ScriptVerb::ProfileOff:
        host_.stop_source(SourceKind::Profile);
        return ScriptOutcome::Done;
    case ScriptVerb::Expect:
        // The verdict function returns the failure text, and check() turns an empty one into Done.
        return check(expect_failure(command.condition, host_.view()));
    case ScriptVerb::ExpectSerial:
        return check(expect_serial_failure(command.text, host_.sentences()));
    case ScriptVerb::ExpectFrame:
        return expect_frame(command.text);
    case ScriptVerb::ExpectText:
        return check(expect_text_failure(command));
    case ScriptVerb::ExpectSelected:
        return check(expect_selected_failure(command));
    case ScriptVerb::Wait:
    case ScriptVerb::WaitSerial:
    case ScriptVerb::WaitText:
        return wait();
    case ScriptVerb::ZeroVsi:
        return zero_vsi();
    case ScriptVerb::Checkpoint:
        return checkpoint(command.text);
    case ScriptVerb::Restore:
        return restore(command.text);
    // These verbs belong to the host: leaving the switch leads to carry_out(), as it would for a
    // verb without a case.
    case ScriptVerb::Free:
    case ScriptVerb::Screenshot:
    case ScriptVerb::Rss:
    case ScriptVerb::Cpu:
    case ScriptVerb::Startup:
    case ScriptVerb::Close:
        break;
    }
    const ScriptOutcome outcome = host_.carry_out(command, error);
    // `error` counts for nothing unless the outcome is Error; other outcomes, Pending among them,
    // go to the caller as they are.
    return outcome == ScriptOutcome::Error ? fail(std::move(error)) : outcome;
}

ScriptOutcome ScriptExecutor::advanced(uint32_t taken, ScriptStop stop)
{
    // What the points mean depends on which command asked for them. With None nothing is waiting,
    // and the answer is Done.
    switch (running_) {
    case Running::None:
        break;
    case Running::Run:
        running_ = Running::None;
        // `taken` does not matter to a run. If 40 of 100 points were taken because the instrument
        // went off, `stop` is None and the line is still Done, so the script goes on.
        return stop == ScriptStop::None ? ScriptOutcome::Done : ScriptOutcome::Ended;
    case Running::Wait:
        return wait_went_on(taken, stop);
    case Running::ZeroVsi:
        if (stop != ScriptStop::None) {
            // The budget is spent, or a signal came: the script ends anyway.
            host_.session().cancel_zeroing();
            running_ = Running::None;
            return ScriptOutcome::Ended;
        }
        // The points themselves need no counting: Session::advance() has already stepped the
        // zeroing, so its state is all there is to read.
        return zeroing_went_on();
    }
    return ScriptOutcome::Done;
}

ScriptOutcome ScriptExecutor::started(SourceKind kind, bool started, std::string& error)
{
    if (!started) {
        return fail(std::move(error));  // refused whole: whatever drives the inputs goes on
    }
    if (kind == SourceKind::Profile) {
        // Its first answer is in: step 1 has begun.
        host_.session().follow_profile();
    }
    // Comes after follow_profile(), so the profile steps already begun are told before the host
    // says anything of the source.
    host_.source_started(kind);
    return ScriptOutcome::Done;
}

ScriptOutcome ScriptExecutor::want(uint32_t event_points)
{
    // The caller sets running_ first, since advanced() picks its way by it. The count must be at
    // least 1: run() turns 0 away beforehand, and the other callers ask for 1.
    wanted_ = event_points;
    return ScriptOutcome::Running;
}

ScriptOutcome ScriptExecutor::check(std::string failure)
{
    // Empty means that the check held, so a verdict function must never return an empty text for a
    // failure.
    if (failure.empty()) {
        return ScriptOutcome::Done;
    }
    failure_ = std::move(failure);
    return ScriptOutcome::Failed;
}

ScriptOutcome ScriptExecutor::fail(std::string error)
{
    // Clears the running command as well, so an error in the middle of a wait or a zeroing leaves
    // nothing for advanced() to continue.
    running_ = Running::None;
    error_ = std::move(error);
    return ScriptOutcome::Error;
}

// ---- time ---------------------------------------------------------------------------------

ScriptOutcome ScriptExecutor::run(uint32_t count)
{
    // Zero points would break the rule that wanted() is 1 or more while Running, so `run 0` is
    // done at once.
    if (count == 0) {
        return ScriptOutcome::Done;
    }
    running_ = Running::Run;
    return want(count);
}

ScriptOutcome ScriptExecutor::wait()
{
    if (wait_met()) {
        return ScriptOutcome::Done;
    }
    left_ = command_->count;
    // Zero points taken uses up nothing of the limit, so the first decision goes through the same
    // code as the later ones. A limit of 0, or an instrument that is off, fails here without
    // asking for a point.
    return wait_went_on(0, ScriptStop::None);
}

bool ScriptExecutor::wait_met()
{
    switch (command_->verb) {
    case ScriptVerb::WaitSerial:
        return serial_matches(command_->pattern, host_.sentences());
    case ScriptVerb::WaitText:
        return text_matches(command_->pattern);
    default:
        break;
    }
    // Plain `wait` ends up here; the other two forms have returned from the switch.
    return condition_holds(command_->condition, host_.view());
}

ScriptOutcome ScriptExecutor::wait_went_on(uint32_t taken, ScriptStop stop)
{
    // Clamped because left_ is unsigned: with 1 left and 3 taken it becomes 0 instead of wrapping
    // round to a huge number.
    left_ -= taken < left_ ? taken : left_;
    // Cleared before the verdict and set again below if another point is wanted, so each way out
    // leaves the right state.
    running_ = Running::None;
    // Asked before looking at `stop`, so a condition met by the very last point counts as met even
    // if the budget ran out or a signal came with it.
    if (wait_met()) {
        return ScriptOutcome::Done;
    }
    // A signal ends the script without a failure. A spent budget does not return here: it skips
    // the next branch as well and fails the wait.
    if (stop == ScriptStop::Signal) {
        return ScriptOutcome::Ended;
    }
    // Switched off (or off from the start), nothing changes any more.
    if (stop == ScriptStop::None && left_ > 0 && power_state != PowerState::Off) {
        // One point at a time, so that the condition is tested after each. A limit of 3 that is
        // never met asks at left_ 3, 2 and 1, and fails when left_ reaches 0.
        running_ = Running::Wait;
        return want(1);
    }
    switch (command_->verb) {
    case ScriptVerb::WaitSerial:
        return check(wait_serial_failure(command_->text, command_->count, host_.sentences()));
    case ScriptVerb::WaitText:
        return check(wait_text_failure(*command_));
    default:
        break;
    }
    return check(wait_failure(command_->condition, command_->count, host_.view()));
}

// Each key is pressed at its event point by the session, as the window's action presses it;
// the script's next line runs once the flight pages show again.
ScriptOutcome ScriptExecutor::zero_vsi()
{
    std::string error;
    if (!host_.start_zeroing(error)) {
        return fail(std::move(error));
    }
    // The first key may already have gone in, so the state is read now rather than after a point.
    return zeroing_went_on();
}

ScriptOutcome ScriptExecutor::zeroing_went_on()
{
    const VsiZeroing& zeroing = host_.session().zeroing();
    if (zeroing.running()) {
        running_ = Running::ZeroVsi;
        // Asks for single points, so the script goes on at the first one where the zeroing has
        // ended.
        return want(1);
    }
    running_ = Running::None;
    // Failed is the one state made into an error; any other state that is not running counts as
    // done. An instrument that went off half-way arrives here as Failed.
    if (zeroing.state() == VsiZeroing::State::Failed) {
        return fail("cannot zero the VSI: " + zeroing.message() + "; expected the instrument on until it is done");
    }
    return ScriptOutcome::Done;
}

// ---- checkpoints ------------------------------------------------------------------------------

ScriptOutcome ScriptExecutor::checkpoint(std::string_view name)
{
    const auto found = checkpoints_.find(name);
    // The bound applies to new names: with 64 kept, a 65th name is refused while any of the 64 can
    // still be taken again.
    if (found == checkpoints_.end() && checkpoints_.size() >= MOST_CHECKPOINTS) {
        return fail("too many checkpoints; expected at most " + std::to_string(MOST_CHECKPOINTS) +
                    " names (a name again replaces its checkpoint)");
    }
    // Filled as a local first, so a refused snapshot leaves an older checkpoint of the same name
    // as it was.
    Checkpoint taken;
    std::string error;
    if (!host_.session().snapshot(taken.session, host_.view().lamp, error)) {
        return fail("cannot take checkpoint " + std::string(name) + ": " + error);
    }
    taken.sentences = host_.sentences();
    if (found != checkpoints_.end()) {
        // `found` is still valid, as nothing has touched the map since the lookup.
        found->second = std::move(taken);
    } else {
        checkpoints_.emplace(std::string(name), std::move(taken));
    }
    return ScriptOutcome::Done;
}

ScriptOutcome ScriptExecutor::restore(std::string_view name)
{
    const auto found = checkpoints_.find(name);
    if (found == checkpoints_.end()) {
        return fail("no checkpoint called " + std::string(name) + "; expected checkpoint " + std::string(name) +
                    " on an earlier line");
    }
    const SessionSnapshot& snapshot = found->second.session;
    host_.session().restore(snapshot);
    // The boxes are the host's own controls, so they are set through the host after the session is
    // back.
    host_.check_box(ScriptVerb::Calibrate, snapshot.calibrate);
    host_.check_box(ScriptVerb::Keyfast, snapshot.keyfast);
    // Copied, not moved, so the same checkpoint can be restored again.
    host_.sentences() = found->second.sentences;
    return ScriptOutcome::Done;
}

// ---- the LCD --------------------------------------------------------------------------------

bool ScriptExecutor::read_shown(LcdFrame& shown)
{
    std::string error;
    if (!host_.shown_frame(shown, error)) {
        // The outcome is dropped because callers return Error themselves; what matters is that
        // error_ is set.
        fail(std::move(error));
        return false;
    }
    return true;
}

ScriptOutcome ScriptExecutor::frame(std::string_view path)
{
    LcdFrame shown{};
    // Read before the path is looked at, so an LCD that cannot be read is an error even where no
    // file would be written.
    if (!read_shown(shown)) {
        return ScriptOutcome::Error;
    }
    std::string error;
    if (path.empty()) {
        host_.print(frame_to_text(shown) + "\n");
        return ScriptOutcome::Done;
    }
    // A host that writes no files passes over the line as done, so the same script still runs
    // there.
    if (!host_.writes_files()) {
        return ScriptOutcome::Done;
    }
    if (!write_frame_file(shown, std::string(path), error)) {
        return fail(script_frame_write_error(path, error));
    }
    return ScriptOutcome::Done;
}

ScriptOutcome ScriptExecutor::expect_frame(std::string_view path)
{
    LcdFrame shown{};
    if (!read_shown(shown)) {
        return ScriptOutcome::Error;
    }
    std::string message;
    // A frame that differs is a failed check, while one that cannot be read is an error of the
    // script line; the two end the script with different statuses. `message` serves both. line_
    // goes into the artifacts, so set_line() must have been called for this line.
    switch (check_frame_file(shown, path, host_.artifacts(line_), message)) {
    case FrameCheck::Holds:
        return ScriptOutcome::Done;
    case FrameCheck::Differs:
        return check(std::move(message));
    case FrameCheck::Unreadable:
        break;
    }
    return fail(std::move(message));
}

// ---- the bench ------------------------------------------------------------------------------

// Through the sensor model to a count, which then stands as the matching `slider` would (a later
// slider or a played source replaces it).
ScriptOutcome ScriptExecutor::set(const ScriptCommand& command)
{
    // A vertical speed's count scales with the pressure count it will be read with.
    const int32_t pressure = measurements.adc_input_pressure;
    const SensorModelSettings model = instrument_sensor_model();
    const SetPoint point = set_point(command.value, command.unit, pressure, model);
    // A held count does not stop the script: the user gets a note, and the point is set all the
    // same.
    if (point.count.held) {
        host_.note(set_point_held_message(command.value, command.unit, point, pressure, model));
    }
    // The journal keeps the words, so a session written as a script says them again.
    host_.session().journal_set_point(set_point_words(command.value, command.unit));
    // Follows the journal entry, so the words stand before any slider move the host makes for
    // them.
    host_.set_input(command.value, command.unit, point);
    return ScriptOutcome::Done;
}

// The channel's slider for a set point's count.
Slider script_set_point_slider(const SetPoint& point)
{
    // Lets a host's set_input() find which of its sliders to move without knowing the sensor
    // channels.
    return slider_of(point.channel);
}
