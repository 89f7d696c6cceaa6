// zr50-run's scripts: drives the instrument from a scenario script with the same inputs the window
// gives it, and writes what a user would watch (serial lines, LCD frames, state dumps). The lines
// are read by the script reader (core/script/script_reader.h) and carried out by the interpreter
// (run/interpreter.h); here is what a whole script does and how the program starts.
//
// One command a line, words separated by blanks; blank lines and lines whose first word starts
// with '#' are skipped. Inputs act at once: while the instrument is on the interpreter only ever
// reads a command when the instrument stands at an event point, which is where the window's
// handlers run too.
//
//   on | off                           click ON / OFF
//   key select|cw|ccw|f1|f2            click a key (the knob keys go through the knob queue)
//   slider pressure|vsi|oat N          move a slider to N, 0..4096
//   calibrate on|off, keyfast on|off   check or uncheck a box
//   tick [N]                           N ticks of the 100 ms blink timer (default 1)
//   run N                              go on for N event points (nothing while off)
//   frame [FILE]                       the LCD as text, or into FILE (.png, .pbm, else text)
//   record FILE | record off           record the LCD into the animated GIF FILE from this event
//                                      point on / end and write it (an open one is written at
//                                      the script's end); each event point shows 50 ms
//   dump                               name=value lines of the whole visible state
//   serial on|off                      resume / stop the serial lines (printed and sent alike)
//   replay FILE | replay off           a flight log becomes the input source / gives it back
//   zero vsi                           the VSI zeroed at rest through the instrument's menu; the
//                                      next line runs once the flight page shows again
//   run forever                        go on until SIGINT or SIGTERM (or the step budget)
//   expect NAME OP VALUE               a dump field compared with VALUE (OP ==, !=, <, <=, >, >=;
//                                      words only with == and !=)
//   expect serial TEXT                 the newest sentence is TEXT, written as printed
//   expect frame FILE                  the LCD equals the frame in FILE (text, PBM or PNG)
//   wait NAME OP VALUE within N        go on until the condition holds, at most N event points
//   wait serial REGEX within N         the same, until the newest sentence matches REGEX
//
// The first line it cannot take ends the run with "zr50-run: line N: " and what was wrong and
// what was expected on the error stream, and exit status 2; output written before stays. A check
// that does not hold says "zr50-run: line N: " with what was expected and found, and ends the run
// with exit status 1 (or lets it go on, with keep_going, and exit 1 at its end).
//
// The output goes out after every command, and while paced or in `run forever` after every serial
// line too, so a program driving zr50-run through pipes reads each answer when it happens.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "core/instrument/instrument_memory.h"
#include "core/script/script_reader.h"

class LiveFeed;
class Session;
class RunReport;
class SerialLine;

namespace zr50run {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_BAD_INPUT = 2;

// Longer lines are refused rather than buffered, so junk input cannot grow memory.
constexpr std::size_t MAX_LINE_LENGTH = MAX_SCRIPT_LINE_LENGTH;
constexpr uint32_t MAX_COUNT = MAX_SCRIPT_COUNT;

// What a SIGINT or SIGTERM handler and the interpreter share. The interpreter arms it for the time
// of a `run forever`; a signal then lands in `received`, and the script ends cleanly after the
// event point it stands at, its later lines not run. An unarmed signal ends the program as it
// always would, so a test script killed half-way never passes.
struct StopSignal {
    volatile std::sig_atomic_t armed = 0;
    volatile std::sig_atomic_t received = 0;  // the signal's number, 0 while none came
};

struct RunOptions {
    // A fuzzer turns this off so `frame FILE` checks its line but writes nothing, and a frame
    // that differs from its `expect frame` writes no pictures.
    bool write_frame_files = true;
    // Where `expect frame` writes the actual frame and the difference picture of a mismatch.
    std::string artifacts_dir = ".";
    // A script that fails leaves the LCD's last 10 s there too, as <prefix>last_10s.gif (kept in a
    // bounded ring of frames while the script runs).
    bool keep_failure_recording = false;
    // Leads the names of those pictures, so the scripts of one run do not overwrite each other's.
    std::string artifact_prefix;
    // A failed check is reported and the script goes on; it still ends with EXIT_FAILED.
    bool keep_going = false;
    // Failures and malformed lines go to the error stream as they happen; off, they are only
    // collected into the result (several scripts report them in their FAIL line).
    bool print_failures = true;
    // 0: unlimited. Otherwise the event points and blink ticks a whole script may take; past it
    // `run` and `tick` do nothing more. A fuzzer bounds the work per input with it.
    uint64_t step_budget = 0;
    // Off for a fuzzer: `replay FILE` and `profile FILE` check their lines but read no file; a
    // built-in minute of level flight at sea level and a two-step profile stand in.
    bool read_flight_logs = true;

    // Where each cycle's sentence also goes (not owned; opened once for all scripts). Nothing
    // when null or not open.
    SerialLine* serial_line = nullptr;
    // The live feed, the input source from the start of each script (not owned; listening).
    LiveFeed* feed = nullptr;
    // Event points at the window's 20 a second in real time, against absolute deadlines.
    bool paced = false;
    // Shared with run_main's SIGINT and SIGTERM handler (null: signals are not looked at).
    StopSignal* stop = nullptr;
    // Where the session's run report (--report) is left when the script ends (not owned). Null:
    // none is wanted.
    RunReport* report = nullptr;
    // The instrument's memory (--memory): the script's program start finds it, and its end leaves
    // the memory there for the next. Null: every script starts as the instrument's first run.
    InstrumentMemory* memory = nullptr;
    // Where the session is written as a script when the script ends (--journal), with its files
    // beside it; empty: nowhere.
    std::string journal;
    // Shown the session as the script ends, before it goes (a test reads its journal).
    std::function<void(const Session&)> at_end;
};

// What the fuzz target runs every input with, and the corpus test too, so both agree: no file is
// written or read (`replay FILE` plays a built-in level minute), every failed check is reported so
// the lines after one are fuzzed too, and the work per input is bounded.
constexpr uint64_t FUZZ_STEP_BUDGET = 20000;
inline RunOptions fuzzing_run_options()
{
    RunOptions options;
    options.write_frame_files = false;
    options.read_flight_logs = false;
    options.keep_going = true;
    options.step_budget = FUZZ_STEP_BUDGET;
    return options;
}

// How a script ended.
struct ScriptResult {
    int status = EXIT_OK;  // EXIT_OK, EXIT_FAILED or EXIT_BAD_INPUT
    // "line N: ..." for each failed check (at most MAX_KEPT_FAILURES) and the malformed line, if
    // any, last; without the "zr50-run: " lead.
    std::vector<std::string> failures;
    uint64_t failure_count = 0;  // all of them, also those not kept
    // The signal that ended its `run forever` (SIGINT, SIGTERM; 0 if none): no later line ran.
    int stopped_by = 0;
};
constexpr std::size_t MAX_KEPT_FAILURES = 100;

// Runs a whole script from program start (all firmware state zero but the memory of
// options.memory, instrument off, lamp red).
ScriptResult check_script(std::istream& script, std::ostream& out, std::ostream& err, const RunOptions& options = {});
// The same, for its exit status alone.
int run_script(std::istream& script, std::ostream& out, std::ostream& err, const RunOptions& options = {});

// The program: `zr50-run [options] [SCRIPT...]`, no SCRIPT or "-" for standard input (`in`).
int run_main(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err);

// A word of a script or command line as a message shows it, and a serial sentence as one printable
// line: the script reader's.
using ::append_escaped;
using ::quote_word;

}  // namespace zr50run
