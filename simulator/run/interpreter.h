// zr50-run's interpreter: carries out the commands the script reader made of a script's lines,
// on the instrument, with the same inputs the window gives it, and writes what a user would watch
// (serial lines, LCD frames, state dumps) and what a check found.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "core/script/script_reader.h"
#include "core/session/script_executor.h"
#include "core/session/session.h"
#include "display/lcd.h"
#include "run/script.h"

namespace zr50run {

class RunnerPanel;

class Interpreter final : private ScriptHost {
public:
    // The feed of the options becomes the instrument's input source.
    Interpreter(RunnerPanel& panel, std::ostream& out, std::ostream& err, const RunOptions& options);
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // How zr50-run reads scripts: its commands and its fields.
    static ScriptDialect dialect();

    // Carries out one command; false, with error() saying why, when it cannot (a file it cannot
    // read or write). A check that does not hold is no error: the command was carried out, and
    // failed() says so.
    bool execute(const ScriptCommand& command);
    const std::string& error() const { return error_; }
    bool failed() const { return failed_; }
    // What the failed check expected and found; clears it for the next line.
    std::string take_failure()
    {
        failed_ = false;
        return std::move(failure_);
    }
    // The line being carried out, for the names of the pictures a frame check writes.
    void set_line(uint64_t number) { line_number_ = number; }
    uint64_t line() const { return line_number_; }

    // The script has ended: a recording `record FILE` left open is written now. False, with
    // error() naming the line of its `record`, when it cannot be.
    bool finish_recording();
    // A failed script with keep_failure_recording: the LCD's last 10 s as a GIF into the artifacts
    // folder. `note` says where it went, or why it could not.
    void write_failure_recording(std::string& note) const;
    // The session so far as a script at `path` (--journal); false with error() saying why.
    bool write_session(const std::string& path);

private:
    // What zr50-run does for the one executor (core/session/script_executor.h).
    const char* program_name() const override { return "zr50-run"; }
    Session& session() override { return session_; }
    StateView view() const override;
    SentenceWatch& sentences() override;
    void power(bool on) override;
    void press(KeyCode key) override;
    void move_slider(Slider slider, int32_t count) override;
    void check_box(ScriptVerb box, bool on) override;
    void show_serial(bool on) override;
    bool tick(uint32_t count) override;
    void set_input(double value, SensorUnit unit, const SetPoint& point) override;
    bool shown_frame(LcdFrame& frame, std::string& error) override;
    bool writes_files() const override { return options_.write_frame_files; }
    FrameArtifacts artifacts(uint64_t line) const override;
    void print(std::string_view text) override;
    // "zr50-run: line N: note: TEXT" on the error stream, after what was printed before it.
    void note(const std::string& text) override;
    bool start_source(SourceKind kind, std::string_view text, std::string& error) override;
    bool start_ramp(const ScriptCommand& command, std::string& error) override;
    void stop_source(SourceKind kind) override;
    // A note when a source starts while the instrument holds no VSI zero.
    void source_started(SourceKind kind) override;
    bool record(std::string_view path, std::string& error) override;
    bool record_off(std::string& error) override;
    bool start_zeroing(std::string& error) override;
    ScriptOutcome run_forever() override;

    // The input source: the feed of the program, or a replay or profile the script started
    // (bench_commands.cpp for the bench's).
    void start_source();
    bool replay(std::string_view path, std::string& error);
    bool profile(std::string_view path, std::string& error);
    bool finish_recording_at(std::string& error);

    // Takes up to `count` event points for the executor: fewer once the instrument is off, the
    // budget is spent or a stop signal came.
    ScriptOutcome take_event_points(uint32_t count);

    bool check_failed(std::string message)
    {
        failed_ = true;
        failure_ = std::move(message);
        return true;
    }
    bool fail(std::string message)
    {
        error_ = std::move(message);
        return false;
    }
    // Counts one event point or blink tick against the script's budget; false once it is spent,
    // or once a stop signal came.
    bool take_step();
    bool stop_received() const { return options_.stop != nullptr && options_.stop->received != 0; }

    enum class Step { Taken, Off, NotTaken };
    // Goes on to the next event point, on time when paced. NotTaken: the budget is spent or a
    // stop signal came; Off: the instrument is off (or has just switched off).
    Step step();
    // Sleeps until the next event point is due by the pacer's rule (event_pacer.h), the window's
    // and the page's: the pace never drifts however long a cycle took, and after a stall one event
    // point runs at once and the pace goes on from there. The blink timer runs on the same clock,
    // as the window's does. False when a stop signal woke it.
    bool wait_for_deadline();

    RunnerPanel& panel_;
    std::ostream& out_;
    std::ostream& err_;
    const RunOptions& options_;
    // The instrument on this panel, its sources, recordings and pace (--paced: on
    // CLOCK_MONOTONIC; the pace starts over when the anchor is unset).
    Session session_;
    ScriptExecutor executor_{*this};
    bool paced_anchor_set_ = false;
    std::string error_;
    bool failed_ = false;
    std::string failure_;
    uint64_t steps_taken_ = 0;
    uint64_t line_number_ = 0;
    std::string recording_path_;
    uint64_t recording_line_ = 0;
};

}  // namespace zr50run
