// One executor of script commands for both programs that run scripts, zr50-run and
// zr50-sim --script: a command means the same in each. What differs is only what the program can
// do, behind ScriptHost: how a key is pressed (the window clicks its own button), where the LCD
// is read from (the window reads its picture back), where output goes, how a source starts. A
// command a host cannot do is refused with one message in both.
//
// Time is the host's: a command that takes event points (run, wait, zero vsi) answers Running with
// how many it wants; the host takes them at its pace (zr50-run at once or paced, the window on its
// timer) and calls advanced() with what it took, until the answer is no longer Running. A host
// that must wait for something of its own (the window's first paint) answers Pending from
// carry_out() and calls resume() once it is there.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/inputs/source_kind.h"
#include "core/script/script_reader.h"
#include "core/script/script_verdicts.h"
#include "core/script/state_fields.h"
#include "core/sensors/set_point.h"
#include "core/session/session.h"
#include "display/lcd.h"
#include "ui/keys.h"

class Session;

enum class ScriptOutcome : uint8_t {
    Done,     // carried out: the next line
    Running,  // wants event points: take up to wanted() of them and call advanced()
    Pending,  // the host finishes it later and calls resume()
    Error,    // cannot be carried out (a file, a refusal): error(), and the script ends, status 2
    Failed,   // a check did not hold: failure(), status 1
    Ended,    // the script ends here without a failure (a stop, the window closing)
};

// What a program can do for a script.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    // "zr50-run", "the window": the one word for a command it has not got.
    virtual const char* program_name() const = 0;
    virtual Session& session() = 0;
    // What `dump`, `expect` and `wait` read beside the firmware's state, and the sentences so far.
    virtual StateView view() const = 0;
    virtual SentenceWatch& sentences() = 0;

    // The panel's controls.
    virtual void power(bool on) = 0;
    virtual void press(KeyCode key) = 0;
    virtual void move_slider(Slider slider, int32_t count) = 0;
    virtual void check_box(ScriptVerb box, bool on) = 0;  // Calibrate or Keyfast
    // `serial on|off`: whether sentences are shown as they come.
    virtual void show_serial(bool on) = 0;
    // `count` ticks of the blink timer; false when the host will take no more (zr50-run's budget).
    virtual bool tick(uint32_t count) = 0;
    // A set point's count stands as the slider's would (the window also shows it in its dialog).
    virtual void set_input(double value, SensorUnit unit, const SetPoint& point) = 0;

    // What the LCD shows: the frame as the host presents it; false with `error` when it cannot.
    virtual bool shown_frame(LcdFrame& frame, std::string& error) = 0;
    // Whether frame and picture files are written (zr50-run under a fuzzer writes none), and
    // where a frame check leaves its pictures.
    virtual bool writes_files() const { return true; }
    virtual FrameArtifacts artifacts(uint64_t line) const;
    virtual void print(std::string_view text) = 0;
    // "PROGRAM: line N: note: TEXT" on the error stream, after what was printed.
    virtual void note(const std::string& text) = 0;

    // Sources, recordings and zeroing, as the host's own controls start them; false with `error`
    // (as the host shows it) when they cannot.
    virtual bool start_source(SourceKind kind, std::string_view text, std::string& error) = 0;
    virtual bool start_ramp(const ScriptCommand& command, std::string& error) = 0;
    virtual void stop_source(SourceKind kind) = 0;
    // After a replay, a ramp or a profile started (and a profile is followed): what the host
    // says of it.
    virtual void source_started(SourceKind) {}
    virtual bool record(std::string_view path, std::string& error) = 0;
    virtual bool record_off(std::string& error) = 0;
    virtual bool start_zeroing(std::string& error) = 0;

    // `run forever`: Done when it has run (the instrument went off, or a stop), Pending when the
    // host goes on by itself and calls resume() once the instrument is off.
    virtual ScriptOutcome run_forever() = 0;
    // A command only this host has (screenshot, rss, close, ...): its outcome, with `error` for
    // Error. The default refuses it.
    virtual ScriptOutcome carry_out(const ScriptCommand& command, std::string& error);
};

// "not a command of zr50-run": what a host says of a command it cannot carry out.
std::string script_not_a_command_error(const ScriptHost& host);
// The slider that stands for a set point's channel.
Slider script_set_point_slider(const SetPoint& point);

// Why a host took fewer event points than wanted, besides the instrument going off.
enum class ScriptStop : uint8_t {
    None,
    Spent,   // zr50-run's budget of event points is spent: a wait fails, the rest ends quietly
    Signal,  // a stop signal came: the script ends cleanly
};

class ScriptExecutor {
public:
    explicit ScriptExecutor(ScriptHost& host) : host_(host) {}
    ScriptExecutor(const ScriptExecutor&) = delete;
    ScriptExecutor& operator=(const ScriptExecutor&) = delete;

    // The line being carried out, for notes and the pictures of a frame check.
    void set_line(uint64_t line) { line_ = line; }
    uint64_t line() const { return line_; }

    // Starts carrying out `command`, which must outlive it while Running or Pending.
    ScriptOutcome execute(const ScriptCommand& command);
    // Event points the running command wants next (1 or more).
    uint32_t wanted() const { return wanted_; }
    // The host took `taken` of them: fewer once the instrument went off, or for `stop`.
    ScriptOutcome advanced(uint32_t taken, ScriptStop stop);
    // What was Pending is done.
    ScriptOutcome resume() { return ScriptOutcome::Done; }

    const std::string& error() const { return error_; }
    const std::string& failure() const { return failure_; }

private:
    ScriptOutcome run(uint32_t count);
    // The frame the host shows; false (and error()) when it cannot be read.
    bool read_shown(LcdFrame& shown);
    ScriptOutcome frame(std::string_view path);
    ScriptOutcome expect_frame(std::string_view path);
    ScriptOutcome set(const ScriptCommand& command);
    ScriptOutcome zero_vsi();
    ScriptOutcome zeroing_went_on();
    // `wait`, `wait serial`, `wait text`: the condition is asked before each event point, so one
    // that holds at once takes none, and at most its limit pass.
    ScriptOutcome wait();
    bool wait_met();
    ScriptOutcome wait_went_on(uint32_t taken, ScriptStop stop);
    ScriptOutcome check(std::string failure);
    ScriptOutcome fail(std::string error);
    ScriptOutcome want(uint32_t event_points);
    // A source the host was asked to start: followed (a profile) and told of, or the line's error.
    ScriptOutcome started(SourceKind kind, bool started, std::string& error);
    // `checkpoint NAME` keeps the state now under its name (a name again replaces it); `restore
    // NAME` goes back to it, the sentences seen so far included.
    ScriptOutcome checkpoint(std::string_view name);
    ScriptOutcome restore(std::string_view name);

    struct Checkpoint {
        SessionSnapshot session;
        SentenceWatch sentences;
    };
    // A script's checkpoints are few; the bound keeps a generated one from growing without end.
    static constexpr std::size_t MOST_CHECKPOINTS = 64;

    enum class Running : uint8_t { None, Run, Wait, ZeroVsi };

    ScriptHost& host_;
    uint64_t line_ = 0;
    const ScriptCommand* command_ = nullptr;
    Running running_ = Running::None;
    uint32_t wanted_ = 0;
    uint32_t left_ = 0;  // event points a wait may still take
    std::string error_;
    std::string failure_;
    std::map<std::string, Checkpoint, std::less<>> checkpoints_;
};
