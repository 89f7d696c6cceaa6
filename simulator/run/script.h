// zr50-run's script interpreter: drives the instrument from a scenario script with the same
// inputs the window gives it, and writes what a user would watch (serial lines, LCD frames,
// state dumps).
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
//   dump                               name=value lines of the whole visible state
//   serial on|off                      resume / stop the serial lines
//
// The first line it cannot take ends the run with "zr50-run: line N: " and what was wrong and
// what was expected on the error stream, and exit status 2; output written before stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace zr50run {

constexpr int EXIT_OK = 0;
constexpr int EXIT_BAD_INPUT = 2;

// Longer lines are refused rather than buffered, so junk input cannot grow memory.
constexpr std::size_t MAX_LINE_LENGTH = 4096;
constexpr uint32_t MAX_COUNT = 100'000'000;

struct RunOptions {
    // A fuzzer turns this off so `frame FILE` checks its line but writes nothing.
    bool write_frame_files = true;
    // 0: unlimited. Otherwise the event points and blink ticks a whole script may take; past it
    // `run` and `tick` do nothing more. A fuzzer bounds the work per input with it.
    uint64_t step_budget = 0;
};

// Runs a whole script from program start (all firmware state zero, instrument off, lamp red).
// Returns EXIT_OK or EXIT_BAD_INPUT.
int run_script(std::istream& script, std::ostream& out, std::ostream& err, const RunOptions& options = {});

// The program: `zr50-run [SCRIPT]`, SCRIPT absent or "-" for standard input (`in`).
int run_main(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err);

// A serial sentence as one printable line: \r, \x02, \x03 and \\ as escapes, any other control
// or non-ASCII byte as \xHH.
void append_escaped(std::string& line, const char* sentence, std::size_t length);

}  // namespace zr50run
