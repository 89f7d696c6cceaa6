// One running instrument and everything a front end keeps beside it: the attachment to the
// front end's panel output, the input sources, "Zero VSI at rest", the LCD recordings, the
// instrument's memory, the pace of event points and the blink timer. The window, zr50-run and the
// page each hold one and feed it time, keys and inputs; what happens at an event point is decided
// here, once (at_event_point), so the three run the same inputs to the same frames and sentences.
//
// Keys, sliders and boxes still go straight to the panel (core/instrument/panel_input.h): they are
// stored for the next cycle and need nothing of the session.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/inputs/input_sources.h"
#include "core/instrument/event_pacer.h"
#include "core/instrument/instrument_memory.h"
#include "core/instrument/instrument_snapshot.h"
#include "core/instrument/panel.h"
#include "core/instrument/vsi_zeroing.h"
#include "core/pictures/lcd_recorder.h"
#include "core/report/run_report.h"
#include "core/session/blink_clock.h"
#include "core/session/journal.h"
#include "core/session/session_snapshot.h"

class Panel;
class ProfileSource;

// What happened at an event point that a front end may tell its user.
struct SessionEvent {
    enum class Kind : uint8_t {
        ProfileStep,    // "profile: step 2: ramp to 1000 ft at 500 fpm": a followed profile's next step began
        ZeroingDone,    // the VSI zero is captured and the flight pages show again
        ZeroingFailed,  // the zeroing ended without a zero; `text` says why
    };
    Kind kind;
    std::string text;
};

class Session {
public:
    using Nanoseconds = std::chrono::nanoseconds;
    using Listener = std::function<void(const SessionEvent&)>;

    // Attached to `panel` (not owned; nullptr: none yet, see attach).
    explicit Session(Panel* panel = nullptr);
    // Lets go of the sources and of the panel: the firmware keeps nothing of a session that ends.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The panel output the firmware talks to from now on; nullptr detaches it.
    void attach(Panel* panel);
    // Program start again: every piece of firmware state zero, the instrument off, the sources
    // ended, no zeroing, the memory a first run. A recording that runs goes on.
    void reset();

    // ---- power and the event point ----
    // ON: the power-on sequence up to the first splash frame's event point, which is taken.
    void power_on();
    // OFF: the next cycle acts on it.
    void power_off();
    // On to the next event point, which is taken; false (and none taken) when the instrument is
    // off or has just gone off. A zeroing that the OFF cut short ends then, and says so.
    bool advance();
    // Everything that happens at an event point, in this order: the recordings take the frame,
    // the zeroing presses its next key, a followed profile tells the steps begun, the run report
    // takes what was shown and sent. power_on and
    // advance call it; nothing else should.
    void at_event_point();
    // Event points taken since the session began.
    uint64_t event_points() const { return event_points_; }

    // ---- snapshots ----
    // The state now, with `lamp` as the panel shows it; false, with the refusal in `error`, while
    // a played source or a live feed drives the inputs.
    bool snapshot(SessionSnapshot& snapshot, LampColour lamp, std::string& error) const;
    // Back to `snapshot`: whatever source drives now is stopped (the sliders drove then), and
    // the panel is shown the snapshot's frame and lamp. Recordings and the report go on.
    void restore(const SessionSnapshot& snapshot);

    // ---- time ----
    // `count` ticks of the blink timer, whatever the clock (a script's `tick`).
    void blink_tick(int count = 1);
    // The blink timer on the host's clock: starts over one period after `now`, or runs the
    // ticks due at `now` (BlinkClock's rule) and returns how many ran.
    void restart_blink(Nanoseconds now) { blink_.restart(now); }
    int blink_due(Nanoseconds now);
    // The pace of event points (EventPacer's rule) on the same clock.
    EventPacer& pacer() { return pacer_; }
    const EventPacer& pacer() const { return pacer_; }
    void restart_pace(Nanoseconds now) { pacer_.restart(now); }
    // One wake-up of a paced host at `now`: the blink ticks due, then, when `cycling`, every
    // event point due (each one advance()); returns the event points taken. Fewer than due once
    // the instrument goes off. The window, zr50-run --paced and the page wake through this.
    struct Wake {
        int blink_ticks = 0;
        int event_points = 0;
    };
    Wake wake(Nanoseconds now, bool cycling);

    // ---- what drives the inputs ----
    InputSources& sources() { return sources_; }
    const InputSources& sources() const { return sources_; }
    // The profile that plays now is told step by step from its first step on: the steps already
    // begun at once, each later one at the event point it begins. Nothing is told of a profile
    // not followed, or once another source replaced it.
    void follow_profile();

    // ---- Zero VSI at rest ----
    // Starts from the screen shown and presses the first key at this event point; false, with
    // the refusal in `error`, while the instrument is off.
    bool start_zeroing(std::string& error);
    const VsiZeroing& zeroing() const { return zeroing_; }
    void cancel_zeroing();

    // ---- recordings ----
    LcdRecorder& recorder() { return recorder_; }
    const LcdRecorder& recorder() const { return recorder_; }
    // Keeps the LCD's last 10 s from now on (a failed script's last seconds), or stops keeping them.
    void keep_tail(bool keep);
    const LcdTailRecorder* tail() const { return tail_.get(); }

    // ---- the instrument's memory ----
    // Puts `memory` into the firmware for its next power-on; it is what the memory was last told as.
    void restore_memory(const InstrumentMemory& memory);
    // A first run again: no VSI zero, no drift trim; a zeroing that runs is cancelled.
    void forget_memory();
    // True, with the memory's text, when it changed since it was restored or last asked.
    bool memory_changed(std::string& text);

    // ---- the run report ----
    // What the instrument showed and sent since the session started (or was reset).
    const RunReport& report() const { return report_; }

    // ---- the journal (core/session/journal.h) ----
    // Always on: every point the session takes, the keys and sliders the panel is handed, and
    // what is done through the session. A restore or a reset starts it again.
    const Journal& journal() const { return journal_; }
    // What the instrument showed at `point` of the journal's span: the nearest earlier snapshot
    // put back and the recorded inputs run on, with the panel, the sources, the recordings and
    // the report left out; then the live state is put back untouched (its panel and sources
    // notice nothing). False outside the span.
    bool view_at(uint64_t point, JournalView& view);
    // The instrument goes on from the state at `point`, and the later journal is dropped; the
    // event points count on from `point`. What drove the inputs then cannot be put back (a
    // source's position, as for a snapshot), so the sources stop and the sliders hold the inputs
    // of that point: the front end sets its sliders from the firmware's inputs
    // (measurements.adc_input_*) and its boxes from journal().record(point). The panel is shown
    // the point's frame and lamp; recordings and the report go on. False, with the reason in
    // `error`, outside the span.
    bool resume_from(uint64_t point, std::string& error);
    // A set point in the script's words ("set altitude 1000 ft"); the host moves the slider
    // itself, which the journal notes as well.
    void journal_set_point(std::string words);

    // ---- what it tells ----
    // Hears every event; none by default, and the events are then dropped.
    void set_listener(Listener listener) { listener_ = std::move(listener); }

private:
    // Between the firmware and the front end's panel: what the journal needs of each point
    // (whether a sentence went, the lamp) on the way through.
    class Tap final : public Panel {
    public:
        void append_serial_line(const char* sentence) override;
        bool calibrate_checked() const override { return target != nullptr && target->calibrate_checked(); }
        bool keyfast_checked() const override { return target != nullptr && target->keyfast_checked(); }
        void set_lamp(LampColour colour) override;
        void set_lcd_visible(bool visible) override;
        void present_lcd(const LcdFrame& frame) override;

        Panel* target = nullptr;
        bool sent = false;  // since the last point
        LampColour lamp = LampColour::Maroon;
    };
    // Hears the keys and sliders hosts hand the panel.
    class Keys final : public PanelInputObserver {
    public:
        explicit Keys(Session& session) : session_(session) {}
        void panel_key_clicked(KeyCode key, uint16_t knob_steps) override;
        void panel_slider_moved(Slider slider, int32_t position) override;

    private:
        Session& session_;
    };
    class Replay;

    void tell(SessionEvent::Kind kind, std::string text);
    void attach_tap();
    // The firmware's inputs as the next point's cycle will read them.
    void capture_inputs();
    void journal_point();
    void journal_marks(const JournalRecord& record);
    void journal_action(JournalAction::Kind kind);
    // An action of `kind` at the point now; a key's or a slider's is the user's unless quiet.
    JournalAction action_now(JournalAction::Kind kind) const;
    void user_action(JournalAction action);
    void journal_snapshot(const JournalRecord& record, bool picture, SessionSnapshot& snapshot) const;
    void journal_restart();
    void step_zeroing();
    void tell_profile_steps();

    Panel* panel_ = nullptr;
    InputSources sources_;
    VsiZeroing zeroing_;
    LcdRecorder recorder_;
    std::unique_ptr<LcdTailRecorder> tail_;
    EventPacer pacer_;
    BlinkClock blink_;
    InstrumentMemory memory_told_ = FIRST_RUN_MEMORY;
    // The followed profile (compared, never read once another source replaced it: it may be
    // gone) and how many of its steps have been told.
    const ProfileSource* profile_ = nullptr;
    std::size_t profile_steps_told_ = 0;
    RunReport report_;
    Listener listener_;
    uint64_t event_points_ = 0;

    Tap tap_;
    Keys keys_{*this};
    PanelInputObserver* keys_before_ = nullptr;
    Journal journal_;
    // The next point's record as it forms: ticks, an OFF, the inputs.
    JournalRecord pending_;
    const void* pending_source_ = nullptr;
    // What the last point's record and marks went by.
    JournalRecord last_record_;
    const void* last_source_ = nullptr;
    const void* last_screen_ = nullptr;
    uint8_t last_flight_page_ = 0;
    uint8_t last_alarm_ = 0;
    std::string last_screen_label_;
    int screen_looks_ = 0;  // points left to look for the new screen's first line
    // Keys and sliders that are not the user's: the zeroing's own, a replay's.
    bool quiet_ = false;
};
