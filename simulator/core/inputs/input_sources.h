// The one owner of the instrument's input sources, for every front end. It holds at most one
// played source (a replay, a ramp or a check-point profile) and at most one live feed (the UDP
// feed or the X-Plane client), and applies one rule to them:
//
//   - the source chosen last drives the inputs;
//   - choosing a played source keeps an open feed open, standing by: it is still read at every
//     event point (its state, rate and rejected count stay true and its socket never backs up),
//     but its samples do not reach the instrument;
//   - stopping the played source gives the inputs back to a feed that is still open, which sets
//     them at once to its newest sample; without a feed the sliders own them again;
//   - choosing a feed ends a played source; stopping a feed that stands by changes nothing else.
//
// With nothing chosen the sliders own the inputs and keep the last values until moved. The owner
// is the instrument's input source (input_source_set) while anything drives; front ends never
// choose the instrument's source themselves.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/inputs/source_kind.h"
#include "core/instrument/event_pacer.h"
#include "core/net/feed.h"
#include "core/sensors/input_source.h"
#include "core/sensors/sensor_model.h"

// What every source that can drive the inputs tells of itself, so that a front end shows any of
// them without asking which it is. Every source turns physical values into counts here, through
// the sensor model, with the VSI zero it was opened with.
class DrivingSource : public InputSource {
public:
    using Clock = std::chrono::steady_clock;

    explicit DrivingSource(SensorModelSettings model = {}) : model_(model) {}

    virtual SourceKind kind() const = 0;
    // What front ends and scripts call it (dump's feed_kind): "replay", "flightgear".
    const char* kind_name() const { return source_kind_name(kind()); }
    // The counts of the last answer or sample, and whether any lay beyond the converter's range.
    const SensorReading& last_reading() const { return reading_; }
    // The physical values behind last_reading().
    const PhysicalInputs& last_inputs() const { return inputs_; }
    const SensorModelSettings& model() const { return model_; }
    // What the strip says of it while it drives: "0:12:34 / 2:05:10, replay ended", "Live feed
    // 127.0.0.1:5505: live, 20 samples/s, 0 rejected". For a played source played_strip_text adds
    // the front end's pause and the held inputs.
    virtual std::string strip_text(Clock::time_point now) const = 0;
    // Ends what it holds open outside (a socket; X-Plane is told to stop sending). Its last
    // reading stays. The owner calls it when the source stops for good.
    virtual void stop() {}

protected:
    // The one step from physical values to converter counts: these become the last reading.
    const SensorCounts& measure(const PhysicalInputs& inputs)
    {
        inputs_ = inputs;
        reading_ = sensor_counts(inputs, model_);
        return reading_.counts;
    }

private:
    SensorModelSettings model_;
    PhysicalInputs inputs_;
    SensorReading reading_;
};

// A source played on the instrument's own clock: every answer is one event point further,
// 50 ms of flight time, whatever the host's pace.
class PlayedSource : public DrivingSource {
public:
    static constexpr int64_t CYCLE_MS = EVENT_POINT_MS;

    using DrivingSource::DrivingSource;

    // What hovering over the strip tells while it plays: "Replaying PATH" and the log's notes,
    // "Profile PATH", a ramp's status.
    virtual std::string tooltip_text() const = 0;
    // How it is ended, as the line of a feed standing by says: "stopping the ramp".
    virtual std::string stop_text() const { return std::string("stopping the ") + kind_name(); }
    // The file it plays, as it was named when opened (empty for a ramp).
    const std::string& origin() const { return origin_; }
    void set_origin(std::string origin) { origin_ = std::move(origin); }
    // Time since the start of the last answer, which the next measurement pass reads (0 before
    // the first); it stops at duration_ms().
    int64_t next_ms() const { return answered_ ? answer_ms_ : 0; }
    int64_t duration_ms() const { return duration_ms_; }
    // The last answer was at the end: nothing more to play, the inputs hold.
    bool ended() const { return answered_ && answer_ms_ >= duration_ms_; }

protected:
    void set_duration_ms(int64_t duration_ms) { duration_ms_ = duration_ms; }
    // One event point further: the time of this answer (the first is 0), which stops at
    // duration_ms(); each subclass's next_counts starts with it.
    int64_t advance_clock();
    // Back to the start: the next answer is at 0 again.
    void rewind_clock();

private:
    int64_t duration_ms_ = 0;
    int64_t cycles_ = 0;  // answers given
    int64_t answer_ms_ = 0;
    bool answered_ = false;
    std::string origin_;
};

// A live feed from outside, open (listening) for as long as it exists.
class LiveFeed : public DrivingSource {
public:
    using DrivingSource::DrivingSource;

    // Where it is open, as its kind's row reads a typed address (source_kind.h): the feed's
    // bound "127.0.0.1:5505", "sim.local:49000".
    virtual std::string address() const = 0;
    // What a signal handler may do before the program ends (async-signal-safe): X-Plane is told
    // to stop sending.
    virtual void stop_from_signal() const noexcept {}
    // How the line of a played source's tooltip names it while it stands by: "The live feed on
    // 127.0.0.1:5505", "X-Plane at sim.local:49000".
    virtual std::string standing_by_name() const = 0;
    virtual FeedState state() const = 0;
    // Datagrams refused since the feed opened.
    virtual uint64_t rejected_total() const = 0;
    // The reading of the newest sample taken; has_sample() is false before the first.
    bool has_sample() const { return has_sample_; }

protected:
    // A sample taken: its counts become the next measurement pass's.
    void take_sample(const PhysicalInputs& inputs, SensorCounts& counts)
    {
        counts = measure(inputs);
        has_sample_ = true;
    }
    // Opened again: nothing heard yet.
    void forget_sample() { has_sample_ = false; }

private:
    bool has_sample_ = false;
};

// How a front end's one start went: empty `error` when the source drives; else the opener's line
// and the reason alone, and nothing changed.
struct SourceStart {
    std::string error;
    std::string reason;
    bool ok() const { return error.empty(); }
};

// ", pressure held, VSI held": the inputs of `reading` held at the converter's ends, each led by
// ", " (empty when none is).
std::string held_inputs_text(const SensorReading& reading);
// "live", "lost 3 s" or "off", as a feed's strip line says it.
std::string feed_state_text(FeedState state, DrivingSource::Clock::duration lost_for);
// "NAME: STATE, 20 samples/s, 0 rejected", and the held inputs of the feed's newest sample.
std::string live_strip_text(const std::string& name, const std::string& state, double rate, const LiveFeed& feed);
// The strip's line while `played` drives: its own text, ", paused" while the front end holds the
// instrument's clock, then the held inputs.
std::string played_strip_text(const PlayedSource& played, bool paused);
// The strip's tooltip while `played` drives, with the feed that stands by meanwhile (or nullptr):
// "...\nThe live feed on 127.0.0.1:5505 stands by: stopping the ramp returns to it."
std::string played_tooltip_text(const PlayedSource& played, const LiveFeed* standing_by);

class InputSources final : private InputSource {
public:
    enum class Driver : uint8_t { Sliders, Played, Feed };

    InputSources() = default;
    // Lets go of the instrument first: it never keeps a source that is about to be freed.
    ~InputSources() override;
    InputSources(const InputSources&) = delete;
    InputSources& operator=(const InputSources&) = delete;

    // The played source drives from now on, replacing any other; its first answer sets the
    // inputs at once. An open feed stands by. nullptr is stop_played().
    void choose_played(std::unique_ptr<PlayedSource> source);
    // Ends the played source: an open feed drives again, else the sliders.
    void stop_played();

    // The feed drives from now on: a played source ends and any other feed closes. The feed is
    // open already (opening is the front end's business: it reports the failure). The owned
    // form keeps it until it is stopped or replaced; the lent form is the lender's (zr50-run's
    // --feed serves every script of a run) and is only let go of. nullptr is stop_feed().
    void choose_feed(std::unique_ptr<LiveFeed> feed);
    void choose_feed(LiveFeed& feed);
    // The open feed drives again, ending a played source (the feed is chosen once more); false,
    // and no change, without one.
    bool choose_open_feed();
    // Closes the feed (lets go of a lent one). If it drove, the sliders own the inputs again; a
    // played source plays on.
    void stop_feed();

    // Ends both sources.
    void clear();

    // The one start of every front end: a source of `kind` from `text` (source_kind.h), chosen
    // under the rule above. A live source already open at the address `text` names drives again
    // on its connection (its socket would refuse a second one); any other opens by its kind's row.
    SourceStart start(SourceKind kind, const SourceText& text);
    SourceStart start(SourceKind kind, std::string_view text) { return start(kind, SourceText{text}); }
    // A source opened already (a ramp from numbers), or its opener's line: chosen as start does.
    SourceStart start(Opening<DrivingSource> opening);
    // Ends the source of `kind` when it is the one in its slot: the played source, or the feed
    // (the rule above says who drives then). False, and no change, otherwise.
    bool stop(SourceKind kind);

    Driver driver() const { return driver_; }
    PlayedSource* played() { return played_.get(); }
    const PlayedSource* played() const { return played_.get(); }
    LiveFeed* feed() { return feed_; }
    const LiveFeed* feed() const { return feed_; }
    // The source that sets the inputs at the next event point; nullptr while the sliders do.
    const InputSource* driving() const;

    // The concrete source, for what only it can tell (a replay's log, the feed's address);
    // nullptr when the slot is empty or holds another kind.
    template <class Source>
    const Source* played_as() const
    {
        return dynamic_cast<const Source*>(played_.get());
    }
    template <class Source>
    const Source* feed_as() const
    {
        return dynamic_cast<const Source*>(feed_);
    }

    // True while this owner is the instrument's input source. Something else may have taken
    // that place since (firmware_reset_all forgets every source): clear() then lets the sources
    // go without touching the instrument.
    bool attached() const;

private:
    // The instrument stands at an event point: a standing-by feed is read, then the driver answers.
    bool next_counts(SensorCounts& counts) override;
    // The driver after a change: the instrument asks the new one at once; nothing to the sliders.
    void drive(Driver driver);
    void let_go_of_feed();
    // A source's end for good: it closes what it holds open outside.
    static void end(std::unique_ptr<PlayedSource> played);
    static void end(std::unique_ptr<LiveFeed> feed);

    Driver driver_ = Driver::Sliders;
    std::unique_ptr<PlayedSource> played_;
    LiveFeed* feed_ = nullptr;  // owned_feed_, or lent
    std::unique_ptr<LiveFeed> owned_feed_;
    // The feed has just taken over: without a new sample its newest one answers.
    bool feed_taking_over_ = false;
};
