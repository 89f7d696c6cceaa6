#include "core/script/script_reader.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/script/script_words.h"

namespace script_words {

// ---- words ----------------------------------------------------------------------------------

// Splits "HEAD... within N" into HEAD (blanks kept) and the last two words.
bool split_within(std::string_view text, std::string_view& head, std::string_view& within, std::string_view& count)
{
    std::array<std::string_view, 2> tail{};
    for (auto it = tail.rbegin(); it != tail.rend(); ++it) {
        const std::size_t end = text.size();
        std::size_t start = end;
        while (start > 0 && !is_blank(text[start - 1])) {
            --start;
        }
        if (start == end || start == 0) {
            return false;
        }
        *it = text.substr(start);
        text = text.substr(0, start);
        while (!text.empty() && is_blank(text.back())) {
            text.remove_suffix(1);
        }
    }
    head = text;
    within = tail[0];
    count = tail[1];
    return !head.empty();
}

// ---- numbers --------------------------------------------------------------------------------

// A whole decimal number 0..max, digits only (words are never empty).
bool parse_count(std::string_view word, uint32_t max, uint32_t& value, std::string& error)
{
    uint64_t whole = 0;
    switch (read_whole(word, max, whole)) {
    case WholeStatus::Ok:
        value = static_cast<uint32_t>(whole);
        return true;
    case WholeStatus::NotDigits:
        error = quote_word(word) + " is not a whole decimal number";
        break;
    case WholeStatus::TooBig:
        error = quote_word(word) + " is out of range";
        break;
    }
    error += "; expected a whole decimal number 0.." + std::to_string(max);
    return false;
}

// A whole decimal number with an optional '-', up to 18 digits (any field's range fits).
bool parse_signed(std::string_view word, long long& value)
{
    const bool negative = !word.empty() && word.front() == '-';
    const std::string_view digits = negative ? word.substr(1) : word;
    if (digits.empty() || digits.size() > 18) {
        return false;
    }
    long long v = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + (c - '0');
    }
    value = negative ? -v : v;
    return true;
}

}  // namespace script_words

namespace {

using namespace script_words;

// ---- the commands ---------------------------------------------------------------------------

using Reader = bool (*)(const Words&, const ScriptDialect&, ScriptCommand&, std::string& error);

constexpr uint8_t RUNNER = 1u << static_cast<unsigned>(ScriptProgram::Runner);
constexpr uint8_t WINDOW = 1u << static_cast<unsigned>(ScriptProgram::Window);
constexpr uint8_t BOTH = RUNNER | WINDOW;

struct Command {
    std::string_view name;
    std::size_t min_args;
    std::size_t max_args;
    const char* usage;
    uint8_t programs;  // who has it
    Reader read;
};

bool has(uint8_t programs, ScriptProgram program)
{
    return (programs & (1u << static_cast<unsigned>(program))) != 0;
}

// A command of no words beyond its name.
template <ScriptVerb Verb>
bool plain(const Words&, const ScriptDialect&, ScriptCommand& command, std::string&)
{
    command.verb = Verb;
    return true;
}

bool read_key(const Words& words, const ScriptDialect&, ScriptCommand& command, std::string& error)
{
    for (const ScriptKeyWord& k : SCRIPT_KEY_WORDS) {
        if (k.word == words.word[1]) {
            command.verb = ScriptVerb::Key;
            command.key = k.key;
            return true;
        }
    }
    error = "unknown key " + quote_word(words.word[1]) + "; expected select, cw, ccw, f1 or f2";
    return false;
}

bool read_slider(const Words& words, const ScriptDialect&, ScriptCommand& command, std::string& error)
{
    const std::string_view name = words.word[1];
    bool known = false;
    for (const Slider slider : {Slider::Pressure, Slider::Vsi, Slider::Oat}) {
        if (name == script_slider_word(slider)) {
            command.slider = slider;
            known = true;
        }
    }
    if (!known) {
        error = "unknown slider " + quote_word(name) + "; expected pressure, vsi or oat";
        return false;
    }
    command.verb = ScriptVerb::Slider;
    return parse_count(words.word[2], static_cast<uint32_t>(SLIDER_MAX), command.count, error);
}

bool read_on_off(std::string_view word, const char* usage, ScriptCommand& command, std::string& error)
{
    if (word != "on" && word != "off") {
        error = "unknown setting " + quote_word(word) + "; expected " + usage;
        return false;
    }
    command.on = word == "on";
    return true;
}

bool read_calibrate(const Words& words, const ScriptDialect&, ScriptCommand& command, std::string& error)
{
    command.verb = ScriptVerb::Calibrate;
    return read_on_off(words.word[1], "calibrate on|off", command, error);
}

bool read_keyfast(const Words& words, const ScriptDialect&, ScriptCommand& command, std::string& error)
{
    command.verb = ScriptVerb::Keyfast;
    return read_on_off(words.word[1], "keyfast on|off", command, error);
}

bool read_serial(const Words& words, const ScriptDialect&, ScriptCommand& command, std::string& error)
{
    command.verb = ScriptVerb::Serial;
    return read_on_off(words.word[1], "serial on|off", command, error);
}

bool read_tick(const Words& words, const ScriptDialect&, ScriptCommand& command, std::string& error)
{
    command.verb = ScriptVerb::Tick;
    command.count = 1;
    return words.count == 1 || parse_count(words.word[1], MAX_SCRIPT_COUNT, command.count, error);
}

bool read_run(const Words& words, const ScriptDialect&, ScriptCommand& command, std::string& error)
{
    if (words.word[1] == "forever") {
        command.verb = ScriptVerb::RunForever;
        return true;
    }
    command.verb = ScriptVerb::Run;
    if (!parse_count(words.word[1], MAX_SCRIPT_COUNT, command.count, error)) {
        error += " or forever";
        return false;
    }
    return true;
}

bool read_frame(const Words& words, const ScriptDialect&, ScriptCommand& command, std::string&)
{
    command.verb = ScriptVerb::Frame;
    command.text = words.count > 1 ? words.word[1] : std::string_view();
    return true;
}

bool read_replay(const Words& words, const ScriptDialect&, ScriptCommand& command, std::string&)
{
    command.verb = words.word[1] == "off" ? ScriptVerb::ReplayOff : ScriptVerb::Replay;
    command.text = words.word[1];
    return true;
}

bool read_profile_command(const Words& words, const ScriptDialect&, ScriptCommand& command, std::string&)
{
    command.verb = words.word[1] == "off" ? ScriptVerb::ProfileOff : ScriptVerb::Profile;
    command.text = words.word[1];
    return true;
}

bool read_record(const Words& words, const ScriptDialect&, ScriptCommand& command, std::string&)
{
    command.verb = words.word[1] == "off" ? ScriptVerb::RecordOff : ScriptVerb::Record;
    command.text = words.word[1];
    return true;
}

bool read_zero(const Words& words, const ScriptDialect&, ScriptCommand& command, std::string& error)
{
    if (words.word[1] != "vsi") {
        error = "nothing to zero called " + quote_word(words.word[1]) + "; expected zero vsi";
        return false;
    }
    command.verb = ScriptVerb::ZeroVsi;
    return true;
}

bool read_screenshot(const Words& words, const ScriptDialect&, ScriptCommand& command, std::string&)
{
    command.verb = ScriptVerb::Screenshot;
    command.text = words.word[1];
    return true;
}

// A checkpoint's name: one word of letters, digits, '-' and '_'.
bool read_checkpoint_name(ScriptVerb verb, const Words& words, ScriptCommand& command, std::string& error)
{
    const std::string_view name = words.word[1];
    constexpr std::size_t longest = 64;
    bool plain = !name.empty() && name.size() <= longest;
    for (const char c : name) {
        plain = plain &&
                ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_');
    }
    if (!plain) {
        error = "bad checkpoint name " + quote_word(name) + "; expected up to 64 letters, digits, - or _";
        return false;
    }
    command.verb = verb;
    command.text = name;
    return true;
}

bool read_checkpoint(const Words& words, const ScriptDialect&, ScriptCommand& command, std::string& error)
{
    return read_checkpoint_name(ScriptVerb::Checkpoint, words, command, error);
}

bool read_restore(const Words& words, const ScriptDialect&, ScriptCommand& command, std::string& error)
{
    return read_checkpoint_name(ScriptVerb::Restore, words, command, error);
}

// ---- the table ------------------------------------------------------------------------------

// In the order the messages list them.
constexpr std::array<Command, 27> commands = {{
    {"on", 0, 0, "on", BOTH, plain<ScriptVerb::On>},
    {"off", 0, 0, "off", BOTH, plain<ScriptVerb::Off>},
    {"key", 1, 1, "key select|cw|ccw|f1|f2", BOTH, read_key},
    {"slider", 2, 2, "slider pressure|vsi|oat N (N 0..4096)", BOTH, read_slider},
    {"calibrate", 1, 1, "calibrate on|off", BOTH, read_calibrate},
    {"keyfast", 1, 1, "keyfast on|off", BOTH, read_keyfast},
    {"tick", 0, 1, "tick [N] (N 0..100000000)", BOTH, read_tick},
    {"run", 1, 1, "run N (N 0..100000000) or run forever", BOTH, read_run},
    {"frame", 0, 1, "frame [FILE]", BOTH, read_frame},
    {"record", 1, 1, "record FILE or record off", BOTH, read_record},
    {"dump", 0, 0, "dump", BOTH, plain<ScriptVerb::Dump>},
    {"serial", 1, 1, "serial on|off", BOTH, read_serial},
    {"replay", 1, 1, "replay FILE or replay off", BOTH, read_replay},
    {"set", 1, 3, "set altitude N ft|m, set pressure N hPa|inHg, set vsi N fpm|m/s or set oat N C|F", BOTH, read_set},
    {"ramp", 1, 7, "ramp altitude to N ft|m at R fpm|m/s or ramp off", BOTH, read_ramp},
    {"profile", 1, 1, "profile FILE or profile off", BOTH, read_profile_command},
    {"zero", 1, 1, "zero vsi", BOTH, read_zero},
    {"expect",
     2,
     SIZE_MAX,
     "expect NAME OP VALUE, expect serial TEXT, expect frame FILE, expect text REGEX or expect selected REGEX",
     BOTH,
     read_expect},
    {"wait",
     2,
     SIZE_MAX,
     "wait NAME OP VALUE within N, wait serial REGEX within N or wait text REGEX within N",
     BOTH,
     read_wait},
    {"checkpoint", 1, 1, "checkpoint NAME", BOTH, read_checkpoint},
    {"restore", 1, 1, "restore NAME", BOTH, read_restore},
    {"free", 0, 0, "free", WINDOW, plain<ScriptVerb::Free>},
    {"screenshot", 1, 1, "screenshot FILE", WINDOW, read_screenshot},
    {"rss", 0, 0, "rss", WINDOW, plain<ScriptVerb::Rss>},
    {"cpu", 0, 0, "cpu", WINDOW, plain<ScriptVerb::Cpu>},
    {"startup", 0, 0, "startup", WINDOW, plain<ScriptVerb::Startup>},
    {"close", 0, 0, "close", WINDOW, plain<ScriptVerb::Close>},
}};
static_assert(MAX_SCRIPT_COUNT == 100'000'000, "the usages of tick and run name the limit");
static_assert(SLIDER_MAX == 4096, "the usage of slider names the limit");

// "a, b, c or d": the commands `programs` name (any of them having it).
std::string command_names(uint8_t programs)
{
    std::vector<std::string_view> names;
    for (const Command& command : commands) {
        if ((command.programs & programs) != 0) {
            names.push_back(command.name);
        }
    }
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += i == 0 ? "" : i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

}  // namespace

// ---- public ---------------------------------------------------------------------------------

ScriptLineStatus take_script_line(std::string_view text, std::size_t& pos, std::string& line)
{
    return take_script_line([&]() -> int { return pos < text.size() ? static_cast<unsigned char>(text[pos++]) : -1; },
                            line);
}

std::string script_line_too_long_error()
{
    return "line too long; expected at most " + std::to_string(MAX_SCRIPT_LINE_LENGTH) + " characters";
}

std::string quote_word(std::string_view word)
{
    return quote_text(word);
}

ScriptLineKind read_script_line(std::string_view line,
                                const ScriptDialect& dialect,
                                ScriptCommand& command,
                                std::string& error)
{
    line = without_cr(line);
    Words words = split_words(line);
    if (words.count == 0) {
        return ScriptLineKind::Blank;
    }
    // The TEXT of `expect serial` and the REGEX of `wait serial` run to the line's end as written:
    // a sentence begins with '#'.
    if (words.count >= 2 && (words.word[0] == "expect" || words.word[0] == "wait") && words.word[1] == "serial") {
        words = split_words(line, Comments::Keep);
    }
    command = ScriptCommand{};
    const std::string_view name = words.word[0];
    const auto found =
        std::find_if(commands.begin(), commands.end(), [name](const Command& c) { return c.name == name; });
    if (found == commands.end()) {
        // The language as zr50-run has it; the window's own commands are its additions.
        error = "unknown command " + quote_word(name) + "; expected " + command_names(RUNNER);
        return ScriptLineKind::Error;
    }
    const Command& entry = *found;
    const uint8_t own = static_cast<uint8_t>(1u << static_cast<unsigned>(dialect.program));
    if (!has(entry.programs, dialect.program)) {
        const char* other = dialect.program == ScriptProgram::Runner ? "zr50-sim --script" : "zr50-run";
        error = quote_word(name) + " is a command of " + other + " only; expected " + command_names(own);
        return ScriptLineKind::Error;
    }
    const std::size_t args = words.count - 1;
    if (args < entry.min_args) {
        error = quote_word(name) + " is missing a word; expected " + entry.usage;
        return ScriptLineKind::Error;
    }
    if (args > entry.max_args) {
        error = "unexpected word " + quote_word(words.word[entry.max_args + 1]) + "; expected " + entry.usage;
        return ScriptLineKind::Error;
    }
    return entry.read(words, dialect, command, error) ? ScriptLineKind::Command : ScriptLineKind::Error;
}

std::string script_record_write_error(std::string_view path, std::string_view reason)
{
    return "cannot write recording " + quote_word(path) + ": " + std::string(reason) +
           "; expected a writable path for the GIF";
}

std::string script_frame_write_error(std::string_view path, std::string_view reason)
{
    return "cannot write frame file " + quote_word(path) + ": " + std::string(reason) +
           "; expected a writable path (.png, .pbm, or anything else for text)";
}
