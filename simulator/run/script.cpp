#include "run/script.h"

#include <istream>
#include <ostream>
#include <string>
#include <utility>

#include "core/instrument/instrument.h"
#include "core/script/script_reader.h"
#include "run/interpreter.h"
#include "run/runner_panel.h"

namespace zr50run {

namespace {

ScriptResult run_lines(std::istream& script, std::ostream& out, std::ostream& err, const RunOptions& options)
{
    RunnerPanel panel(out, err, options.serial_line);
    // The interpreter's session attaches the panel and lets go of it however the run ends.
    Interpreter interpreter(panel, out, err, options);
    const ScriptDialect dialect = Interpreter::dialect();

    ScriptResult result;
    const auto report = [&](std::string message, int status) {
        if (options.print_failures) {
            out.flush();  // what was printed before comes first
            err << "zr50-run: " << message << '\n';
            err.flush();
        }
        ++result.failure_count;
        // A malformed line ends the script and is always kept.
        if (result.failures.size() < MAX_KEPT_FAILURES || status == EXIT_BAD_INPUT) {
            result.failures.push_back(std::move(message));
        }
        result.status = status;
    };

    // However the script ends: an open recording is written, and a failed script leaves its last
    // seconds of the LCD beside its frame pictures.
    const auto end_script = [&] {
        if (!interpreter.finish_recording() && result.status != EXIT_BAD_INPUT) {
            report("line " + std::to_string(interpreter.line()) + ": " + interpreter.error(), EXIT_BAD_INPUT);
        }
        // The session happened whatever its checks found: it is written all the same.
        if (!options.journal.empty() && !interpreter.write_session(options.journal)) {
            report(interpreter.error(), EXIT_BAD_INPUT);
        }
        std::string note;
        if (result.status != EXIT_OK) {
            interpreter.write_failure_recording(note);
        }
        if (!note.empty() && options.print_failures) {
            out.flush();
            err << "zr50-run: " << note << '\n';
            err.flush();
        }
    };

    std::streambuf* const in = script.rdbuf();
    const auto next_byte = [in]() -> int {
        if (in == nullptr) {
            return -1;
        }
        const int c = in->sbumpc();
        return c == std::char_traits<char>::eof() ? -1 : c;
    };
    std::string line;
    line.reserve(MAX_LINE_LENGTH);
    ScriptCommand command;
    std::string error;
    uint64_t number = 0;
    for (;;) {
        const ScriptLineStatus status = take_script_line(next_byte, line);
        if (status == ScriptLineStatus::End) {
            break;
        }
        ++number;
        const auto where = [number] { return "line " + std::to_string(number) + ": "; };
        if (status == ScriptLineStatus::TooLong) {
            report(where() + script_line_too_long_error(), EXIT_BAD_INPUT);
            end_script();
            return result;
        }
        const ScriptLineKind kind = read_script_line(line, dialect, command, error);
        if (kind == ScriptLineKind::Blank) {
            continue;
        }
        interpreter.set_line(number);
        if (kind == ScriptLineKind::Error || !interpreter.execute(command)) {
            report(where() + (kind == ScriptLineKind::Error ? error : interpreter.error()), EXIT_BAD_INPUT);
            end_script();
            return result;
        }
        // A program reading the output as it comes sees each command's answer before it sends the
        // next; one write per command, not per cycle.
        out.flush();
        if (interpreter.failed()) {
            report(where() + interpreter.take_failure(), EXIT_FAILED);
            if (!options.keep_going) {
                break;
            }
        }
        if (options.stop != nullptr && options.stop->received != 0) {
            result.stopped_by = options.stop->received;
            break;
        }
    }
    end_script();
    out.flush();
    return result;
}

}  // namespace

ScriptResult check_script(std::istream& script, std::ostream& out, std::ostream& err, const RunOptions& options)
{
    firmware_reset_all();
    if (options.memory != nullptr) {
        instrument_memory_restore(*options.memory);
    }
    ScriptResult result = run_lines(script, out, err, options);
    if (options.memory != nullptr) {
        *options.memory = instrument_memory_now();
    }
    return result;
}

int run_script(std::istream& script, std::ostream& out, std::ostream& err, const RunOptions& options)
{
    return check_script(script, out, err, options).status;
}

}  // namespace zr50run
