// The session's journal: what went into the instrument at every event point, what the user did
// and the instrument's whole state once a second, kept in a ring bounded by memory. Putting back
// the nearest earlier snapshot and running the recorded inputs forward gives every frame, sentence
// and lamp of the span again, byte for byte: the firmware's state is all global and its inputs
// reach it only at event points. The session records (core/session/session.h); front ends read.
//
// Numbering: an event point is the session's event_points() once it is taken (the first is 1).
// The state "at" a point is the state the point left: its frame shown, its sentence sent, the
// sources' counts for the next cycle set. An action's point is the number of event points taken
// before it came, so it acts on the cycle of point + 1 (a power-on's action is followed at once by
// the point it makes).
//
// The bound: at most BYTE_LIMIT in all, by bytes()' count (records, snapshots, actions, marks,
// samples). The oldest second goes first and first_point() moves with it; at 20 event points a
// second that is about two hours of instrument time, far above the 30 minutes the front ends
// promise. Sentences are not kept: a view runs them again from further back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/inputs/source_kind.h"
#include "core/instrument/event_pacer.h"
#include "core/instrument/panel.h"
#include "core/instrument/panel_input.h"
#include "core/sensors/sensor_model.h"
#include "core/session/session_snapshot.h"
#include "display/lcd.h"
#include "ui/keys.h"

// What went into the instrument for one event point, as it stood just before the point was taken.
// Small: one is kept for every point.
struct JournalRecord {
    // The converter inputs the point's cycle read (counts 0..4096).
    int16_t pressure = 0;
    int16_t vsi = 0;
    int16_t oat = 0;
    // The inputs as the point left them: a source sets them for the next cycle at the point.
    int16_t pressure_after = 0;
    int16_t vsi_after = 0;
    int16_t oat_after = 0;
    // The instrument's memory then (instrument_memory.h): hosts put it back between points.
    uint16_t vsi_zero_count = 0;  // 0..4096
    int16_t vsi_drift = 0;        // -100..100
    // Blink timer ticks run since the previous event point (the blink runs on the host's clock).
    uint16_t blink_ticks = 0;
    // The knob steps still queued, and their direction.
    uint16_t knob_steps = 0;
    KeyCode knob_key = KEY_NONE;
    // The key in the latch: the one the point's cycle takes (KEY_NONE: none).
    KeyCode key = KEY_NONE;
    bool calibrate : 1 = false;
    bool keyfast : 1 = false;
    // The point was made by ON (the power-on sequence's first splash frame), not by a cycle.
    bool power_on : 1 = false;
    // The instrument had gone off (an OFF took effect) since the previous point.
    bool went_off : 1 = false;
    // An OFF was pending (power_off_request) when the point was taken.
    bool off_request : 1 = false;
    // The point's cycle sent a sentence (a splash frame sends none).
    bool sent : 1 = false;
    // What drove the inputs for this point; nothing: the sliders and set points.
    std::optional<SourceKind> source;
};

// Something the user or a script did, sparse.
struct JournalAction {
    enum class Kind : uint8_t {
        PowerOn,
        PowerOff,
        Key,             // key; knob_steps: the steps a knob click queued (0 for other keys)
        Slider,          // slider, value: the position (moves at one point keep the last)
        Box,             // box, value: 1 checked, 0 not
        SetPoint,        // text: the script's words, "set altitude 1000 ft" (its slider moves too)
        SourceStarted,   // source, text: the path or address it was opened from, a ramp's words
        SourceStopped,   // source
        ZeroingStarted,  // "Zero VSI at rest" began (its keys are its own, not Key actions)
        ZeroingCancelled,
        ZeroingEnded,     // it captured the zero, or failed: a script's `zero vsi` ends at this point
        MemoryForgotten,  // a first run again: no VSI zero, no drift trim
    };
    enum class Box : uint8_t { Calibrate, KeyFast };

    uint64_t point = 0;
    Kind kind = Kind::PowerOn;
    KeyCode key = KEY_NONE;
    uint16_t knob_steps = 0;
    Slider slider = Slider::Pressure;
    Box box = Box::Calibrate;
    int32_t value = 0;
    std::optional<SourceKind> source;
    std::string text;
};

// A live feed's sample that set the inputs after `point`, as physical values: enough for a CSV
// flight log (core/formats/flight_log.h) that replays the feed, 50 ms of flight time a point.
struct JournalSample {
    uint64_t point = 0;
    PhysicalInputs inputs;
};

// A place worth finding on a timeline.
struct JournalMark {
    enum class Kind : uint8_t { PowerOn, Screen, Alarm, Key };
    uint64_t point = 0;
    Kind kind = Kind::PowerOn;
    // "power on", the screen's first line ("MAIN MENU"), "alarm", "key F2".
    std::string label;
};

// What the instrument showed at one event point (Session::view_at).
struct JournalView {
    uint64_t point = 0;
    LcdFrame frame{};
    LampColour lamp = LampColour::Maroon;
    // The newest sentences up to and including the point's, oldest first, as the panel was
    // handed them (at most COMM_WINDOW_LINES, and none from before the journal's first point).
    std::vector<std::string> lines;
    // The LCD's reading (core/instrument/lcd_reading.h).
    std::string reading;
    // The inputs and boxes of the point.
    JournalRecord record;
};

class Journal {
public:
    static constexpr std::size_t BYTE_LIMIT = std::size_t{32} << 20;
    // A snapshot every second of instrument time.
    static constexpr uint64_t SNAPSHOT_EVERY = 1000 / EVENT_POINT_MS;

    explicit Journal(std::size_t byte_limit = BYTE_LIMIT) : byte_limit_(byte_limit) {}

    // ---- reading ----
    bool empty() const { return newest_ == nullptr; }
    // The span: every point from first to last can be viewed; both 0 while empty. Once the
    // oldest seconds have gone, the first is the one after the oldest snapshot (which holds no
    // picture).
    uint64_t first_point() const;
    uint64_t last_point() const { return newest_ == nullptr ? 0 : newest_->first + newest_->count - 1; }
    bool contains(uint64_t point) const { return !empty() && point >= first_point() && point <= last_point(); }
    // The record of `point`; nullptr outside the span.
    const JournalRecord* record(uint64_t point) const;
    // Oldest first; none from before first_point().
    const std::deque<JournalAction>& actions() const { return actions_; }
    const std::deque<JournalSample>& samples() const { return samples_; }
    // The marks from `from` to `to`, both included, oldest first.
    std::vector<JournalMark> marks(uint64_t from, uint64_t to) const;
    // The first mark after `point`, the last before it.
    std::optional<JournalMark> next_mark(uint64_t point) const;
    std::optional<JournalMark> previous_mark(uint64_t point) const;
    // Bytes held, as the bound counts them.
    std::size_t bytes() const { return bytes_; }
    std::size_t byte_limit() const { return byte_limit_; }

    // ---- recording (the session's) ----
    // Whether the point about to be taken needs a snapshot: the journal is empty, the point does
    // not follow the last (the state jumped), the last snapshot is a second old, or one was asked.
    bool snapshot_due(uint64_t point) const
    {
        return newest_ == nullptr || snapshot_wanted_ || point != last_point() + 1 ||
               point - newest_->first >= SNAPSHOT_EVERY;
    }
    // The next point gets a snapshot whatever its age (a host changed the state between points).
    void want_snapshot() { snapshot_wanted_ = true; }
    // A point taken with its record. When a new second begins with it (`snapshot`, as
    // snapshot_due(point) said, or the last second is full) its snapshot is handed back for the
    // caller to write the state after the point into: the whole state when `picture` (the
    // journal's first second), else all but the LCD's frame and text, which a replay draws again
    // (instrument_snapshot_take_state_into). A point that does not follow the last starts the
    // journal again. Oldest seconds go while over the bound.
    struct Second {
        SessionSnapshot* snapshot = nullptr;
        bool picture = false;
    };
    Second take(uint64_t point, const JournalRecord& record, bool snapshot)
    {
        // Nearly every point: the next record of the second under way, which adds no bytes.
        if (!snapshot && newest_ != nullptr && newest_->count < SNAPSHOT_EVERY && point == last_point() + 1) {
            newest_->records[newest_->count++] = record;
            return {};
        }
        return take_second(point, record, snapshot);
    }
    void add_action(JournalAction action);
    void add_sample(const JournalSample& sample);
    void add_mark(JournalMark mark);
    // Drops everything after `point` (records, snapshots and marks after it, actions
    // and samples that came after it).
    void drop_after(uint64_t point);
    void clear();

    // ---- for the replay ----
    // The snapshot to run on to `point` from: the newest taken before it, or the one taken at it
    // when that holds the LCD's picture; nullptr outside the span.
    const SessionSnapshot* snapshot_before(uint64_t point) const;
    // The earliest point from which the points up to `point` sent `sentences` sentences (or the
    // first point, when fewer were sent since).
    uint64_t point_of_sentences(uint64_t point, std::size_t sentences) const;

private:
    // One second: a snapshot at `first`, then the records of first .. first + count - 1. Fixed
    // in size and used again once dropped, so a full ring allocates nothing.
    struct Segment {
        SessionSnapshot snapshot;
        uint64_t first = 0;
        std::size_t count = 0;
        bool picture = false;  // the snapshot holds the LCD's frame and text
        std::array<JournalRecord, SNAPSHOT_EVERY> records{};
    };

    Second take_second(uint64_t point, const JournalRecord& record, bool snapshot);
    // The second `point` is in, within the span, or among all the records kept.
    const Segment* segment_of(uint64_t point) const;
    const Segment* segment_holding(uint64_t point) const;
    // Kept as the spare when there is none (its bytes stay counted), freed otherwise.
    void let_go(std::unique_ptr<Segment> segment);
    void drop_first();
    void trim();
    static std::size_t action_bytes(const JournalAction& action);
    static std::size_t mark_bytes(const JournalMark& mark);

    std::size_t byte_limit_;
    std::size_t bytes_ = 0;
    std::deque<std::unique_ptr<Segment>> segments_;
    Segment* newest_ = nullptr;  // segments_.back(), looked at every point
    std::unique_ptr<Segment> spare_;
    std::deque<JournalAction> actions_;
    std::deque<JournalSample> samples_;
    std::deque<JournalMark> marks_;
    bool snapshot_wanted_ = false;
};

// "key F2", "key SELECT", "key CW".
std::string journal_key_label(KeyCode key);
