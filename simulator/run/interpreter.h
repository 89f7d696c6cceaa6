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
#include "core/session/session.h"
#include "display/lcd.h"
#include "run/script.h"

namespace zr50run {

class RunnerPanel;

class Interpreter {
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

private:
    void tick(uint32_t count);
    void run(uint32_t count);
    void run_forever();
    bool frame(std::string_view path);
    bool record(std::string_view path);
    bool record_off();
    void dump();
    bool expect(const ScriptCondition& condition);
    bool expect_serial(std::string_view text);
    bool expect_frame(std::string_view path);
    bool wait(const ScriptCondition& condition, uint32_t limit);
    bool wait_serial(const ScriptCommand& command);
    // The LCD's reading (core/instrument/lcd_reading.h) against a REGEX: anywhere in it, in the menu's
    // selected row, or until it matches.
    bool expect_text(const ScriptCommand& command);
    bool expect_selected(const ScriptCommand& command);
    bool wait_text(const ScriptCommand& command);

    // The input source: the feed of the program, or a replay the script started.
    void start_source();
    bool replay(std::string_view path);
    void replay_off();

    // The bench's inputs in units (bench_commands.cpp): a set point stands as a slider's count,
    // a ramp and a profile are played sources like a replay.
    void set(const ScriptCommand& command);
    void ramp(const ScriptCommand& command);
    void ramp_off();
    bool profile(std::string_view path);
    void profile_off();
    // `zero vsi`: the whole key sequence, event point by event point (bench_commands.cpp).
    bool zero_vsi();
    // A note when a source starts while the instrument holds no VSI zero.
    void note_if_not_zeroed();
    // "zr50-run: line N: note: TEXT" on the error stream, after what was printed before it.
    void note(const std::string& text);

    // Goes on event point by event point until check() holds, at most `limit` of them; check()
    // is asked before each step, so a condition that holds at once takes none.
    template <class Check>
    bool wait_until(uint32_t limit, Check check);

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
