// zr50-run as a program: its help and version, one script or several with a summary,
// and the JUnit report.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/inputs/source_opening.h"
#include "core/instrument/instrument_memory.h"
#include "core/instrument/serial_line.h"
#include "core/report/run_report.h"
#include "core/text/file_bytes.h"
#include "core/text/file_save.h"
#include "core/text/outside_text.h"
#include "core/text/xml_text.h"
#include "run/program_options.h"
#include "run/script.h"

#ifndef ZR50_VERSION
#error "ZR50_VERSION must be set to the project's version"
#endif

namespace zr50run {

namespace {

// ---- the outside world ----------------------------------------------------------------------

// The handler's only reader is the interpreter, through RunOptions::stop.
StopSignal stop_signal;
// The live source of the options (X-Plane is told to stop sending) when a signal ends the program.
const LiveFeed* signal_feed = nullptr;

// It is reached for SIGINT and SIGTERM only while a StopSignalHandlers exists. It splits two cases
// by stop_signal.armed: note the signal and go on, or end the program by that same signal, so that
// the parent process sees a death by signal and not an exit status.
extern "C" void on_stop_signal(int number)
{
    if (stop_signal.armed != 0) {
        // Only the number is stored here. The interpreter's step loop looks at received and stops
        // by itself, so the script still ends in the ordinary way and its reports are written.
        stop_signal.received = number;
        return;
    }
    // Outside `run forever` the signal does what it always did: end the program, X-Plane told
    // first (the stop requests are ready-made: sendto alone).
    if (signal_feed != nullptr) {
        // The feed is told before the default action is restored, because nothing runs after that:
        // a death by signal calls no destructors. The raised signal stays blocked while this
        // handler runs and strikes when it returns.
        signal_feed->stop_from_signal();
    }
    ::signal(number, SIG_DFL);
    ::raise(number);
}

// SIGINT and SIGTERM go to on_stop_signal for the program's run, and back to what they were after.
// No SA_RESTART: the paced sleep must wake. `feed` (or nullptr) is told to stop by a signal that
// ends the program.
class StopSignalHandlers {
public:
    // Feed and flags are set before the first sigaction call, since a signal may arrive the moment
    // a handler is installed and on_stop_signal reads all of them.
    explicit StopSignalHandlers(const LiveFeed* feed)
    {
        signal_feed = feed;
        stop_signal.armed = 0;
        stop_signal.received = 0;
        struct sigaction action {};
        action.sa_handler = on_stop_signal;
        // The empty mask blocks no further signals during the handler. The signal being handled is
        // blocked by the system anyway, but a SIGTERM may still interrupt the handling of a
        // SIGINT.
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &previous_int_);
        ::sigaction(SIGTERM, &action, &previous_term_);
    }
    ~StopSignalHandlers()
    {
        ::sigaction(SIGINT, &previous_int_, nullptr);
        ::sigaction(SIGTERM, &previous_term_, nullptr);
        // Cleared only after the old handlers are back, so on_stop_signal cannot run with a feed
        // that is about to go.
        signal_feed = nullptr;
    }
    // A copy would restore the previous handlers a second time when it is destroyed, so there is
    // none.
    StopSignalHandlers(const StopSignalHandlers&) = delete;
    StopSignalHandlers& operator=(const StopSignalHandlers&) = delete;

private:
    struct sigaction previous_int_ {};
    struct sigaction previous_term_ {};
};

// Opens what the options name, once for every script: the live source through its kind's row.
// False with a one-line message.
bool open_outside(const ProgramOptions& program,
                  SerialLine& line,
                  std::unique_ptr<DrivingSource>& source,
                  std::ostream& err,
                  std::string& error)
{
    // The line settings are parsed even without --serial, so a malformed --line is refused in
    // either case and before any source or device is opened.
    LineSettings settings;
    std::string reason;
    if (!parse_line_settings(program.line, settings, reason)) {
        error = "--line " + quote_word(program.line) + ": " + reason;
        return false;
    }
    // The refusal text doubles as the result: empty means that the sources given can be used
    // together. It goes straight into `error`, which stays empty on the way to success.
    error = one_source_refusal(program.sources_given);
    if (!error.empty()) {
        return false;
    }
    // The source first: once `serial line: PATH` is out, a sender may start.
    if (!program.sources_given.empty()) {
        // parse_arguments keeps every source kind given but only the last one's text, so the last
        // kind is the one that belongs to source_text.
        const SourceKind kind = program.sources_given.back();
        Opening<DrivingSource> opening = open_source(kind, SourceText{program.source_text});
        if (!opening.ok()) {
            // The option's name comes from the same row that the option table was built from, so
            // the message names the option as the user typed it.
            error = "--" + std::string(source_kind_row(kind).option) + ": " + opening.reason;
            return false;
        }
        source = std::move(opening.source);
    }
    // Without --serial the line is left as it was constructed, and run_main then hands the scripts
    // a null serial_line instead of it.
    if (!program.serial.empty() && !open_serial_destination(line, program.serial, settings, err, reason)) {
        error = "--serial: " + reason;
        return false;
    }
    return true;
}

// ---- the scripts --------------------------------------------------------------------------

struct ScriptRecord {
    // The name as given on the command line, "-" for standard input. PASS and FAIL lines and the
    // JUnit test case show it.
    std::string name;
    ScriptResult result;
    // Elapsed time and not processor time, so the sleeps of a paced run count.
    double seconds = 0;
};

// Makes the result of a script that could not be opened look like one that ran and failed: one
// message and a count of one. report_script and junit_report take the first or last message
// without asking whether there is one, so the list must not be empty.
ScriptResult unreadable(const std::string& message, std::ostream& err, const RunOptions& options)
{
    // With several scripts print_failures is off and report_script writes the message after FAIL;
    // printing it here too would show it twice.
    if (options.print_failures) {
        err << PROGRAM << ": " << message << '\n';
    }
    ScriptResult result;
    result.status = EXIT_BAD_INPUT;
    result.failure_count = 1;
    result.failures.push_back(message);
    return result;
}

ScriptResult run_one(
    const std::string& name, std::istream& in, std::ostream& out, std::ostream& err, const RunOptions& options)
{
    if (name == "-") {
        return check_script(in, out, err, options);
    }
    std::error_code ec;
    // Asked first because opening a directory for reading can succeed on Linux and fail only at
    // the first read. The error_code form does not throw: a missing file gives false here and is
    // reported by the open below.
    if (std::filesystem::is_directory(name, ec)) {
        return unreadable(
            "cannot open script " + quote_word(name) + ": it is a directory; expected a script file", err, options);
    }
    std::ifstream file(name, std::ios::binary);
    if (!file) {
        return unreadable("cannot open script " + quote_word(name) + ": " + std::strerror(errno) +
                              "; expected a readable script file",
                          err,
                          options);
    }
    return check_script(file, out, err, options);
}

// Used only when several scripts run. A status other than EXIT_OK must come with at least one
// message, since the FAIL line takes the first; the others follow indented.
void report_script(std::ostream& err, const ScriptRecord& record)
{
    const ScriptResult& r = record.result;
    if (r.status == EXIT_OK) {
        err << "PASS " << shown_as_written(record.name) << '\n';
        return;
    }
    err << "FAIL " << shown_as_written(record.name) << ": " << r.failures.front() << '\n';
    for (std::size_t i = 1; i < r.failures.size(); ++i) {
        err << "  " << r.failures[i] << '\n';
    }
    // failure_count may be larger than the list of messages. With 25 failures counted and 20
    // messages kept, the line reads "and 5 more". The comparison also keeps the unsigned
    // subtraction from wrapping.
    if (r.failure_count > r.failures.size()) {
        err << "  and " << (r.failure_count - r.failures.size()) << " more\n";
    }
}

// ---- the JUnit report -----------------------------------------------------------------------

std::string seconds_text(double seconds)
{
    // Three decimals, rounded: 2.0716 becomes "2.072".
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

std::string junit_report(const std::vector<ScriptRecord>& records)
{
    // A script counts as a failure when a check did not hold and as an error when its status is
    // EXIT_BAD_INPUT, never as both. Three scripts with one of each and one passed give tests 3,
    // failures 1, errors 1.
    std::size_t failures = 0;
    std::size_t errors = 0;
    double total = 0;
    for (const ScriptRecord& r : records) {
        failures += r.result.status == EXIT_FAILED ? 1 : 0;
        errors += r.result.status == EXIT_BAD_INPUT ? 1 : 0;
        total += r.seconds;
    }
    // There is a single suite, so the same attributes serve the outer and the inner element. The
    // number of tests is that of the scripts that ran: those after a stop signal have no record.
    const std::string counts = "tests=\"" + std::to_string(records.size()) + "\" failures=\"" +
                               std::to_string(failures) + "\" errors=\"" + std::to_string(errors) + "\" time=\"" +
                               seconds_text(total) + "\"";
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<testsuites name=\"zr50-run\" " + counts + ">\n";
    xml += "  <testsuite name=\"zr50-run\" " + counts + " skipped=\"0\">\n";
    for (const ScriptRecord& r : records) {
        xml += "    <testcase classname=\"zr50-run\" name=\"";
        append_xml_escaped(xml, r.name);
        xml += "\" time=\"" + seconds_text(r.seconds) + "\"";
        if (r.result.status == EXIT_OK) {
            xml += "/>\n";
            continue;
        }
        // The closing tag is chosen by this same flag further down, so the element name matches at
        // both ends. A script that could not be opened has one message, and there the first and
        // the last are the same.
        const bool error = r.result.status == EXIT_BAD_INPUT;
        // The element's message is the one the FAIL line shows (for an error, the line it could
        // not take); its text lists every message.
        const std::string& message = error ? r.result.failures.back() : r.result.failures.front();
        xml += ">\n      <";
        xml += error ? "error" : "failure";
        xml += " type=\"";
        xml += error ? "malformed" : "check";
        xml += "\" message=\"";
        append_xml_escaped(xml, message);
        xml += "\">";
        // The messages are joined by line breaks, with none before the first, and escaped one by
        // one, as they may quote text of the script.
        for (std::size_t i = 0; i < r.result.failures.size(); ++i) {
            if (i > 0) {
                xml += '\n';
            }
            append_xml_escaped(xml, r.result.failures[i]);
        }
        xml += "</";
        xml += error ? "error" : "failure";
        xml += ">\n    </testcase>\n";
    }
    xml += "  </testsuite>\n</testsuites>\n";
    return xml;
}

// ---- the receiver's side --------------------------------------------------------------------

// "3: #AL +00403T+25D8<CR>: 403 ft, GARMIN AT", or the reason it is refused.
std::string decoded_line(std::size_t number, std::string_view sentence)
{
    // A refused sentence has no altitude to show, so its line ends with the reason and the fields
    // below are left alone.
    const DecodedSentence d = decode_sentence(sentence);
    std::string line = std::to_string(number) + ": " + printable_sentence(sentence) + ": ";
    if (!d.ok) {
        return line + "refused: " + d.error + "\n";
    }
    line += std::to_string(d.altitude_ft) + " ft, " + receiver_format_name(d.format);
    if (d.has_qnh) {
        // to_string writes a minus but no plus, so the plus is added for a climb only: 500 gives
        // "+500 ft/min", -500 gives "-500 ft/min" and 0 gives "0 ft/min".
        line += ", QNH altitude " + std::to_string(d.qnh_altitude_ft) + " ft, QNH " + std::to_string(d.qnh_hpa) +
                " hPa, " + (d.vsi_fpm > 0 ? "+" : "") + std::to_string(d.vsi_fpm) + " ft/min";
    }
    return line + "\n";
}

// Reads the whole capture into memory, splits it into sentences and prints one line for each, then
// a summary. Input that cannot be read or is too large gives EXIT_BAD_INPUT before any line is
// printed.
int decode_capture(const std::string& path, std::istream& in, std::ostream& out, std::ostream& err)
{
    std::string bytes;
    if (path == "-") {
        char buffer[4096];
        // The last, short read fails but still delivers bytes, hence the test of gcount. For 5000
        // bytes the rounds bring 4096, then 904; the next read brings 0 and ends the loop.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
            bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
            // Checked after each block, so an endless input is given up at most one buffer past
            // the limit. Input of exactly CAPTURE_MAX_BYTES is still taken.
            if (bytes.size() > CAPTURE_MAX_BYTES) {
                err << PROGRAM << ": --decode: standard input is larger than " << CAPTURE_MAX_BYTES / (1024 * 1024)
                    << " MB\n";
                return EXIT_BAD_INPUT;
            }
        }
    } else {
        std::string error;
        if (!read_file_bytes(
                path, CAPTURE_MAX_BYTES, std::to_string(CAPTURE_MAX_BYTES / (1024 * 1024)) + " MB", bytes, error)) {
            err << PROGRAM << ": --decode: " << error << '\n';
            return EXIT_BAD_INPUT;
        }
    }
    std::size_t number = 0;
    std::size_t refused = 0;
    for (const std::string_view sentence : split_captured_sentences(bytes)) {
        const std::string line = decoded_line(++number, sentence);
        // decoded_line returns only text, so the sentence is decoded again here to count the
        // refused ones.
        refused += decode_sentence(sentence).ok ? 0 : 1;
        out << line;
    }
    out << number << (number == 1 ? " sentence" : " sentences") << ": " << number - refused << " read, " << refused
        << " refused\n";
    out.flush();
    // A capture without a single sentence fails too: its summary is "0 sentences: 0 read, 0
    // refused", and that proves nothing about the sender.
    return refused == 0 && number > 0 ? EXIT_OK : EXIT_FAILED;
}

// The report's files, each named by an option; false with `error` at the first it cannot write.
bool write_report_files(const ProgramOptions& program, const RunReport& report, double tolerance_ft, std::string& error)
{
    // One setup for all the files, so they carry the same date even when the minute changes while
    // they are written.
    ReportSetup setup;
    setup.tolerance_ft = tolerance_ft;
    setup.program = std::string(PROGRAM) + " " + ZR50_VERSION;
    setup.date = utc_minute_text();
    setup.line = program.line;
    // Each option's path stands beside the function that makes its content. An option not given
    // has an empty path and its function is not called. Files written before a failure stay.
    const std::pair<const std::string*, std::string (*)(const RunReport&, const ReportSetup&)> files[] = {
        {&program.report, report_html}, {&program.sheet_csv, report_csv}, {&program.sheet_junit, report_junit}};
    for (const auto& [path, write] : files) {
        std::string reason;
        if (!path->empty() && !save_file_bytes(*path, write(report, setup), reason)) {
            error = "cannot write the report " + quote_path(*path) + ": " + reason;
            return false;
        }
    }
    return true;
}

// Why the session could not be written to `path` at the end, found before anything runs: empty
// when it can be.
std::string journal_file_refusal(const std::string& path)
{
    namespace fs = std::filesystem;
    const std::string kind = special_file_kind(path);
    if (!kind.empty()) {
        return kind + "; expected a file to write the session into";
    }
    // A bare file name such as "run.txt" has an empty parent path, which stands for the current
    // folder and is replaced by "." so that the checks below have something to look at.
    const fs::path folder = fs::path(path).parent_path().empty() ? fs::path(".") : fs::path(path).parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        return "there is no folder " + quote_path(folder.string()) + "; expected a file in a folder";
    }
    // Its frame and flight logs are written beside it, as temporaries renamed into place.
    if (::access(folder.c_str(), W_OK) != 0) {
        return std::string("its folder cannot be written: ") + std::strerror(errno) +
               "; expected a folder to write the session into";
    }
    return {};
}

}  // namespace

// Options that can be refused are checked before the source, the serial line or a script is
// touched. After the scripts, the summary, the memory file, the run report and the JUnit file
// follow in that order. The exit status is the highest that came up.
int run_main(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err)
{
    ProgramOptions program;
    std::string error;
    if (!parse_arguments(argc, argv, program, error)) {
        err << PROGRAM << ": " << error << '\n' << help_text();
        return EXIT_BAD_INPUT;
    }
    if (program.help) {
        out << help_text();
        return EXIT_OK;
    }
    if (program.version) {
        out << PROGRAM << ' ' << ZR50_VERSION << '\n';
        return EXIT_OK;
    }
    // Decoding takes the place of the scripts: the options for scripts, sources and the serial
    // line are not looked at.
    if (!program.decode.empty()) {
        return decode_capture(program.decode, in, out, err);
    }
    // Standard input is put in the list as a script, so the code below needs no case for an empty
    // list and counts it as one script.
    if (program.scripts.empty()) {
        program.scripts.emplace_back("-");
    }
    const bool reporting = !program.report.empty() || !program.sheet_csv.empty() || !program.sheet_junit.empty();
    // Stays 0 when --tolerance is absent; a value given is at least 1, so 0 cannot be mistaken for
    // one.
    double tolerance_ft = 0;
    // The lower bound is written as a negation so that a value that is not a number would be
    // refused as well. 1 and 1000 are taken; 0.5 and 1000.5 are not.
    if (!program.tolerance.empty() && (read_number(program.tolerance, tolerance_ft) != DecimalStatus::Ok ||
                                       !(tolerance_ft >= 1.0) || tolerance_ft > 1000.0)) {
        err << PROGRAM << ": --tolerance " << quote_word(program.tolerance) << ": expected 1 to 1000 ft\n";
        return EXIT_BAD_INPUT;
    }
    if (reporting && program.scripts.size() > 1) {
        err << PROGRAM << ": --report, --sheet-csv and --sheet-junit take one script: the report is of one run\n";
        return EXIT_BAD_INPUT;
    }
    if (!program.journal.empty()) {
        if (program.scripts.size() > 1) {
            err << PROGRAM << ": --journal takes one script: the journal is of one session\n";
            return EXIT_BAD_INPUT;
        }
        // Asked before the run because the journal is written at its end, when a session that took
        // long would otherwise be lost to a wrong path.
        const std::string refusal = journal_file_refusal(program.journal);
        if (!refusal.empty()) {
            err << PROGRAM << ": --journal " << quote_path(program.journal) << ": " << refusal << '\n';
            return EXIT_BAD_INPUT;
        }
    }
    RunReport report;
    SerialLine line;
    std::unique_ptr<DrivingSource> source;  // ends with the program: X-Plane is told to stop sending
    if (!open_outside(program, line, source, err, error)) {
        err << PROGRAM << ": " << error << '\n';
        err.flush();
        return EXIT_BAD_INPUT;
    }
    // Every kind of the options is live.
    LiveFeed* live = dynamic_cast<LiveFeed*>(source.get());
    // Declared after `source`, so it is destroyed first: the old handlers are back before the feed
    // that on_stop_signal points to is gone. `live` is null without a source.
    const StopSignalHandlers handlers(live);

    // One script behaves as zr50-run always has: its messages as they happen, no summary.
    const bool several = program.scripts.size() > 1;
    // One memory for the whole program. With --memory each script gets a pointer to it, so what
    // one script leaves there the next one starts with.
    InstrumentMemory memory = FIRST_RUN_MEMORY;
    if (!program.memory.empty()) {
        const InstrumentMemoryFile kept = load_instrument_memory(program.memory);
        // A refusal ends the program before any script runs, and the file is left as it is. A note
        // is only passed on, and the memory that came with it is used.
        if (!kept.refusal.empty()) {
            err << PROGRAM << ": --memory: " << kept.refusal << '\n';
            err.flush();
            return EXIT_BAD_INPUT;
        }
        if (!kept.note.empty()) {
            err << PROGRAM << ": note: " << kept.note << '\n';
        }
        memory = kept.memory;
    }
    std::vector<ScriptRecord> records;
    records.reserve(program.scripts.size());
    for (const std::string& name : program.scripts) {
        RunOptions options;
        options.keep_going = program.keep_going;
        options.artifacts_dir = program.artifacts;
        // The recording of a failed script needs --artifacts on the command line; the default
        // folder alone does not bring it.
        options.keep_failure_recording = program.artifacts_given;
        options.print_failures = !several;
        options.serial_line = program.serial.empty() ? nullptr : &line;
        options.feed = live;
        options.paced = program.paced;
        options.stop = &stop_signal;
        options.memory = program.memory.empty() ? nullptr : &memory;
        options.report = reporting ? &report : nullptr;
        options.journal = program.journal;
        if (several) {
            // Keeps the pictures of different scripts apart in one folder: "checks/climb.txt"
            // gives the prefix "climb_".
            options.artifact_prefix = std::filesystem::path(name).stem().string() + "_";
        }
        const auto start = std::chrono::steady_clock::now();
        ScriptRecord record{name, run_one(name, in, out, err, options), 0};
        record.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // What the script printed goes out before its PASS or FAIL line, so the two streams keep
        // their order on a terminal.
        out.flush();
        if (several) {
            report_script(err, record);
        }
        // Read before the record is moved into the list.
        const bool stopped = record.result.stopped_by != 0;
        records.push_back(std::move(record));
        if (stopped) {
            break;  // SIGINT or SIGTERM: no further script either
        }
    }

    std::size_t passed = 0;
    int status = EXIT_OK;
    for (const ScriptRecord& r : records) {
        passed += r.result.status == EXIT_OK ? 1 : 0;
        // A later script that passes cannot lower the status an earlier one set.
        status = std::max(status, r.result.status);
    }
    if (several) {
        err << passed << " passed, " << records.size() - passed << " failed\n";
    }
    if (!program.memory.empty()) {
        std::string reason;
        // Written whatever the scripts' status, also after a stop signal. A failure to write sets
        // the status but does not return, so the reports below are still written.
        if (!save_file_bytes(program.memory, instrument_memory_text(memory), reason, FileSave::Devices::Refused)) {
            err << PROGRAM << ": cannot write the instrument's memory " << quote_path(program.memory) << ": " << reason
                << '\n';
            status = EXIT_BAD_INPUT;
        }
    }
    if (reporting && !write_report_files(program, report, tolerance_ft, error)) {
        err << PROGRAM << ": " << error << '\n';
        status = EXIT_BAD_INPUT;
    }
    if (!program.junit.empty()) {
        std::string reason;
        if (!save_file_bytes(program.junit, junit_report(records), reason)) {
            err << PROGRAM << ": cannot write JUnit report " << quote_word(program.junit) << ": " << reason << '\n';
            return EXIT_BAD_INPUT;
        }
    }
    err.flush();
    return status;
}

}  // namespace zr50run
