// zr50-run's options: one table parses them and writes their help, the sources' rows among them.
#include "run/program_options.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/inputs/source_opening.h"
#include "core/script/script_reader.h"

namespace zr50run {

namespace {

// One table parses the options and writes their help, so an option added here shows in --help.
struct Option {
    // Options with a short name can be given either way; find_option compares this character only
    // when it is not '\0'.
    char short_name;  // '\0': long name only
    std::string_view long_name;
    // Decides how parse_arguments reads the option: when this is empty, a value after '=' is an
    // error; otherwise a value is required. The help shows it in angle brackets.
    std::string_view value_name;  // empty: a switch
    std::string_view help;
    // A plain function pointer, which lambdas without captures convert to; that lets the table be
    // constexpr.
    void (*apply)(ProgramOptions&, std::string_view value);
    // An input source's option, from its kind's row; apply is then nullptr.
    std::optional<SourceKind> source = std::nullopt;
};

// The size must follow the number of entries. One too small does not compile, but one too large
// compiles and adds blank entries, which the help would show as a bare "--".
constexpr std::array<Option, 15> options_table = {{
    {'h',
     "help",
     "",
     "Displays help on commandline options.",
     [](ProgramOptions& o, std::string_view) { o.help = true; }},
    {'v',
     "version",
     "",
     "Displays version information.",
     [](ProgramOptions& o, std::string_view) { o.version = true; }},
    {'\0',
     "keep-going",
     "",
     "Runs a script on after a failed check; it still fails.",
     [](ProgramOptions& o, std::string_view) { o.keep_going = true; }},
    {'\0',
     "artifacts",
     "DIR",
     "Writes the actual frame and a difference picture of a failed frame check into DIR (default: the "
     "current folder). Given, a failed script also leaves the LCD's last 10 s there, as last_10s.gif.",
     [](ProgramOptions& o, std::string_view value) {
         // The folder and the fact that it was given are kept apart, because run_main turns on the
         // recording of failed scripts only for a folder named by the user.
         o.artifacts = value;
         o.artifacts_given = true;
     }},
    {'\0',
     "junit",
     "FILE",
     "Writes a JUnit XML report of the scripts to FILE.",
     [](ProgramOptions& o, std::string_view value) { o.junit = value; }},
    {'\0',
     "serial",
     "DEVICE|pty",
     "Also sends each cycle's sentence to the serial port DEVICE, or to a new pseudo-terminal with pty "
     "(its path goes to standard error as 'serial line: PATH').",
     [](ProgramOptions& o, std::string_view value) { o.serial = value; }},
    {'\0',
     "line",
     "BAUD,DPS",
     "Baud rate, data bits, parity and stop bits of --serial (default: 9600,8N1).",
     [](ProgramOptions& o, std::string_view value) { o.line = value; }},
    {'\0',
     "memory",
     "FILE",
     "Keeps the instrument's memory (its VSI zero) in FILE: read before the first script, written after "
     "the last. Without it every script starts as the instrument's first run.",
     [](ProgramOptions& o, std::string_view value) { o.memory = value; }},
    {'\0',
     "report",
     "FILE",
     "Writes the run report of the script to FILE, one HTML page to print: the set-up, a plot of the "
     "altitudes over the run and, for a check-point profile, the check sheet of its holds.",
     [](ProgramOptions& o, std::string_view value) { o.report = value; }},
    {'\0',
     "journal",
     "FILE",
     "Writes the session to FILE as a script that does it again, when the script ends (also when SIGINT or "
     "SIGTERM ends run forever): its last frame and a live feed's flight log go beside it. For a paced or "
     "live run.",
     [](ProgramOptions& o, std::string_view value) { o.journal = value; }},
    {'\0',
     "sheet-csv",
     "FILE",
     "Writes the check sheet's rows to FILE as CSV, one line per hold.",
     [](ProgramOptions& o, std::string_view value) { o.sheet_csv = value; }},
    {'\0',
     "sheet-junit",
     "FILE",
     "Writes the check sheet to FILE as JUnit XML, one case per hold.",
     [](ProgramOptions& o, std::string_view value) { o.sheet_junit = value; }},
    {'\0',
     "tolerance",
     "FT",
     "How far the sent altitude may lie from the shown one at a hold of the check sheet (default: the "
     "profile's tolerance line, else 125 ft).",
     [](ProgramOptions& o, std::string_view value) { o.tolerance = value; }},
    {'\0',
     "decode",
     "FILE",
     "Decodes the sentences captured in FILE (- for standard input) as a receiver reads them, one line each, "
     "and runs no script. Exit status 1 when any is refused.",
     [](ProgramOptions& o, std::string_view value) { o.decode = value; }},
    {'\0',
     "paced",
     "",
     "Runs the splash frames and cycles at 20 a second in real time, as the instrument does.",
     [](ProgramOptions& o, std::string_view) { o.paced = true; }},
}};

// zr50-run's sources from the command line are the live ones: a played source is a script's.
std::vector<SourceKind> program_source_kinds()
{
    // Keeps the order of source_kinds(). A live kind whose row has an empty option name is left
    // out, as it cannot be asked for on the command line.
    std::vector<SourceKind> kinds;
    for (const SourceKindRow& row : source_kinds()) {
        if (row.timing == SourceTiming::Live && *row.option != '\0') {
            kinds.push_back(row.kind);
        }
    }
    return kinds;
}

// The table above with the source options after --line, their help from their rows.
const std::vector<Option>& all_options()
{
    // Option holds its help as a string_view, so the texts made here need an owner that lives as
    // long as the list. This static is therefore initialised before `options`, which points into
    // it.
    static const std::vector<std::string> helps = [] {
        std::vector<std::string> texts;
        for (const SourceKind kind : program_source_kinds()) {
            texts.push_back(source_option_help(kind, program_source_kinds(), ", from the start of each script"));
        }
        return texts;
    }();
    // Built once, at the first call. find_option returns pointers into this vector, which stay
    // valid because it is not changed afterwards.
    static const std::vector<Option> options = [] {
        std::vector<Option> list;
        for (const Option& option : options_table) {
            list.push_back(option);
            if (option.long_name != "line") {
                continue;
            }
            // The same call that `helps` was made from, in the same order, so helps[i] is the text
            // of kinds[i].
            const std::vector<SourceKind> kinds = program_source_kinds();
            for (std::size_t i = 0; i < kinds.size(); ++i) {
                const SourceKindRow& row = source_kind_row(kinds[i]);
                // These entries have a source and no apply function, so parse_arguments must test
                // `source` before it calls apply.
                list.push_back({'\0', row.option, row.value_name, helps[i], nullptr, row.kind});
            }
        }
        return list;
    }();
    return options;
}

constexpr std::string_view DESCRIPTION =
    "Runs the instrument's firmware without a window, driven and checked by scripts.";
constexpr std::string_view ARGUMENT_NAME = "SCRIPT";
constexpr std::string_view ARGUMENT_SYNTAX = "[SCRIPT...]";
constexpr std::string_view ARGUMENT_HELP =
    "Scenario scripts to run, each from program start; none or - for standard input.";

// Gives "-h, --help" for a switch with a short name and "--junit <FILE>" for a long name with a
// value. help_text measures these same strings to find the column width.
std::string option_names(const Option& option)
{
    std::string names;
    if (option.short_name != '\0') {
        names += '-';
        names += option.short_name;
        names += ", ";
    }
    names += "--";
    names += option.long_name;
    if (!option.value_name.empty()) {
        names.append(" <").append(option.value_name).append(">");
    }
    return names;
}

// One entry of the help as Qt's command line parser lays it out: names in a column `width` wide
// after two blanks, the description beside them, wrapped at blanks within 79 columns.
void put_help_entry(std::string& text, std::string_view names, std::size_t width, std::string_view description)
{
    // What is left for the description after two blanks, the column and one blank: a width of 30
    // leaves 79 - 33 = 46. The width must stay below 76, or no room is left and the unsigned
    // subtraction comes to 0 or wraps; help_text allows 50 at most.
    const std::size_t room = 79 - (2 + width + 1);
    bool first = true;
    do {
        std::size_t take = description.size();
        if (take > room) {
            // The search starts at index `room` itself, so a word that ends exactly at the edge
            // still fits. With room 10, "Writes the check" has a blank at 10 and the line takes
            // "Writes the".
            const std::size_t blank = description.rfind(' ', room);
            // Without a blank to break at, the word is cut at the edge. A blank at 0 counts as
            // none, since taking nothing would keep the loop from ending.
            take = blank == std::string_view::npos || blank == 0 ? room : blank;
        }
        // Only the first line carries the names; the lines after it have an empty column of the
        // same width. Names longer than the column are not cut but push their own description to
        // the right.
        std::string column(first ? names : std::string_view());
        column.resize(std::max(column.size(), width), ' ');
        text.append("  ").append(column).append(" ").append(description.substr(0, take)).append("\n");
        description.remove_prefix(take);
        // The blanks at the break are dropped, so the next line starts with a word.
        while (!description.empty() && description.front() == ' ') {
            description.remove_prefix(1);
        }
        first = false;
    } while (!description.empty());
}

// Names must match in full: a long name cannot be shortened, and short options cannot be joined,
// so "-hv" is unknown. The caller has already cut off "=VALUE".
const Option* find_option(std::string_view arg)
{
    for (const Option& option : all_options()) {
        if (arg.size() == 2 && arg[0] == '-' && option.short_name != '\0' && arg[1] == option.short_name) {
            return &option;
        }
        if (arg.substr(0, 2) == "--" && arg.substr(2) == option.long_name) {
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

std::string help_text()
{
    std::size_t longest = ARGUMENT_NAME.size();
    for (const Option& option : all_options()) {
        longest = std::max(longest, option_names(option).size());
    }
    // One more than the longest names, which leaves two blanks before the description: 21
    // characters give a column of 22. The cap of 50 leaves the descriptions at least 26 columns.
    const std::size_t width = std::min<std::size_t>(50, longest + 1);
    std::string text;
    text.append("Usage: ").append(PROGRAM).append(" [options] ").append(ARGUMENT_SYNTAX).append("\n");
    text.append(DESCRIPTION).append("\n\nOptions:\n");
    for (const Option& option : all_options()) {
        put_help_entry(text, option_names(option), width, option.help);
    }
    text.append("\nArguments:\n");
    put_help_entry(text, ARGUMENT_NAME, width, ARGUMENT_HELP);
    return text;
}

// Goes through the arguments once, from left to right, and stops at the first it cannot take; what
// was read before it stays in `options`. Scripts and options may be mixed.
bool parse_arguments(int argc, const char* const* argv, ProgramOptions& options, std::string& error)
{
    bool only_scripts = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" is standard input and not an option. The test for an empty argument must come
        // before the look at its first character.
        if (only_scripts || arg == "-" || arg.empty() || arg[0] != '-') {
            options.scripts.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            only_scripts = true;
            continue;
        }
        // Only long options take a value after '='. In "--line=9600,8N1" the sign is at 6, so the
        // name is "--line" and the value "9600,8N1". Without the sign, npos makes the name the
        // whole argument.
        const std::size_t equals = arg.substr(0, 2) == "--" ? arg.find('=') : std::string_view::npos;
        const std::string_view name = arg.substr(0, equals);
        const Option* option = find_option(name);
        if (option == nullptr) {
            error = "unknown option " + quote_word(name);
            return false;
        }
        std::string_view value;
        if (option->value_name.empty()) {
            if (equals != std::string_view::npos) {
                error = "option " + quote_word(name) + " takes no value";
                return false;
            }
        } else if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            // The next argument is the value whatever it looks like, which is what lets "--decode
            // -" name standard input. Advancing i keeps it from being read again as a script.
            value = argv[++i];
        } else {
            error = "option " + quote_word(name) + " is missing its value " + std::string(option->value_name);
            return false;
        }
        if (option->source) {
            // Each source given is noted, even a second one, so that open_outside can refuse the
            // combination; only the last text is kept.
            options.sources_given.push_back(*option->source);
            options.source_text = value;
        } else {
            // The table's functions assign, so an option given twice keeps its last value.
            option->apply(options, value);
        }
    }
    return true;
}

}  // namespace zr50run
