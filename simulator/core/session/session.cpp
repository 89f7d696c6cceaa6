/*
 * Ties the firmware to a panel and to everything that must happen in step with it. power_on() and
 * advance() gather the inputs, run the firmware to its next event point and pass through
 * at_event_point(), which feeds the recordings, the zeroing, a followed profile, the report and
 * the journal in a fixed order. Between points, facts for the next journal record collect in
 * pending_. The firmware's state is global, so the session hooks itself in on construction and
 * unhooks in its destructor, and reset() and restore() have to bring the session's own fields into
 * line with it.
 */
#include "core/session/session.h"

#include <utility>

#include "core/formats/profile.h"
#include "core/inputs/profile_source.h"
#include "core/instrument/instrument.h"
#include "core/instrument/lcd_reading.h"
#include "core/instrument/serial_line.h"
#include "display/lcd.h"
#include "measure/measurements.h"
#include "ui/keys.h"
#include "ui/panel_state.h"
#include "ui/screens.h"

// The firmware is given tap_, which passes calls on to the panel, and not the panel itself.
// Without a panel the firmware's attachment is left alone. The previous key observer is remembered
// so that the destructor can put it back.
Session::Session(Panel* panel) : panel_(panel)
{
    tap_.target = panel_;
    if (panel_ != nullptr) {
        instrument_attach_panel(&tap_);
    }
    keys_before_ = panel_input_observe(&keys_);
}

Session::~Session()
{
    // The sources go first, while the panel is still attached.
    sources_.clear();
    if (panel_ != nullptr) {
        instrument_attach_panel(nullptr);
    }
    // Only when it is still ours: a later session may have taken it.
    PanelInputObserver* now = panel_input_observe(keys_before_);
    // The call above both sets an observer and returns the one it replaced, so the swap has to be
    // made before it can be judged, and undone if another observer was there.
    if (now != &keys_) {
        panel_input_observe(now);
    }
}

void Session::attach(Panel* panel)
{
    panel_ = panel;
    attach_tap();
}

void Session::attach_tap()
{
    // With no panel the firmware gets nullptr rather than a tap without a target.
    tap_.target = panel_;
    instrument_attach_panel(panel_ != nullptr ? &tap_ : nullptr);
}

void Session::reset()
{
    sources_.clear();
    firmware_reset_all();
    // Comes after the firmware reset, so the tap is in place whatever the reset did to the
    // attachment.
    attach_tap();
    zeroing_.cancel();
    // Brought into line with the firmware, or memory_changed() would report the reset itself as a
    // change.
    memory_told_ = FIRST_RUN_MEMORY;
    profile_ = nullptr;
    profile_steps_told_ = 0;
    report_.clear();
    journal_restart();
}

// ---- power and the event point ----

void Session::power_on()
{
    journal_action(JournalAction::Kind::PowerOn);
    // Inputs are captured before the firmware runs, since the record is to hold what the coming
    // cycle reads.
    capture_inputs();
    pending_.power_on = true;
    instrument_on();
    // Switching on already reaches the first event point, so it is taken here and not through
    // advance().
    at_event_point();
}

void Session::power_off()
{
    journal_action(JournalAction::Kind::PowerOff);
    instrument_off();
}

bool Session::advance()
{
    capture_inputs();
    if (!instrument_advance()) {
        // No point is taken on this path, so the fact waits in pending_ for the next record; the
        // `or` keeps it set if advance() is called again while off.
        pending_.went_off = pending_.went_off || power_state == PowerState::Off;
        if (zeroing_.running()) {
            step_zeroing();  // it went off half-way: the zeroing ends, and says so
        }
        return false;
    }
    at_event_point();
    return true;
}

void Session::at_event_point()
{
    // Counted first, so whatever below reads event_points_ sees the number of this point.
    ++event_points_;
    recorder_.frame(lcd_frame);
    if (tail_) {
        tail_->frame(lcd_frame);
    }
    if (zeroing_.running()) {
        step_zeroing();
    }
    if (profile_ != nullptr) {
        tell_profile_steps();
    }
    report_.at_event_point(&sources_);
    journal_point();
}

// ---- snapshots ----

bool Session::snapshot(SessionSnapshot& snapshot, LampColour lamp, std::string& error) const
{
    // Decided before anything is written, so a refusal leaves `snapshot` untouched.
    switch (sources_.driver()) {
    case InputSources::Driver::Sliders:
        break;
    case InputSources::Driver::Played:
        error = "a played source drives the inputs; expected the sliders or set points to drive";
        return false;
    case InputSources::Driver::Feed:
        error = "the live feed drives the inputs; expected the sliders or set points to drive";
        return false;
    }
    snapshot.instrument = instrument_snapshot_take();
    snapshot.zeroing = zeroing_;
    snapshot.event_points = event_points_;
    snapshot.lamp = lamp;
    // Without a panel a box counts as not checked.
    snapshot.calibrate = panel_ != nullptr && panel_->calibrate_checked();
    snapshot.keyfast = panel_ != nullptr && panel_->keyfast_checked();
    return true;
}

void Session::restore(const SessionSnapshot& snapshot)
{
    switch (sources_.driver()) {
    case InputSources::Driver::Sliders:
        break;
    case InputSources::Driver::Played:
        sources_.stop_played();
        break;
    case InputSources::Driver::Feed:
        sources_.stop_feed();
        break;
    }
    // The profile belonged to the source just stopped, so the pointer must not outlive it.
    profile_ = nullptr;
    profile_steps_told_ = 0;
    // After the sources: stopping one leaves its last counts in the inputs.
    instrument_snapshot_put_back(snapshot.instrument);
    zeroing_ = snapshot.zeroing;
    event_points_ = snapshot.event_points;
    // The panel is told directly below, past the tap, so the tap's own idea of the lamp has to be
    // set by hand.
    tap_.lamp = snapshot.lamp;
    if (panel_ != nullptr) {
        panel_->set_lamp(snapshot.lamp);
        panel_->present_lcd(lcd_frame);
    }
    // What led here is another run's: the journal starts again from the snapshot.
    journal_restart();
    capture_inputs();
    JournalRecord record = pending_;
    // No cycle has run since the snapshot, so the inputs after it equal those before it.
    record.pressure_after = record.pressure;
    record.vsi_after = record.vsi;
    record.oat_after = record.oat;
    record.calibrate = snapshot.calibrate;
    record.keyfast = snapshot.keyfast;
    *journal_.take(event_points_, record, true).snapshot = snapshot;
    last_record_ = record;
    // Emptied so that the inputs captured for this record do not leak into the next point's.
    pending_ = JournalRecord{};
}

// ---- time ----

void Session::blink_tick(int count)
{
    for (int i = 0; i < count; ++i) {
        blink_timer_tick();
    }
    if (count > 0) {
        const int ticks = pending_.blink_ticks + count;
        // Every tick has run above; it is the recorded count that stops at 65535. 65530 with 10
        // more makes 65540 as an int and is stored as 65535 instead of wrapping to 4.
        pending_.blink_ticks = static_cast<uint16_t>(ticks > UINT16_MAX ? UINT16_MAX : ticks);
    }
}

int Session::blink_due(Nanoseconds now)
{
    const int ticks = blink_.take_due(now);
    blink_tick(ticks);
    return ticks;
}

Session::Wake Session::wake(Nanoseconds now, bool cycling)
{
    Wake wake;
    wake.blink_ticks = blink_due(now);
    // Blinking follows the clock even when the host is not cycling, so its ticks have run before
    // this return.
    if (!cycling) {
        return wake;
    }
    const int due = pacer_.due(now);
    for (int i = 0; i < due; ++i) {
        // Marked as run before advance(), so a point that fails is used up in the pacer but not
        // counted. With 3 due and the second failing, the pacer is told of 2 and event_points is
        // 1.
        pacer_.ran();
        if (!advance()) {
            break;
        }
        ++wake.event_points;
    }
    return wake;
}

// ---- inputs ----

void Session::follow_profile()
{
    // Steps already begun are told at once, since the count starts again from 0.
    profile_ = sources_.played_as<ProfileSource>();
    profile_steps_told_ = 0;
    if (profile_ != nullptr) {
        tell_profile_steps();
    }
}

void Session::tell_profile_steps()
{
    // Compared before any use: once another source has replaced the profile the pointer may
    // dangle, so it is dropped unread.
    if (sources_.played_as<ProfileSource>() != profile_) {
        profile_ = nullptr;
        return;
    }
    // Catches up when several steps began since the last point: with 1 told and 3 started, indexes
    // 1 and 2 are told as steps 2 and 3.
    for (; profile_steps_told_ < profile_->steps_started(); ++profile_steps_told_) {
        tell(SessionEvent::Kind::ProfileStep,
             "profile: step " + std::to_string(profile_steps_told_ + 1) + ": " +
                 profile_step_text(profile_->step(profile_steps_told_)));
    }
}

// ---- zeroing ----

bool Session::start_zeroing(std::string& error)
{
    // A refused start leaves no trace in the journal.
    if (!zeroing_.start(error)) {
        return false;
    }
    journal_action(JournalAction::Kind::ZeroingStarted);
    // At the event point it stands at: the first key goes in now.
    step_zeroing();
    return true;
}

void Session::cancel_zeroing()
{
    // Journalled when there was something to cancel; the cancel itself is harmless to repeat.
    if (zeroing_.running()) {
        journal_action(JournalAction::Kind::ZeroingCancelled);
    }
    zeroing_.cancel();
}

void Session::step_zeroing()
{
    // Its keys and its VSI input are its own, not the user's.
    quiet_ = true;
    const VsiZeroing::State state = zeroing_.step();
    quiet_ = false;
    switch (state) {
    case VsiZeroing::State::Idle:
    case VsiZeroing::State::Running:
        return;
    case VsiZeroing::State::Done:
        // Written after quiet_ is off and before the listener is called, so a listener that looks
        // at the journal finds the entry.
        journal_action(JournalAction::Kind::ZeroingEnded);
        tell(SessionEvent::Kind::ZeroingDone, {});
        return;
    case VsiZeroing::State::Failed:
        journal_action(JournalAction::Kind::ZeroingEnded);
        tell(SessionEvent::Kind::ZeroingFailed, zeroing_.message());
        return;
    }
}

// ---- recordings ----

void Session::keep_tail(bool keep)
{
    // Asking to keep a tail that already runs changes nothing, so its frames are not lost;
    // stopping destroys it, and a pointer from tail() with it.
    if (!keep) {
        tail_.reset();
    } else if (!tail_) {
        tail_ = std::make_unique<LcdTailRecorder>();
    }
}

// ---- memory ----

void Session::restore_memory(const InstrumentMemory& memory)
{
    instrument_memory_restore(memory);
    memory_told_ = memory;
}

void Session::forget_memory()
{
    journal_action(JournalAction::Kind::MemoryForgotten);
    zeroing_.cancel();
    // memory_told_ is left as it was, unlike in restore_memory(), so memory_changed() can report
    // that the memory was forgotten.
    instrument_memory_restore(FIRST_RUN_MEMORY);
}

bool Session::memory_changed(std::string& text)
{
    const InstrumentMemory now = instrument_memory_now();
    if (now == memory_told_) {
        return false;
    }
    // Asking marks the change as told, so a second call straight after returns false; `text` is
    // written when there is a change.
    memory_told_ = now;
    text = instrument_memory_text(now);
    return true;
}

void Session::tell(SessionEvent::Kind kind, std::string text)
{
    // The listener runs inside the event point, before the steps that follow it there.
    if (listener_) {
        listener_(SessionEvent{kind, std::move(text)});
    }
}
