// What the script fuzz target checks of every input, and the corpus test of every seed, so the two
// cannot drift apart.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/script/script_reader.h"
#include "core/script/state_fields.h"
#include "run/interpreter.h"

// The number of failure lines of `err` if every line is a "zr50-run: line N: " line, else -1. A
// note ("zr50-run: line N: note: ...", a set point held at the converter's end) is no failure.
inline long failure_lines(const std::string& err)
{
    if (!err.empty() && err.back() != '\n') {
        return -1;
    }
    long lines = 0;
    for (std::size_t start = 0; start < err.size(); start = err.find('\n', start) + 1) {
        if (err.compare(start, 15, "zr50-run: line ") != 0) {
            return -1;
        }
        std::size_t after = start + 15;
        while (after < err.size() && err[after] >= '0' && err[after] <= '9') {
            ++after;
        }
        lines += err.compare(after, 8, ": note: ") == 0 ? 0 : 1;
    }
    return lines;
}

// Every line of `text` read as zr50-run and as the window read it: a refused line has one line of
// printable text for its message, and both programs read it alike, apart from the commands that
// only one of them has. Returns what broke, or an empty text.
inline std::string reader_contract_broken(std::string_view text)
{
    const ScriptDialect runner = zr50run::Interpreter::dialect();
    // The window names the same fields (core/script/state_fields.h).
    constexpr ScriptDialect window{ScriptProgram::Window, find_script_field};
    const auto printable = [](const std::string& message) {
        if (message.empty()) {
            return false;
        }
        for (const char c : message) {
            if (c < 0x20 || c > 0x7E) {
                return false;
            }
        }
        return true;
    };
    const auto only_one_program = [](ScriptLineKind kind, const std::string& error) {
        return kind == ScriptLineKind::Error && error.find(" is a command of ") != std::string::npos;
    };
    std::size_t pos = 0;
    std::string line;
    ScriptCommand as_runner;
    ScriptCommand as_window;
    for (uint64_t number = 1; take_script_line(text, pos, line) == ScriptLineStatus::Line; ++number) {
        std::string runner_error;
        std::string window_error;
        const ScriptLineKind r = read_script_line(line, runner, as_runner, runner_error);
        const ScriptLineKind w = read_script_line(line, window, as_window, window_error);
        const std::string where = "line " + std::to_string(number) + ": ";
        if ((r == ScriptLineKind::Error && !printable(runner_error)) ||
            (w == ScriptLineKind::Error && !printable(window_error))) {
            return where + "a message that is no printable line";
        }
        if (only_one_program(r, runner_error) || only_one_program(w, window_error)) {
            continue;
        }
        if (r != w || runner_error != window_error ||
            (r == ScriptLineKind::Command && as_runner.verb != as_window.verb)) {
            return where + "read otherwise by zr50-run (" + runner_error + ") and the window (" + window_error + ")";
        }
    }
    return {};
}
