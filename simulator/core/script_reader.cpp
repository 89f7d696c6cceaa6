#include "core/script_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>
// GCC 12 with the sanitizers warns of an uninitialised std::function inside libstdc++'s regex
// compiler, where none is: a false positive in the library's code, not in ours.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>

namespace {

// ---- words ----------------------------------------------------------------------------------

// The longest command (`wait NAME OP VALUE within N`) has six words; a seventh is kept only to be
// named in the error.
constexpr std::size_t MAX_WORDS = 7;

struct Words {
    std::array<std::string_view, MAX_WORDS> word{};
    std::size_t count = 0;  // at most MAX_WORDS: counting stops there
    std::string_view line;  // the whole line, for arguments that may hold blanks
};

bool is_blank(char c)
{
    // '\r' too, so scripts saved with CRLF line ends run unchanged.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

Words split_words(std::string_view line)
{
    Words words;
    words.line = line;
    std::size_t i = 0;
    while (i < line.size() && words.count < MAX_WORDS) {
        while (i < line.size() && is_blank(line[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && !is_blank(line[i])) {
            ++i;
        }
        if (i > start) {
            words.word[words.count++] = line.substr(start, i - start);
        }
    }
    return words;
}

// The line from word `first` on, without trailing blanks (CRLF scripts end lines in '\r').
std::string_view rest_of_line(const Words& words, std::size_t first)
{
    std::string_view rest = words.line.substr(static_cast<std::size_t>(words.word[first].data() - words.line.data()));
    while (!rest.empty() && is_blank(rest.back())) {
        rest.remove_suffix(1);
    }
    return rest;
}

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
    const std::string expected = "; expected a whole decimal number 0.." + std::to_string(max);
    uint64_t v = 0;
    bool too_big = false;
    for (const char c : word) {
        if (c < '0' || c > '9') {
            error = quote_word(word) + " is not a whole decimal number" + expected;
            return false;
        }
        if (!too_big) {
            v = v * 10 + static_cast<uint64_t>(c - '0');
            too_big = v > max;
        }
    }
    if (too_big) {
        error = quote_word(word) + " is out of range" + expected;
        return false;
    }
    value = static_cast<uint32_t>(v);
    return true;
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
    struct KeyName {
        std::string_view name;
        KeyCode code;
    };
    static constexpr std::array<KeyName, 5> keys = {{
        {"select", KEY_SELECT},
        {"cw", KEY_KNOB_CW},
        {"ccw", KEY_KNOB_CCW},
        {"f1", KEY_F1},
        {"f2", KEY_F2},
    }};
    for (const KeyName& k : keys) {
        if (k.name == words.word[1]) {
            command.verb = ScriptVerb::Key;
            command.key = k.code;
            return true;
        }
    }
    error = "unknown key " + quote_word(words.word[1]) + "; expected select, cw, ccw, f1 or f2";
    return false;
}

bool read_slider(const Words& words, const ScriptDialect&, ScriptCommand& command, std::string& error)
{
    const std::string_view name = words.word[1];
    if (name == "pressure") {
        command.slider = Slider::Pressure;
    } else if (name == "vsi") {
        command.slider = Slider::Vsi;
    } else if (name == "oat") {
        command.slider = Slider::Oat;
    } else {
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

bool read_run(const Words& words, const ScriptDialect& dialect, ScriptCommand& command, std::string& error)
{
    if (words.word[1] == "forever") {
        if (dialect.program != ScriptProgram::Runner) {
            error = "'run forever' is a command of zr50-run only; expected run N, or free to let the window run on";
            return false;
        }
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

bool read_record(const Words& words, const ScriptDialect&, ScriptCommand& command, std::string&)
{
    command.verb = words.word[1] == "off" ? ScriptVerb::RecordOff : ScriptVerb::Record;
    command.text = words.word[1];
    return true;
}

bool read_screenshot(const Words& words, const ScriptDialect&, ScriptCommand& command, std::string&)
{
    command.verb = ScriptVerb::Screenshot;
    command.text = words.word[1];
    return true;
}

// ---- checks ---------------------------------------------------------------------------------

struct OpName {
    std::string_view text;
    ScriptOp op;
};

constexpr std::array<OpName, 6> op_names = {{
    {"==", ScriptOp::Eq},
    {"!=", ScriptOp::Ne},
    {"<", ScriptOp::Lt},
    {"<=", ScriptOp::Le},
    {">", ScriptOp::Gt},
    {">=", ScriptOp::Ge},
}};

// NAME OP VALUE from word `first` on.
bool read_condition(const Words& words, std::size_t first, const ScriptDialect& dialect, ScriptCondition& condition,
                    std::string& error)
{
    const std::string_view name = words.word[first];
    const std::string_view op = words.word[first + 1];
    const std::string_view value = words.word[first + 2];
    if (dialect.find_field == nullptr || !dialect.find_field(name, condition.field)) {
        error = "unknown field " + quote_word(name) +
                "; expected serial, frame or a name that dump prints (altitude_shown, screen, power, lamp...)";
        return false;
    }
    const auto known = std::find_if(op_names.begin(), op_names.end(), [op](const OpName& o) { return o.text == op; });
    if (known == op_names.end()) {
        error = "unknown operator " + quote_word(op) + "; expected ==, !=, <, <=, > or >=";
        return false;
    }
    condition.op = known->op;
    if (condition.field.known_word != nullptr) {
        if (condition.op != ScriptOp::Eq && condition.op != ScriptOp::Ne) {
            error = quote_word(name) + " is a word and has no order; expected == or !=";
            return false;
        }
        if (!condition.field.known_word(value)) {
            error = "unknown " + std::string(name) + " " + quote_word(value) + "; expected a value that dump prints for it";
            return false;
        }
        condition.word = value;
    } else if (!parse_signed(value, condition.number)) {
        error = quote_word(value) + " is not a whole decimal number; expected a number for " + std::string(name);
        return false;
    }
    condition.text.assign(name).append(" ").append(op).append(" ").append(value);
    return true;
}

bool read_within(std::string_view within, std::string_view count, uint32_t& limit, std::string& error)
{
    if (within != "within") {
        error = "unexpected word " + quote_word(within) + "; expected within N";
        return false;
    }
    return parse_count(count, MAX_SCRIPT_COUNT, limit, error);
}

bool read_expect(const Words& words, const ScriptDialect& dialect, ScriptCommand& command, std::string& error)
{
    if (words.word[1] == "serial") {
        if (words.count < 3) {
            error = "'expect serial' is missing a word; expected expect serial TEXT";
            return false;
        }
        command.verb = ScriptVerb::ExpectSerial;
        command.text = rest_of_line(words, 2);
        return true;
    }
    if (words.word[1] == "frame") {
        constexpr const char* usage = "expect frame FILE";
        if (words.count < 3) {
            error = "'expect frame' is missing a word; expected " + std::string(usage);
            return false;
        }
        if (words.count > 3) {
            error = "unexpected word " + quote_word(words.word[3]) + "; expected " + usage;
            return false;
        }
        command.verb = ScriptVerb::ExpectFrame;
        command.text = words.word[2];
        return true;
    }
    constexpr const char* usage = "expect NAME OP VALUE";
    if (words.count < 4) {
        error = "'expect' is missing a word; expected " + std::string(usage);
        return false;
    }
    if (words.count > 4) {
        error = "unexpected word " + quote_word(words.word[4]) + "; expected " + usage;
        return false;
    }
    command.verb = ScriptVerb::Expect;
    return read_condition(words, 1, dialect, command.condition, error);
}

// Longer patterns are refused: the regex compiler recurses on them.
constexpr std::size_t MAX_REGEX_LENGTH = 256;

bool read_wait_serial(const Words& words, ScriptCommand& command, std::string& error)
{
    constexpr const char* usage = "wait serial REGEX within N";
    std::string_view pattern;
    std::string_view within;
    std::string_view count;
    if (words.count < 5 || !split_within(rest_of_line(words, 2), pattern, within, count)) {
        error = "'wait serial' is missing a word; expected " + std::string(usage);
        return false;
    }
    if (!read_within(within, count, command.count, error)) {
        return false;
    }
    if (pattern.size() > MAX_REGEX_LENGTH) {
        error = "regular expression too long; expected at most " + std::to_string(MAX_REGEX_LENGTH) + " characters";
        return false;
    }
    std::string reason;
    if (!ScriptPattern::compile(pattern, command.pattern, reason)) {
        error = "bad regular expression " + quote_word(pattern) + ": " + reason +
                "; expected an ECMAScript regular expression";
        return false;
    }
    command.verb = ScriptVerb::WaitSerial;
    command.text = pattern;
    return true;
}

bool read_wait(const Words& words, const ScriptDialect& dialect, ScriptCommand& command, std::string& error)
{
    if (words.word[1] == "serial") {
        return read_wait_serial(words, command, error);
    }
    constexpr const char* usage = "wait NAME OP VALUE within N";
    if (words.count < 6) {
        error = "'wait' is missing a word; expected " + std::string(usage);
        return false;
    }
    if (words.count > 6) {
        error = "unexpected word " + quote_word(words.word[6]) + "; expected " + usage;
        return false;
    }
    command.verb = ScriptVerb::Wait;
    return read_condition(words, 1, dialect, command.condition, error) &&
           read_within(words.word[4], words.word[5], command.count, error);
}

// ---- the table ------------------------------------------------------------------------------

// In the order the messages list them.
constexpr std::array<Command, 21> commands = {{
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
    {"dump", 0, 0, "dump", RUNNER, plain<ScriptVerb::Dump>},
    {"serial", 1, 1, "serial on|off", RUNNER, read_serial},
    {"replay", 1, 1, "replay FILE or replay off", BOTH, read_replay},
    {"expect", 2, SIZE_MAX, "expect NAME OP VALUE, expect serial TEXT or expect frame FILE", RUNNER, read_expect},
    {"wait", 2, SIZE_MAX, "wait NAME OP VALUE within N or wait serial REGEX within N", RUNNER, read_wait},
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
    return take_script_line(
        [&]() -> int { return pos < text.size() ? static_cast<unsigned char>(text[pos++]) : -1; }, line);
}

std::string script_line_too_long_error()
{
    return "line too long; expected at most " + std::to_string(MAX_SCRIPT_LINE_LENGTH) + " characters";
}

void append_escaped(std::string& line, const char* bytes, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r') {
            line += "\\r";
        } else if (c == '\\') {
            line += "\\\\";
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            line += hex;
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
}

std::string quote_word(std::string_view word)
{
    constexpr std::size_t SHOWN = 40;
    std::string text = "'";
    append_escaped(text, word.data(), word.size() < SHOWN ? word.size() : SHOWN);
    if (word.size() > SHOWN) {
        text += "...";
    }
    text += "'";
    return text;
}

std::string quote_path(std::string_view path)
{
    std::string text = "'";
    append_escaped(text, path.data(), path.size());
    return text + "'";
}

bool ScriptCondition::holds(long long value) const
{
    switch (op) {
    case ScriptOp::Eq:
        return value == number;
    case ScriptOp::Ne:
        return value != number;
    case ScriptOp::Lt:
        return value < number;
    case ScriptOp::Le:
        return value <= number;
    case ScriptOp::Gt:
        return value > number;
    case ScriptOp::Ge:
        return value >= number;
    }
    return false;
}

bool ScriptCondition::holds(std::string_view value) const
{
    return (word == value) == (op == ScriptOp::Eq);
}

struct ScriptPattern::Compiled {
    std::regex regex;
};

bool ScriptPattern::compile(std::string_view pattern, ScriptPattern& compiled, std::string& reason)
{
    auto made = std::make_shared<Compiled>();
    try {
        made->regex.assign(pattern.begin(), pattern.end(), std::regex::ECMAScript);
    } catch (const std::regex_error& e) {
        reason = e.what();
        return false;
    }
    compiled.compiled_ = std::move(made);
    return true;
}

bool ScriptPattern::search(const std::string& text) const
{
    return compiled_ == nullptr || std::regex_search(text, compiled_->regex);
}

ScriptLineKind read_script_line(std::string_view line, const ScriptDialect& dialect, ScriptCommand& command,
                                std::string& error)
{
    const Words words = split_words(line);
    if (words.count == 0 || words.word[0].front() == '#') {
        return ScriptLineKind::Blank;
    }
    command = ScriptCommand{};
    const std::string_view name = words.word[0];
    const auto found = std::find_if(commands.begin(), commands.end(), [name](const Command& c) { return c.name == name; });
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
    return "cannot write recording " + quote_word(path) + ": " + std::string(reason) + "; expected a writable path for the GIF";
}

std::string script_frame_write_error(std::string_view path, std::string_view reason)
{
    return "cannot write frame file " + quote_word(path) + ": " + std::string(reason) +
           "; expected a writable path (.png, .pbm, or anything else for text)";
}
