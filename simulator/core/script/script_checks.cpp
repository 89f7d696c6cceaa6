// The checks of the script language (expect and wait) and what they compare with.
#include <algorithm>
#include <array>
#include <memory>

#include <re2/re2.h>

#include "core/script/script_words.h"

namespace script_words {

namespace {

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
bool read_condition(
    const Words& words, std::size_t first, const ScriptDialect& dialect, ScriptCondition& condition, std::string& error)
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
            error =
                "unknown " + std::string(name) + " " + quote_word(value) + "; expected a value that dump prints for it";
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

// A line of the LCD or a sentence is far shorter; a longer pattern is a mistake.
constexpr std::size_t MAX_REGEX_LENGTH = 256;

bool compile_pattern(std::string_view pattern, ScriptCommand& command, std::string& error)
{
    if (pattern.size() > MAX_REGEX_LENGTH) {
        error = "regular expression too long; expected at most " + std::to_string(MAX_REGEX_LENGTH) + " characters";
        return false;
    }
    std::string reason;
    if (!ScriptPattern::compile(pattern, command.pattern, reason)) {
        error = "bad regular expression " + quote_word(pattern) + ": " + reason +
                "; expected an ECMAScript regular expression without backreferences or lookaround";
        return false;
    }
    command.text = pattern;
    return true;
}

// wait serial REGEX within N, wait text REGEX within N.
bool read_wait_pattern(const Words& words, ScriptCommand& command, std::string& error)
{
    const bool text = words.word[1] == "text";
    const std::string usage = text ? "wait text REGEX within N" : "wait serial REGEX within N";
    std::string_view pattern;
    std::string_view within;
    std::string_view count;
    if (words.count < 5 || !split_within(rest_of_line(words, 2), pattern, within, count)) {
        error = std::string(text ? "'wait text'" : "'wait serial'") + " is missing a word; expected " + usage;
        return false;
    }
    if (!read_within(within, count, command.count, error) || !compile_pattern(pattern, command, error)) {
        return false;
    }
    command.verb = text ? ScriptVerb::WaitText : ScriptVerb::WaitSerial;
    return true;
}

// expect text REGEX, expect selected REGEX: the rest of the line is the expression.
bool read_expect_pattern(const Words& words, ScriptCommand& command, std::string& error)
{
    const bool text = words.word[1] == "text";
    if (words.count < 3) {
        error = std::string(text ? "'expect text'" : "'expect selected'") + " is missing a word; expected " +
                (text ? "expect text REGEX" : "expect selected REGEX");
        return false;
    }
    if (!compile_pattern(rest_of_line(words, 2), command, error)) {
        return false;
    }
    command.verb = text ? ScriptVerb::ExpectText : ScriptVerb::ExpectSelected;
    return true;
}

}  // namespace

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
    if (words.word[1] == "text" || words.word[1] == "selected") {
        return read_expect_pattern(words, command, error);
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

bool read_wait(const Words& words, const ScriptDialect& dialect, ScriptCommand& command, std::string& error)
{
    if (words.word[1] == "serial" || words.word[1] == "text") {
        return read_wait_pattern(words, command, error);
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

}  // namespace script_words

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

// RE2 matches in time linear in the text, whatever the pattern: a script cannot hang on
// `(.*)*Q`. Its dialect has no backreferences and no lookaround, which need backtracking.
struct ScriptPattern::Compiled {
    explicit Compiled(std::string_view pattern) : regex(pattern, options()) {}

    static RE2::Options options()
    {
        RE2::Options options;
        // A character is a byte, as it always was here: a pattern or a line that is no valid
        // UTF-8 still matches byte for byte.
        options.set_encoding(RE2::Options::EncodingLatin1);
        // The reason goes into the script's own error line, not onto standard error.
        options.set_log_errors(false);
        return options;
    }

    RE2 regex;
};

namespace {

// What RE2 refuses that an ECMAScript engine takes, said as such rather than as a bad escape or
// a bad operator.
std::string pattern_error_reason(std::string_view pattern, const RE2& regex)
{
    const std::string& arg = regex.error_arg();
    if (regex.error_code() == RE2::ErrorBadEscape && arg.size() == 2 && arg[0] == '\\' && arg[1] >= '1' &&
        arg[1] <= '9') {
        return "this dialect has no backreferences (" + shown_as_written(arg) + ")";
    }
    // RE2 names only "(?<" of a lookbehind: the operator is read from the pattern itself.
    for (const std::string_view op : {"(?=", "(?!", "(?<=", "(?<!"}) {
        const bool named = arg.rfind(op, 0) == 0 || op.rfind(arg, 0) == 0;
        if (named && !arg.empty() && pattern.find(op) != std::string_view::npos) {
            return "this dialect has no lookahead or lookbehind (" + std::string(op) + ")";
        }
    }
    // RE2's reason quotes the pattern's bytes as they are.
    return shown_as_written(regex.error());
}

}  // namespace

bool ScriptPattern::compile(std::string_view pattern, ScriptPattern& compiled, std::string& reason)
{
    auto made = std::make_shared<const Compiled>(pattern);
    if (!made->regex.ok()) {
        reason = pattern_error_reason(pattern, made->regex);
        return false;
    }
    compiled.compiled_ = std::move(made);
    return true;
}

bool ScriptPattern::search(const std::string& text) const
{
    return compiled_ == nullptr || RE2::PartialMatch(text, compiled_->regex);
}
