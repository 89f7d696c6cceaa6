// The session's side of the journal: what it records at each point, and the replay that views a
// point or goes on from it.
#include <utility>

#include "core/inputs/ramp.h"
#include "core/instrument/instrument.h"
#include "core/instrument/instrument_memory.h"
#include "core/instrument/lcd_reading.h"
#include "core/instrument/serial_line.h"
#include "core/sensors/input_source.h"
#include "core/session/session.h"
#include "display/lcd.h"
#include "measure/measurements.h"
#include "ui/flight_pages.h"
#include "ui/keys.h"
#include "ui/panel_state.h"
#include "ui/screens.h"

namespace {

// Takes what a replayed cycle hands the panel, with the recorded boxes.
class ReplayPanel final : public Panel {
public:
    // Sentences are dropped while no list is set. run_to uses this to stay silent for the points
    // it passes on the way.
    void append_serial_line(const char* sentence) override
    {
        if (lines != nullptr) {
            lines->emplace_back(sentence);
        }
    }
    // The cycle reads the boxes through the panel, so these answer with the record's values and
    // not the user's present ones.
    bool calibrate_checked() const override { return calibrate; }
    bool keyfast_checked() const override { return keyfast; }
    void set_lamp(LampColour colour) override { lamp = colour; }
    void set_lcd_visible(bool) override {}
    void present_lcd(const LcdFrame&) override {}

    bool calibrate = false;
    bool keyfast = false;
    LampColour lamp = LampColour::Maroon;
    // Where the sentences go while they are wanted.
    std::vector<std::string>* lines = nullptr;
};

}  // namespace

// The instrument lent to a replay of the journal: the panel, the source and the user's keys are
// left out for as long as it lives.
class Session::Replay {
public:
    // Takes the input source out and remembers it, so that the cycles run on the recorded inputs
    // alone. While quiet_ is set, user_action drops the keys and slider moves that arrive.
    explicit Replay(Session& session) : session_(session), source_(input_source_exchange(nullptr))
    {
        session_.quiet_ = true;
        instrument_attach_panel(&panel_);
    }
    // Gives back the source, the tap and the keys, but not the instrument's state: that stays at
    // the point replayed. view_at puts the live state back itself before this runs; resume_from
    // wants the replayed state kept.
    ~Replay()
    {
        input_source_exchange(source_);
        session_.attach_tap();
        session_.quiet_ = false;
    }
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // From the snapshot before `point` (before `from`, when given) on to `point`, the sentences
    // of the points from `from` on into `lines`; a zeroing given runs along as it ran.
    void run_to(uint64_t point, VsiZeroing* zeroing, uint64_t from = 0, std::vector<std::string>* lines = nullptr)
    {
        // The snapshot and the records are dereferenced unchecked, so `point` must be in the
        // journal; both callers ask contains() first. With a snapshot at 100, `from` 120 and
        // `point` 130, the points 101 to 130 run and the sentences of 120 to 130 are kept.
        const Journal& journal = session_.journal_;
        // A point's sentence comes from running it: from the snapshot before it.
        const SessionSnapshot& base = *journal.snapshot_before(from == 0 ? point : from);
        instrument_snapshot_put_back(base.instrument);
        panel_.lamp = base.lamp;
        if (zeroing != nullptr) {
            *zeroing = base.zeroing;
        }
        auto action = journal.actions().begin();
        for (uint64_t p = base.event_points + 1; p <= point; ++p) {
            const JournalRecord& record = *journal.record(p);
            // An action carries the number of the point it followed, so one stamped 100 belongs
            // ahead of point 101. From a base at 100, actions stamped 99 or less are passed over,
            // as their effect is already in base.zeroing. This relies on the actions being in
            // order of their points.
            for (; zeroing != nullptr && action != journal.actions().end() && action->point < p; ++action) {
                if (action->point == p - 1) {
                    zeroing_action(*action, *zeroing);
                }
            }
            // This record's cycle came after a switch-off, which takes an advance of its own. It
            // runs ahead of put_inputs, which then overwrites the off request with the recorded
            // one.
            if (record.went_off) {
                power_off_request = 1;
                instrument_advance();
                if (zeroing != nullptr && zeroing->running()) {
                    zeroing->step();
                }
            }
            put_inputs(record);
            // Set anew for each point: null before `from`, so the run-up from the snapshot adds
            // nothing to the caller's list.
            panel_.lines = p >= from ? lines : nullptr;
            if (record.power_on) {
                instrument_on();
            } else {
                instrument_advance();
            }
            // The zeroing steps after the cycle, on what that cycle left behind.
            if (zeroing != nullptr && zeroing->running()) {
                zeroing->step();
            }
        }
    }

    LampColour lamp() const { return panel_.lamp; }

private:
    void put_inputs(const JournalRecord& record)
    {
        // The counterpart of capture_inputs: what is recorded there must be put back here, or the
        // replay drifts from what happened. It overwrites whatever the previous replayed cycle
        // left in these inputs, so errors do not build up from point to point.
        measurements.adc_input_pressure = record.pressure;
        measurements.adc_input_vsi = record.vsi;
        measurements.adc_input_oat = record.oat;
        instrument_memory_restore(InstrumentMemory{record.vsi_zero_count, record.vsi_drift});
        knob_queue_put_back(KnobQueue{record.knob_key, record.knob_steps});
        key_pending = record.key;
        power_off_request = record.off_request ? 1 : 0;
        // The ticks that came from the host's clock are given by count, so the blink phase follows
        // the record however fast the replay runs.
        for (uint16_t i = 0; i < record.blink_ticks; ++i) {
            blink_timer_tick();
        }
        panel_.calibrate = record.calibrate;
        panel_.keyfast = record.keyfast;
    }

    static void zeroing_action(const JournalAction& action, VsiZeroing& zeroing)
    {
        switch (action.kind) {
        case JournalAction::Kind::ZeroingStarted: {
            std::string error;
            // A start that succeeds takes its first step at once, ahead of the next cycle. One
            // that is refused takes none, and its message is dropped.
            if (zeroing.start(error)) {
                zeroing.step();
            }
            break;
        }
        case JournalAction::Kind::ZeroingCancelled:
        case JournalAction::Kind::MemoryForgotten:
            zeroing.cancel();
            break;
        // The other kinds do not touch the zeroing. Keys, boxes and slider positions reach the
        // replay through the records instead.
        default:
            break;
        }
    }

    Session& session_;
    InputSource* source_;
    ReplayPanel panel_;
};

// ---- the tap and the keys ----

void Session::Tap::append_serial_line(const char* line)
{
    // Noted even with no target attached, since the journal needs to know whether the point sent a
    // sentence. journal_point reads the flag and clears it.
    sent = true;
    if (target != nullptr) {
        target->append_serial_line(line);
    }
}

void Session::Tap::set_lamp(LampColour colour)
{
    // Kept for the snapshots, which take the lamp from here and not from a panel that may be
    // absent.
    lamp = colour;
    if (target != nullptr) {
        target->set_lamp(colour);
    }
}

void Session::Tap::set_lcd_visible(bool visible)
{
    if (target != nullptr) {
        target->set_lcd_visible(visible);
    }
}

void Session::Tap::present_lcd(const LcdFrame& frame)
{
    if (target != nullptr) {
        target->present_lcd(frame);
    }
}

void Session::Keys::panel_key_clicked(KeyCode key, uint16_t knob_steps)
{
    // Only notes the click for the journal; what the instrument does with it shows up in a later
    // record's key and knob queue.
    JournalAction action = session_.action_now(JournalAction::Kind::Key);
    action.key = key;
    action.knob_steps = knob_steps;
    session_.user_action(std::move(action));
}

void Session::Keys::panel_slider_moved(Slider slider, int32_t position)
{
    JournalAction action = session_.action_now(JournalAction::Kind::Slider);
    action.slider = slider;
    action.value = position;
    session_.user_action(std::move(action));
}

JournalAction Session::action_now(JournalAction::Kind kind) const
{
    JournalAction action;
    // The latest point counted: an action made after point 41 and before 42 is stamped 41.
    action.point = event_points_;
    action.kind = kind;
    return action;
}

void Session::user_action(JournalAction action)
{
    // A replay sets quiet_, so clicks that arrive while it runs leave no trace in the journal.
    if (!quiet_) {
        journal_.add_action(std::move(action));
    }
}

// ---- recording ----

void Session::capture_inputs()
{
    // Fills pending_ with what the coming cycle will read, so it must run before the cycle;
    // journal_point adds what the cycle left and stores the record.
    JournalRecord& r = pending_;
    // Every count is 0..4096 and the memory's values are smaller still: they fit in 16 bits.
    r.pressure = static_cast<int16_t>(measurements.adc_input_pressure);
    r.vsi = static_cast<int16_t>(measurements.adc_input_vsi);
    r.oat = static_cast<int16_t>(measurements.adc_input_oat);
    const InstrumentMemory memory = instrument_memory_now();
    r.vsi_zero_count = static_cast<uint16_t>(memory.vsi_zero_count);
    r.vsi_drift = static_cast<int16_t>(memory.vsi_drift);
    const KnobQueue queue = knob_queue_now();
    r.knob_key = queue.key;
    r.knob_steps = queue.steps;
    r.key = key_pending;
    r.calibrate = tap_.calibrate_checked();
    r.keyfast = tap_.keyfast_checked();
    r.off_request = power_off_request != 0;
    r.source.reset();
    // The pointer is kept beside the kind so that journal_point can tell one source from another
    // of the same kind.
    pending_source_ = nullptr;
    switch (sources_.driver()) {
    case InputSources::Driver::Sliders:
        break;
    case InputSources::Driver::Played:
        r.source = sources_.played()->kind();
        pending_source_ = sources_.played();
        break;
    case InputSources::Driver::Feed:
        r.source = sources_.feed()->kind();
        pending_source_ = sources_.feed();
        break;
    }
}

void Session::journal_action(JournalAction::Kind kind)
{
    journal_.add_action(action_now(kind));
}

void Session::journal_set_point(std::string words)
{
    JournalAction action = action_now(JournalAction::Kind::SetPoint);
    action.text = std::move(words);
    journal_.add_action(std::move(action));
}

void Session::journal_snapshot(const JournalRecord& record, bool picture, SessionSnapshot& snapshot) const
{
    if (picture) {
        instrument_snapshot_take_into(snapshot.instrument);
    } else {
        instrument_snapshot_take_state_into(snapshot.instrument);
    }
    // A copy of the zeroing as it stands, so a replay that starts here can carry on one that is
    // half done.
    snapshot.zeroing = zeroing_;
    snapshot.event_points = event_points_;
    snapshot.lamp = tap_.lamp;
    // The boxes come from the record, as the cycle was given them, and not from the panel, where
    // they may have changed since.
    snapshot.calibrate = record.calibrate;
    snapshot.keyfast = record.keyfast;
}

void Session::journal_point()
{
    // Runs after the cycle, with event_points_ already counting it. The inputs are read a second
    // time because a source may have set new ones for the next cycle; resume_from hands those to
    // the sliders.
    JournalRecord record = pending_;
    record.pressure_after = static_cast<int16_t>(measurements.adc_input_pressure);
    record.vsi_after = static_cast<int16_t>(measurements.adc_input_vsi);
    record.oat_after = static_cast<int16_t>(measurements.adc_input_oat);
    pending_ = JournalRecord{};
    const uint64_t before = event_points_ - 1;
    static const JournalRecord NOTHING_BEFORE;
    // The last record counts only if it is the point directly before. After a restart the
    // comparison is with a blank record, so a box that is already checked is journalled as a
    // change. `was` refers to last_record_ itself, which is why that is assigned last.
    const JournalRecord& was = !journal_.empty() && journal_.last_point() == before ? last_record_ : NOTHING_BEFORE;

    // What changed between the points that the host did not tell: the boxes and the sources.
    const auto box = [&](JournalAction::Box which, bool now, bool then) {
        // Stamped with the point before, since the change came between the two points and this
        // cycle already ran with it.
        if (now != then) {
            JournalAction action;
            action.point = before;
            action.kind = JournalAction::Kind::Box;
            action.box = which;
            action.value = now ? 1 : 0;
            journal_.add_action(std::move(action));
        }
    };
    box(JournalAction::Box::Calibrate, record.calibrate, was.calibrate);
    box(JournalAction::Box::KeyFast, record.keyfast, was.keyfast);
    // Compares the objects, not their kinds: swapping one played source for another gives a stop
    // and then a start, both stamped with the point before.
    if (pending_source_ != last_source_) {
        if (last_source_ != nullptr && was.source) {
            JournalAction action;
            action.point = before;
            action.kind = JournalAction::Kind::SourceStopped;
            action.source = was.source;
            journal_.add_action(std::move(action));
        }
        if (pending_source_ != nullptr && record.source) {
            JournalAction action;
            action.point = before;
            action.kind = JournalAction::Kind::SourceStarted;
            action.source = record.source;
            // A ramp is a played source too, so it is asked for first to get its own words instead
            // of its origin.
            if (const Ramp* ramp = sources_.played_as<Ramp>()) {
                action.text = ramp_words(*ramp);
            } else if (sources_.driver() == InputSources::Driver::Played && sources_.played() != nullptr) {
                action.text = sources_.played()->origin();
            } else if (sources_.driver() == InputSources::Driver::Feed && sources_.feed() != nullptr) {
                action.text = sources_.feed()->address();
            }
            journal_.add_action(std::move(action));
        }
        last_source_ = pending_source_;
    }

    record.sent = tap_.sent;
    tap_.sent = false;
    // The journal decides whether a snapshot is due and hands out the place for it, which is
    // filled here; a null place means none is taken at this point.
    const Journal::Second second = journal_.take(event_points_, record, journal_.snapshot_due(event_points_));
    if (second.snapshot != nullptr) {
        journal_snapshot(record, second.picture, *second.snapshot);
    }
    if (sources_.driver() == InputSources::Driver::Feed && sources_.feed() != nullptr &&
        sources_.feed()->has_sample()) {
        journal_.add_sample(JournalSample{event_points_, sources_.feed()->last_inputs()});
    }
    // Must come before last_record_ is replaced: the marks compare this record with the previous
    // one to spot queued knob steps.
    journal_marks(record);
    last_record_ = record;
}

void Session::journal_marks(const JournalRecord& record)
{
    const uint64_t point = event_points_;
    // Done ahead of the splash's return below, so that after a power-on the first screen and an
    // alarm already active are marked afresh.
    if (record.power_on) {
        journal_.add_mark(JournalMark{point, JournalMark::Kind::PowerOn, "power on"});
        last_screen_ = nullptr;
        last_screen_label_.clear();
        last_alarm_ = 0;
    }
    if (power_state != PowerState::Running) {
        return;  // the splash: no cycle took a key or drew a screen
    }
    // A knob step that came from the queue is the same click's.
    const bool queued = last_record_.knob_steps > 0 && record.key == last_record_.knob_key;
    // If successive records hold the same key with 2, 1 and 0 knob steps left, the first is marked
    // and the other two count as queued, so one click gives one mark.
    if (record.key != KEY_NONE && !record.power_on && !queued) {
        journal_.add_mark(JournalMark{point, JournalMark::Kind::Key, journal_key_label(record.key)});
    }
    // Marks the alarm's start alone: while it stays active, last_alarm_ is nonzero and no further
    // mark is added.
    if (measurements.dev_alarm_active != 0 && last_alarm_ == 0) {
        journal_.add_mark(JournalMark{point, JournalMark::Kind::Alarm, "alarm"});
    }
    last_alarm_ = measurements.dev_alarm_active;
    // The reading is worth its cost only when the screen or the page changes. A key that
    // changes the screen is handled after the cycle has drawn, so the new screen shows one
    // point later: the reading is looked at then too.
    const void* screen = reinterpret_cast<const void*>(current_screen);
    if (screen != last_screen_ || flight_page != last_flight_page_) {
        last_screen_ = screen;
        last_flight_page_ = flight_page;
        // Two looks, at this point and the next. If a key at point 50 changes the screen, the look
        // at 50 still finds the old heading and the one at 51 finds the new, so the mark lands on
        // 51.
        screen_looks_ = 2;
    }
    if (screen_looks_ > 0) {
        --screen_looks_;
        const std::vector<LcdLine> lines = lcd_reading_lines();
        // The first line serves as the screen's label. A page with the same first line as the last
        // one gets no mark, and a label found at the first look saves the second.
        if (!lines.empty() && lines.front().text != last_screen_label_) {
            last_screen_label_ = lines.front().text;
            journal_.add_mark(JournalMark{point, JournalMark::Kind::Screen, last_screen_label_});
            screen_looks_ = 0;
        }
    }
}

void Session::journal_restart()
{
    // event_points_ is left alone, so the journal begins again at the next point counted. With
    // last_source_ null, a source that is still driving is journalled as started again.
    journal_.clear();
    pending_ = JournalRecord{};
    pending_source_ = nullptr;
    last_record_ = JournalRecord{};
    last_source_ = nullptr;
    last_screen_ = nullptr;
    last_flight_page_ = 0;
    last_alarm_ = 0;
    last_screen_label_.clear();
    screen_looks_ = 0;
    tap_.sent = false;
}

// ---- viewing and resuming ----

bool Session::view_at(uint64_t point, JournalView& view)
{
    if (!journal_.contains(point)) {
        return false;
    }
    // Taken before the replay overwrites the one instrument there is; without it the live session
    // would be lost.
    const InstrumentSnapshot live = instrument_snapshot_take();
    {
        Replay replay(*this);
        view.lines.clear();
        // Far enough back for the communication window's lines.
        const uint64_t from = journal_.point_of_sentences(point, COMM_WINDOW_LINES);
        // No zeroing is passed: its results show in the memory values that each record puts back.
        replay.run_to(point, nullptr, from, &view.lines);
        view.point = point;
        view.frame = lcd_frame;
        view.lamp = replay.lamp();
        view.reading = lcd_reading();
        view.record = *journal_.record(point);
        // After the view has been filled, since the frame and the reading come from the instrument
        // while it stands at the replayed point, and before the source and tap return.
        instrument_snapshot_put_back(live);
    }
    return true;
}

bool Session::resume_from(uint64_t point, std::string& error)
{
    if (!journal_.contains(point)) {
        error = "event point " + std::to_string(point) + " is not in the journal; expected " +
                std::to_string(journal_.first_point()) + " to " + std::to_string(journal_.last_point());
        return false;
    }
    // Cleared ahead of the replay, whose destructor puts back the source it found in place.
    sources_.clear();
    profile_ = nullptr;
    profile_steps_told_ = 0;
    VsiZeroing zeroing;
    LampColour lamp = LampColour::Maroon;
    {
        Replay replay(*this);
        replay.run_to(point, &zeroing);
        lamp = replay.lamp();
    }
    // What the source that drove then set for the next cycle; the sliders hold it from now on.
    const JournalRecord& record = *journal_.record(point);
    // The replay left the inputs its last cycle worked with; these are the ones that stood after
    // it, which the next cycle needs.
    measurements.adc_input_pressure = record.pressure_after;
    measurements.adc_input_vsi = record.vsi_after;
    measurements.adc_input_oat = record.oat_after;
    zeroing_ = zeroing;
    event_points_ = point;
    // What followed the point is discarded, and new points continue from it: resuming at 60 makes
    // the next one 61.
    journal_.drop_after(point);
    // Lets the next journal_point compare its boxes with this point's, so a box the host did not
    // set back is journalled as a change.
    last_record_ = *journal_.record(point);
    pending_ = JournalRecord{};
    pending_source_ = nullptr;
    last_source_ = nullptr;
    // Taken as already seen, so no reading is made until the screen or page next changes.
    last_screen_ = reinterpret_cast<const void*>(current_screen);
    last_flight_page_ = flight_page;
    last_alarm_ = measurements.dev_alarm_active;
    screen_looks_ = 0;
    last_screen_label_.clear();
    const std::vector<JournalMark> marks = journal_.marks(journal_.first_point(), point);
    // Searches from the newest mark back for the label last given, so that the same heading is not
    // marked again after the resume.
    for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
        if (it->kind == JournalMark::Kind::Screen) {
            last_screen_label_ = it->label;
            break;
        }
    }
    // The replayed cycles lit the replay's own panel, so the tap's copy would otherwise still hold
    // the lamp from before the resume and pass it into the next snapshot.
    tap_.lamp = lamp;
    tap_.sent = false;
    // The replay showed nothing on the user's panel, so the lamp and picture are sent now and not
    // left until the next cycle.
    if (panel_ != nullptr) {
        panel_->set_lamp(lamp);
        panel_->present_lcd(lcd_frame);
    }
    return true;
}
