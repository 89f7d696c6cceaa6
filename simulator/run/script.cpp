#include "run/script.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
// GCC 12 with the sanitizers warns of an uninitialised std::function inside libstdc++'s regex
// compiler, where none is: a false positive in the library's code, not in ours.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#include <memory>
#include <ostream>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/feed_input.h"
#include "core/flight_log.h"
#include "core/frame_image.h"
#include "core/input_source.h"
#include "core/instrument.h"
#include "core/panel.h"
#include "core/panel_input.h"
#include "core/replay.h"
#include "core/serial_line.h"
#include "display/lcd.h"
#include "measure/measurements.h"
#include "serial/sentences.h"
#include "ui/flight_pages.h"
#include "ui/keys.h"
#include "ui/panel_state.h"
#include "ui/screens.h"
#include "ui/settings.h"

namespace zr50run {

namespace {

// ---- the runner's panel ---------------------------------------------------------------------

class RunnerPanel final : public Panel {
public:
    RunnerPanel(std::ostream& out, std::ostream& err, SerialLine* line) : out_(out), err_(err), line_(line) {}

    void append_serial_line(const char* sentence) override
    {
        // Kept also while the lines are off: `expect serial` checks what was sent, not what shown.
        newest_length_ = strnlen(sentence, SERIAL_LINE_SIZE);
        std::memcpy(newest_.data(), sentence, newest_length_);
        ++sentence_count_;
        // `serial off` is the line unplugged: nothing printed, nothing sent.
        if (!serial_on) {
            return;
        }
        text_.assign("serial: ");
        append_escaped(text_, sentence, newest_length_);
        text_.push_back('\n');
        out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
        send(sentence, newest_length_);
    }
    bool calibrate_checked() const override { return calibrate; }
    bool keyfast_checked() const override { return keyfast; }
    void set_lamp(LampColour colour) override { lamp = colour; }
    void set_lcd_visible(bool) override {}
    // `frame` prints lcd_frame itself: commands run only at event points or while the instrument
    // is off, and there lcd_frame is exactly what was presented last.
    void present_lcd(const LcdFrame&) override {}

    bool serial_on = true;
    bool calibrate = false;
    bool keyfast = false;
    LampColour lamp = LampColour::Red;  // the lamp's colour when the window opens

    // Sentences sent since program start, and the newest of them as the receiver got it.
    uint64_t sentence_count() const { return sentence_count_; }
    std::string_view newest_sentence() const { return {newest_.data(), newest_length_}; }

    // The sources `dump` reports on (not owned): the running replay, the feed of the program.
    const Replay* replay = nullptr;
    const FeedInput* feed = nullptr;

private:
    void send(const char* sentence, std::size_t length)
    {
        if (line_ == nullptr || line_->state() != SerialLine::State::Open) {
            return;
        }
        line_->send(sentence, length);
        if (line_->state() == SerialLine::State::Failed) {
            // Said once: the line stays failed, so no later sentence gets here.
            out_.flush();
            err_ << "zr50-run: " << line_->fault() << "; no more sentences are sent\n";
            err_.flush();
        }
    }

    std::ostream& out_;
    std::ostream& err_;
    SerialLine* line_;
    std::string text_;  // reused, so a cycle allocates nothing
    std::array<char, SERIAL_LINE_SIZE> newest_{};
    std::size_t newest_length_ = 0;
    uint64_t sentence_count_ = 0;
};

// Detaches the panel however the run ends, so no dangling pointer is left in the core.
struct PanelAttachment {
    explicit PanelAttachment(Panel& panel) { instrument_attach_panel(&panel); }
    ~PanelAttachment() { instrument_attach_panel(nullptr); }
    PanelAttachment(const PanelAttachment&) = delete;
    PanelAttachment& operator=(const PanelAttachment&) = delete;
};

// ---- lines and words -------------------------------------------------------------------------

enum class LineStatus { Line, End, TooLong };

// Reads one line without its '\n'; never holds more than MAX_LINE_LENGTH characters.
LineStatus read_line(std::streambuf* in, std::string& line)
{
    line.clear();
    if (in == nullptr) {
        return LineStatus::End;
    }
    bool got_any = false;
    for (;;) {
        const int c = in->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            return got_any ? LineStatus::Line : LineStatus::End;
        }
        got_any = true;
        if (c == '\n') {
            return LineStatus::Line;
        }
        if (line.size() >= MAX_LINE_LENGTH) {
            return LineStatus::TooLong;
        }
        line.push_back(static_cast<char>(c));
    }
}

// The longest command (`wait NAME OP VALUE within N`) has six words; a seventh is kept only to be
// named in the error.
constexpr std::size_t MAX_WORDS = 7;

struct Words {
    std::array<std::string_view, MAX_WORDS> word{};
    std::size_t count = 0;  // at most MAX_WORDS: counting stops there
    std::string_view line;  // the whole line, for commands whose last argument may hold blanks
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

// A file name as a message shows it: whole, so it can be found, and escaped.
std::string quote_path(std::string_view path)
{
    std::string text = "'";
    append_escaped(text, path.data(), path.size());
    return text + "'";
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

// ---- numbers ------------------------------------------------------------------------------

// A whole decimal number 0..max (digits only; words are never empty). On failure `error` says
// what was wrong.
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

// ---- the fields ------------------------------------------------------------------------------

// One value of the visible state: a number, or a word (`word` set) such as a screen's name.
struct FieldValue {
    const char* word = nullptr;
    long long number = 0;
};

// A field as `dump` prints it and `expect`/`wait` read it: one table serves both, so they cannot
// disagree. Word fields name the words they can take, so a misspelt one is a malformed line.
struct Field {
    std::string_view name;
    FieldValue (*get)(const RunnerPanel&);
    bool (*known_word)(std::string_view) = nullptr;  // null for a number
};

template <class T>
FieldValue number(T value)
{
    return {nullptr, static_cast<long long>(value)};
}

template <auto Member>
FieldValue setting(const RunnerPanel&)
{
    return number(settings.*Member);
}

template <auto Member>
FieldValue measurement(const RunnerPanel&)
{
    return number(measurements.*Member);
}

// Counts the fields of a plain record, so a field added to Settings or Measurements cannot
// silently miss the table.
struct AnyField {
    template <class T>
    constexpr operator T() const noexcept
    {
        return T{};
    }
};

template <class T, class... Fields>
constexpr std::size_t field_count()
{
    if constexpr (requires { T{Fields{}..., AnyField{}}; }) {
        return field_count<T, Fields..., AnyField>();
    } else {
        return sizeof...(Fields);
    }
}

constexpr std::array<Field, 20> setting_fields = {{
    {"contrast", setting<&Settings::contrast>},
    {"backlight_on", setting<&Settings::backlight_on>},
    {"temp_unit_f", setting<&Settings::temp_unit_f>},
    {"alt_unit_m", setting<&Settings::alt_unit_m>},
    {"vsi_cal_percent", setting<&Settings::vsi_cal_percent>},
    {"serial_protocol", setting<&Settings::serial_protocol>},
    {"qnh_unit_inhg", setting<&Settings::qnh_unit_inhg>},
    {"barometer_on", setting<&Settings::barometer_on>},
    {"dev_band", setting<&Settings::dev_band>},
    {"dev_reference", setting<&Settings::dev_reference>},
    {"rel_reference", setting<&Settings::rel_reference>},
    {"vsi_display_on", setting<&Settings::vsi_display_on>},
    {"vsi_zero_count", setting<&Settings::vsi_zero_count>},
    {"vsi_unit_ms", setting<&Settings::vsi_unit_ms>},
    {"oat_cal_offset", setting<&Settings::oat_cal_offset>},
    {"alt_cal_offset", setting<&Settings::alt_cal_offset>},
    {"qnh", setting<&Settings::qnh>},
    {"serial_resolution", setting<&Settings::serial_resolution>},
    {"vsi_filter", setting<&Settings::vsi_filter>},
    {"dev_alarm_on", setting<&Settings::dev_alarm_on>},
}};
static_assert(field_count<Settings>() == setting_fields.size(), "every Settings field must be in setting_fields");

constexpr std::array<Field, 27> measurement_fields = {{
    {"adc_input_pressure", measurement<&Measurements::adc_input_pressure>},
    {"adc_input_vsi", measurement<&Measurements::adc_input_vsi>},
    {"adc_input_oat", measurement<&Measurements::adc_input_oat>},
    {"adc_pressure", measurement<&Measurements::adc_pressure>},
    {"adc_vsi", measurement<&Measurements::adc_vsi>},
    {"adc_oat", measurement<&Measurements::adc_oat>},
    {"static_pressure", measurement<&Measurements::static_pressure>},
    {"pressure_altitude", measurement<&Measurements::pressure_altitude>},
    {"pressure_altitude_x8", measurement<&Measurements::pressure_altitude_x8>},
    {"altitude_ft", measurement<&Measurements::altitude_ft>},
    {"altitude_x8", measurement<&Measurements::altitude_x8>},
    {"altitude_shown", measurement<&Measurements::altitude_shown>},
    {"altitude_max", measurement<&Measurements::altitude_max>},
    {"vsi_factor", measurement<&Measurements::vsi_factor>},
    {"dev_alarm_active", measurement<&Measurements::dev_alarm_active>},
    {"dev_alarm_ack", measurement<&Measurements::dev_alarm_ack>},
    {"vsi_smooth", measurement<&Measurements::vsi_smooth>},
    {"vsi_drift", measurement<&Measurements::vsi_drift>},
    {"vsi_prev_altitude", measurement<&Measurements::vsi_prev_altitude>},
    {"vsi_fpm", measurement<&Measurements::vsi_fpm>},
    {"vsi_shown", measurement<&Measurements::vsi_shown>},
    {"oat_c", measurement<&Measurements::oat_c>},
    {"oat_shown", measurement<&Measurements::oat_shown>},
    {"oat_min", measurement<&Measurements::oat_min>},
    {"oat_max", measurement<&Measurements::oat_max>},
    {"oat_page_min", measurement<&Measurements::oat_page_min>},
    {"oat_page_max", measurement<&Measurements::oat_page_max>},
}};
static_assert(field_count<Measurements>() == measurement_fields.size(),
              "every Measurements field must be in measurement_fields");

const char* power_state_name(PowerState state)
{
    switch (state) {
    case PowerState::Off:
        return "off";
    case PowerState::Splash:
        return "splash";
    case PowerState::Running:
        return "running";
    }
    return "unknown";
}

bool is_screen_name(std::string_view word)
{
    return word == "none" || std::any_of(std::begin(screen_names), std::end(screen_names),
                                         [word](const ScreenName& s) { return word == s.name; });
}

bool is_power_name(std::string_view word)
{
    return word == "off" || word == "splash" || word == "running";
}

bool is_lamp_name(std::string_view word)
{
    return word == "red" || word == "maroon";
}

bool is_feed_name(std::string_view word)
{
    return word == feed_state_name(FeedState::Off) || word == feed_state_name(FeedState::Live) ||
           word == feed_state_name(FeedState::Lost);
}

constexpr std::array<Field, 12> state_fields = {{
    {"key_pending", [](const RunnerPanel&) { return number(key_pending); }},
    {"flight_page", [](const RunnerPanel&) { return number(flight_page); }},
    {"menu_cursor", [](const RunnerPanel&) { return number(menu_cursor); }},
    {"menu_editing", [](const RunnerPanel&) { return number(menu_editing); }},
    {"screen", [](const RunnerPanel&) { return FieldValue{screen_name(current_screen)}; }, is_screen_name},
    {"blink_phase", [](const RunnerPanel&) { return number(blink_phase); }},
    {"power", [](const RunnerPanel&) { return FieldValue{power_state_name(power_state)}; }, is_power_name},
    {"lamp", [](const RunnerPanel& p) { return FieldValue{p.lamp == LampColour::Red ? "red" : "maroon"}; },
     is_lamp_name},
    // The flight time of the inputs the next measurement pass reads; -1 without a replay.
    {"replay_ms", [](const RunnerPanel& p) { return number(p.replay != nullptr ? p.replay->next_ms() : -1); }},
    {"replay_ended", [](const RunnerPanel& p) { return number(p.replay != nullptr && p.replay->ended() ? 1 : 0); }},
    {"feed",
     [](const RunnerPanel& p) {
         return FieldValue{feed_state_name(p.feed != nullptr ? p.feed->receiver().state() : FeedState::Off)};
     },
     is_feed_name},
    {"feed_rejected", [](const RunnerPanel& p) { return number(p.feed != nullptr ? p.feed->receiver().rejected_total() : 0); }},
}};

// Every field, in the order `dump` prints them.
template <class Visit>
void for_each_field(Visit visit)
{
    for (const Field& f : setting_fields) {
        visit(f);
    }
    for (const Field& f : measurement_fields) {
        visit(f);
    }
    for (const Field& f : state_fields) {
        visit(f);
    }
}

const Field* find_field(std::string_view name)
{
    const Field* found = nullptr;
    for_each_field([&](const Field& f) {
        if (found == nullptr && f.name == name) {
            found = &f;
        }
    });
    return found;
}

void put_value(std::string& out, const FieldValue& value)
{
    if (value.word != nullptr) {
        out += value.word;
    } else {
        out += std::to_string(value.number);
    }
}

// ---- conditions -----------------------------------------------------------------------------

enum class Op { Eq, Ne, Lt, Le, Gt, Ge };

struct OpName {
    std::string_view text;
    Op op;
};

constexpr std::array<OpName, 6> op_names = {{
    {"==", Op::Eq},
    {"!=", Op::Ne},
    {"<", Op::Lt},
    {"<=", Op::Le},
    {">", Op::Gt},
    {">=", Op::Ge},
}};

// NAME OP VALUE, resolved once per line so checking it at every event point costs one call and
// one comparison.
struct Condition {
    const Field* field = nullptr;
    Op op = Op::Eq;
    long long number = 0;
    std::string word;
    std::string text;  // "NAME OP VALUE", for messages

    bool holds(const RunnerPanel& panel) const
    {
        const FieldValue value = field->get(panel);
        if (value.word != nullptr) {
            return (word == value.word) == (op == Op::Eq);
        }
        switch (op) {
        case Op::Eq:
            return value.number == number;
        case Op::Ne:
            return value.number != number;
        case Op::Lt:
            return value.number < number;
        case Op::Le:
            return value.number <= number;
        case Op::Gt:
            return value.number > number;
        case Op::Ge:
            return value.number >= number;
        }
        return false;
    }

    std::string found(const RunnerPanel& panel) const
    {
        std::string text_found;
        put_value(text_found, field->get(panel));
        return text_found;
    }
};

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

// ---- the commands -------------------------------------------------------------------------

class Interpreter {
public:
    Interpreter(RunnerPanel& panel, std::ostream& out, std::ostream& err, const RunOptions& options)
        : panel_(panel), out_(out), err_(err), options_(options)
    {
    }
    ~Interpreter()
    {
        // The replay is about to go, and the feed belongs to the program: no source may point
        // at either once the script is over.
        input_source_set(nullptr);
    }
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Carries out one command line; false, with error() saying why, when it cannot. A check
    // that does not hold is no error: the line was carried out, and failed() says so.
    bool execute(const Words& words);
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

private:
    struct Command {
        std::string_view name;
        std::size_t min_args;
        std::size_t max_args;
        const char* usage;
        bool (Interpreter::*run)(const Words&);
    };
    static const std::array<Command, 14> commands;

    bool on(const Words&);
    bool off(const Words&);
    bool key(const Words&);
    bool slider(const Words&);
    bool calibrate(const Words&);
    bool keyfast(const Words&);
    bool tick(const Words&);
    bool run(const Words&);
    bool frame(const Words&);
    bool dump(const Words&);
    bool serial(const Words&);
    bool replay(const Words&);
    bool expect(const Words&);
    bool wait(const Words&);

    bool run_forever();
    bool expect_serial(const Words&);
    bool expect_frame(const Words&);
    bool wait_serial(const Words&);
    bool parse_condition(const Words& words, std::size_t first, Condition& condition);
    bool parse_within(std::string_view within, std::string_view count, uint32_t& limit);
    // Goes on event point by event point until check() holds, at most `limit` of them; check()
    // is asked before each step, so a condition that holds at once takes none.
    template <class Check>
    bool wait_until(uint32_t limit, Check check);
    // The newest sentence as printed, escaped again only when a new one has come.
    const std::string& newest_sentence_text();
    void write_frame_artifacts(std::string_view reference, const LcdFrame& expected, std::string& note);

    bool check_failed(std::string message)
    {
        failed_ = true;
        failure_ = std::move(message);
        return true;
    }
    bool on_off(std::string_view word, const char* usage, bool& value);
    bool fail(std::string message)
    {
        error_ = std::move(message);
        return false;
    }
    // Counts one event point or blink tick against the script's budget; false once it is spent,
    // or once a stop signal came.
    bool take_step()
    {
        if (stop_received()) {
            return false;
        }
        if (options_.step_budget == 0) {
            return true;
        }
        if (steps_taken_ >= options_.step_budget) {
            return false;
        }
        ++steps_taken_;
        return true;
    }
    bool stop_received() const { return options_.stop != nullptr && options_.stop->received != 0; }

    enum class Step { Taken, Off, NotTaken };
    // Goes on to the next event point, on time when paced. NotTaken: the budget is spent or a
    // stop signal came; Off: the instrument is off (or has just switched off).
    Step step()
    {
        if (!take_step()) {
            return Step::NotTaken;
        }
        if (options_.paced && power_state != PowerState::Off && !wait_for_deadline()) {
            return Step::NotTaken;
        }
        return instrument_advance() ? Step::Taken : Step::Off;
    }
    // Sleeps to the next event point's deadline, 50 ms after the last one's, so the pace never
    // drifts however long a cycle took. False when a stop signal woke it.
    bool wait_for_deadline();
    // The instrument's input source when no replay runs: the feed, if the program listens.
    void restore_source();

    RunnerPanel& panel_;
    std::ostream& out_;
    std::ostream& err_;
    const RunOptions& options_;
    std::unique_ptr<Replay> replay_;
    bool paced_anchor_set_ = false;
    int64_t next_deadline_ns_ = 0;  // CLOCK_MONOTONIC
    std::string error_;
    bool failed_ = false;
    std::string failure_;
    uint64_t steps_taken_ = 0;
    uint64_t line_number_ = 0;
    std::string sentence_text_;
    uint64_t sentence_text_of_ = 0;  // sentence_count() when sentence_text_ was made
};

const std::array<Interpreter::Command, 14> Interpreter::commands = {{
    {"on", 0, 0, "on", &Interpreter::on},
    {"off", 0, 0, "off", &Interpreter::off},
    {"key", 1, 1, "key select|cw|ccw|f1|f2", &Interpreter::key},
    {"slider", 2, 2, "slider pressure|vsi|oat N (N 0..4096)", &Interpreter::slider},
    {"calibrate", 1, 1, "calibrate on|off", &Interpreter::calibrate},
    {"keyfast", 1, 1, "keyfast on|off", &Interpreter::keyfast},
    {"tick", 0, 1, "tick [N] (N 0..100000000)", &Interpreter::tick},
    {"run", 1, 1, "run N (N 0..100000000) or run forever", &Interpreter::run},
    {"frame", 0, 1, "frame [FILE]", &Interpreter::frame},
    {"dump", 0, 0, "dump", &Interpreter::dump},
    {"serial", 1, 1, "serial on|off", &Interpreter::serial},
    {"replay", 1, 1, "replay FILE or replay off", &Interpreter::replay},
    {"expect", 2, SIZE_MAX, "expect NAME OP VALUE, expect serial TEXT or expect frame FILE", &Interpreter::expect},
    {"wait", 2, SIZE_MAX, "wait NAME OP VALUE within N or wait serial REGEX within N", &Interpreter::wait},
}};

bool Interpreter::execute(const Words& words)
{
    const std::string_view name = words.word[0];
    for (const Command& command : commands) {
        if (command.name != name) {
            continue;
        }
        const std::size_t args = words.count - 1;
        if (args < command.min_args) {
            return fail(quote_word(name) + " is missing a word; expected " + command.usage);
        }
        if (args > command.max_args) {
            return fail("unexpected word " + quote_word(words.word[command.max_args + 1]) + "; expected " +
                        command.usage);
        }
        return (this->*command.run)(words);
    }
    std::string names;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        names += i == 0 ? "" : i + 1 == commands.size() ? " or " : ", ";
        names += commands[i].name;
    }
    return fail("unknown command " + quote_word(name) + "; expected " + names);
}

bool Interpreter::on(const Words&)
{
    // The pace starts over with the power-on sequence, as the window's timer does.
    paced_anchor_set_ = false;
    instrument_on();
    return true;
}

bool Interpreter::off(const Words&)
{
    instrument_off();
    return true;
}

bool Interpreter::key(const Words& words)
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
            panel_key(k.code);
            return true;
        }
    }
    return fail("unknown key " + quote_word(words.word[1]) + "; expected select, cw, ccw, f1 or f2");
}

bool Interpreter::slider(const Words& words)
{
    Slider which;
    const std::string_view name = words.word[1];
    if (name == "pressure") {
        which = Slider::Pressure;
    } else if (name == "vsi") {
        which = Slider::Vsi;
    } else if (name == "oat") {
        which = Slider::Oat;
    } else {
        return fail("unknown slider " + quote_word(name) + "; expected pressure, vsi or oat");
    }
    uint32_t position = 0;
    std::string error;
    if (!parse_count(words.word[2], static_cast<uint32_t>(SLIDER_MAX), position, error)) {
        return fail(error);
    }
    panel_slider(which, static_cast<int32_t>(position));
    return true;
}

bool Interpreter::on_off(std::string_view word, const char* usage, bool& value)
{
    if (word == "on") {
        value = true;
        return true;
    }
    if (word == "off") {
        value = false;
        return true;
    }
    return fail("unknown setting " + quote_word(word) + "; expected " + usage);
}

bool Interpreter::calibrate(const Words& words)
{
    return on_off(words.word[1], "calibrate on|off", panel_.calibrate);
}

bool Interpreter::keyfast(const Words& words)
{
    return on_off(words.word[1], "keyfast on|off", panel_.keyfast);
}

bool Interpreter::serial(const Words& words)
{
    return on_off(words.word[1], "serial on|off", panel_.serial_on);
}

bool Interpreter::tick(const Words& words)
{
    uint32_t count = 1;
    std::string error;
    if (words.count > 1 && !parse_count(words.word[1], MAX_COUNT, count, error)) {
        return fail(error);
    }
    for (uint32_t i = 0; i < count && take_step(); ++i) {
        blink_timer_tick();
    }
    return true;
}

bool Interpreter::run(const Words& words)
{
    if (words.word[1] == "forever") {
        return run_forever();
    }
    uint32_t count = 0;
    std::string error;
    if (!parse_count(words.word[1], MAX_COUNT, count, error)) {
        return fail(error + " or forever");
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (step() != Step::Taken) {
            break;
        }
    }
    return true;
}

bool Interpreter::run_forever()
{
    // Only here does a signal end the script cleanly; see StopSignal.
    if (options_.stop != nullptr) {
        options_.stop->armed = 1;
    }
    while (step() == Step::Taken) {
    }
    if (options_.stop != nullptr) {
        options_.stop->armed = 0;
    }
    return true;
}

bool Interpreter::wait_for_deadline()
{
    constexpr int64_t NS_PER_S = 1'000'000'000;
    constexpr int64_t PERIOD_NS = Replay::CYCLE_MS * 1'000'000;  // the window's 20 event points a second
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t now_ns = static_cast<int64_t>(now.tv_sec) * NS_PER_S + now.tv_nsec;
    // A second behind (the machine was suspended, say): start over from now rather than catch up
    // with a burst of cycles.
    if (!paced_anchor_set_ || now_ns - next_deadline_ns_ > NS_PER_S) {
        next_deadline_ns_ = now_ns;
        paced_anchor_set_ = true;
    }
    next_deadline_ns_ += PERIOD_NS;
    const timespec deadline{static_cast<time_t>(next_deadline_ns_ / NS_PER_S),
                            static_cast<long>(next_deadline_ns_ % NS_PER_S)};
    // A signal cuts the sleep short (EINTR): see whether it asks to stop, else sleep on.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        if (stop_received()) {
            return false;
        }
    }
    return !stop_received();
}

bool Interpreter::frame(const Words& words)
{
    if (words.count == 1) {
        const std::string text = frame_to_text(lcd_frame) + "\n";
        out_.write(text.data(), static_cast<std::streamsize>(text.size()));
        return true;
    }
    if (!options_.write_frame_files) {
        return true;
    }
    const std::string path(words.word[1]);
    std::string reason;
    if (!write_frame_file(lcd_frame, path, reason)) {
        return fail("cannot write frame file " + quote_word(path) + ": " + reason +
                    "; expected a writable path (.png, .pbm, or anything else for text)");
    }
    return true;
}

void Interpreter::restore_source()
{
    input_source_set(options_.feed);
}

// A minute of level flight at sea level, the fuzzer's stand-in for any flight log.
FlightLog still_flight()
{
    FlightLog log;
    log.samples.resize(2);
    log.samples[1].time_s = 60.0;
    return log;
}

bool Interpreter::replay(const Words& words)
{
    const std::string_view word = words.word[1];
    if (word == "off") {
        // The inputs keep the replay's last values until the feed or a slider sets them.
        restore_source();
        panel_.replay = nullptr;
        replay_.reset();
        return true;
    }
    const std::string path(word);
    FlightLogRead read;
    if (options_.read_flight_logs) {
        read = load_flight_log(path);
    } else {
        read.log = still_flight();
    }
    if (!read.ok()) {
        // The reader names the file when the file itself is the trouble.
        const std::string what = read.error.find(path) != std::string::npos
                                     ? read.error
                                     : "cannot replay " + quote_path(path) + ": " + read.error;
        return fail(what + "; expected an IGC or CSV flight log (replay FILE or replay off)");
    }
    const FlightLog& log = read.log;
    if (!log.notes.empty() || log.skipped > 0) {
        out_.flush();
        const std::string lead = "zr50-run: line " + std::to_string(line_number_) + ": note: " + quote_path(path) + ": ";
        for (const std::string& note : log.notes) {
            err_ << lead << note << '\n';
        }
        if (log.skipped > 0) {
            err_ << lead << log.skipped << (log.skipped == 1 ? " line" : " lines") << " skipped, first "
                 << log.skip_messages.front() << '\n';
        }
        err_.flush();
    }
    auto next = std::make_unique<Replay>(std::move(read.log));
    // Chosen now, so its first answer already sets the inputs of the next measurement pass.
    input_source_set(next.get());
    panel_.replay = next.get();
    replay_ = std::move(next);
    return true;
}

bool Interpreter::dump(const Words&)
{
    std::string text;
    for_each_field([&](const Field& field) {
        text += field.name;
        text += '=';
        put_value(text, field.get(panel_));
        text += '\n';
    });
    text += '\n';
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    return true;
}

// ---- checks ---------------------------------------------------------------------------------

bool Interpreter::parse_condition(const Words& words, std::size_t first, Condition& condition)
{
    const std::string_view name = words.word[first];
    const std::string_view op = words.word[first + 1];
    const std::string_view value = words.word[first + 2];
    condition.field = find_field(name);
    if (condition.field == nullptr) {
        return fail("unknown field " + quote_word(name) +
                    "; expected serial, frame or a name that dump prints (altitude_shown, screen, power, lamp...)");
    }
    const auto known = std::find_if(op_names.begin(), op_names.end(), [op](const OpName& o) { return o.text == op; });
    if (known == op_names.end()) {
        return fail("unknown operator " + quote_word(op) + "; expected ==, !=, <, <=, > or >=");
    }
    condition.op = known->op;
    if (condition.field->known_word != nullptr) {
        if (condition.op != Op::Eq && condition.op != Op::Ne) {
            return fail(quote_word(name) + " is a word and has no order; expected == or !=");
        }
        if (!condition.field->known_word(value)) {
            return fail("unknown " + std::string(name) + " " + quote_word(value) + "; expected a value that dump prints for it");
        }
        condition.word = value;
    } else if (!parse_signed(value, condition.number)) {
        return fail(quote_word(value) + " is not a whole decimal number; expected a number for " + std::string(name));
    }
    condition.text.assign(name).append(" ").append(op).append(" ").append(value);
    return true;
}

bool Interpreter::parse_within(std::string_view within, std::string_view count, uint32_t& limit)
{
    if (within != "within") {
        return fail("unexpected word " + quote_word(within) + "; expected within N");
    }
    std::string error;
    if (!parse_count(count, MAX_COUNT, limit, error)) {
        return fail(error);
    }
    return true;
}

template <class Check>
bool Interpreter::wait_until(uint32_t limit, Check check)
{
    for (uint32_t i = 0;; ++i) {
        if (check()) {
            return true;
        }
        if (i == limit) {
            return false;
        }
        switch (step()) {
        case Step::Taken:
            break;
        case Step::Off:
            return check();  // switched off (or was off): nothing changes any more
        case Step::NotTaken:
            return false;
        }
    }
}

const std::string& Interpreter::newest_sentence_text()
{
    if (sentence_text_of_ != panel_.sentence_count()) {
        const std::string_view sentence = panel_.newest_sentence();
        sentence_text_.clear();
        append_escaped(sentence_text_, sentence.data(), sentence.size());
        sentence_text_of_ = panel_.sentence_count();
    }
    return sentence_text_;
}

bool Interpreter::expect(const Words& words)
{
    if (words.word[1] == "serial") {
        return expect_serial(words);
    }
    if (words.word[1] == "frame") {
        return expect_frame(words);
    }
    constexpr const char* usage = "expect NAME OP VALUE";
    if (words.count < 4) {
        return fail("'expect' is missing a word; expected " + std::string(usage));
    }
    if (words.count > 4) {
        return fail("unexpected word " + quote_word(words.word[4]) + "; expected " + usage);
    }
    Condition condition;
    if (!parse_condition(words, 1, condition)) {
        return false;
    }
    if (condition.holds(panel_)) {
        return true;
    }
    return check_failed("expected " + condition.text + ", found " + condition.found(panel_));
}

bool Interpreter::expect_serial(const Words& words)
{
    if (words.count < 3) {
        return fail("'expect serial' is missing a word; expected expect serial TEXT");
    }
    const std::string_view text = rest_of_line(words, 2);
    if (panel_.sentence_count() == 0) {
        return check_failed("expected serial " + std::string(text) + ", found no sentence yet");
    }
    const std::string& newest = newest_sentence_text();
    if (newest == text) {
        return true;
    }
    return check_failed("expected serial " + std::string(text) + ", found " + newest);
}

bool Interpreter::expect_frame(const Words& words)
{
    constexpr const char* usage = "expect frame FILE";
    if (words.count < 3) {
        return fail("'expect frame' is missing a word; expected " + std::string(usage));
    }
    if (words.count > 3) {
        return fail("unexpected word " + quote_word(words.word[3]) + "; expected " + usage);
    }
    const std::string path(words.word[2]);
    LcdFrame expected{};
    std::string reason;
    if (!read_frame_file(path, expected, reason)) {
        return fail("cannot read frame file " + quote_path(path) + ": " + reason +
                    "; expected a frame as frame FILE writes it (text, .pbm or .png)");
    }
    int differing = 0;
    int first_x = -1;
    int first_y = -1;
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        for (int x = 0; x < LCD_WIDTH; ++x) {
            if (lcd_frame_pixel(lcd_frame, x, y) != lcd_frame_pixel(expected, x, y)) {
                if (differing++ == 0) {
                    first_x = x;
                    first_y = y;
                }
            }
        }
    }
    if (differing == 0) {
        return true;
    }
    std::string note;
    write_frame_artifacts(path, expected, note);
    return check_failed("frame differs from " + quote_path(path) + " in " + std::to_string(differing) +
                        (differing == 1 ? " pixel" : " pixels") + ", first at (" + std::to_string(first_x) + ", " +
                        std::to_string(first_y) + "); " + note);
}

// The LCD as it is and the LCD with every pixel that differs from `expected` in red, both as the
// window shows it (2 x 2 blocks), into the artifacts folder.
void Interpreter::write_frame_artifacts(std::string_view reference, const LcdFrame& expected, std::string& note)
{
    if (!options_.write_frame_files) {
        note = "pictures not written";
        return;
    }
    namespace fs = std::filesystem;
    const std::string stem = options_.artifact_prefix + "line" + std::to_string(line_number_) + "_" +
                             fs::path(reference).stem().string();
    const fs::path dir(options_.artifacts_dir.empty() ? "." : options_.artifacts_dir);
    const std::string actual = (dir / (stem + "_actual.png")).string();
    const std::string diff = (dir / (stem + "_diff.png")).string();

    constexpr uint8_t GROUND = 0xC8;  // the light LCD colour of the frame PNGs
    std::vector<uint8_t> rgb(static_cast<std::size_t>(3 * LCD_WIDTH * LCD_HEIGHT));
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        for (int x = 0; x < LCD_WIDTH; ++x) {
            const bool on = lcd_frame_pixel(lcd_frame, x, y);
            const bool differs = on != lcd_frame_pixel(expected, x, y);
            uint8_t* px = &rgb[3 * (static_cast<std::size_t>(y) * LCD_WIDTH + x)];
            px[0] = differs ? 0xFF : on ? 0 : GROUND;
            px[1] = differs ? 0x00 : on ? 0 : GROUND;
            px[2] = differs ? 0x00 : on ? 0 : GROUND;
        }
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::string reason;
    if (!write_frame_file(lcd_frame, actual, reason)) {
        note = "could not write " + quote_path(actual) + ": " + reason;
        return;
    }
    std::ofstream out(diff, std::ios::binary | std::ios::trunc);
    const std::string png = rgb_image_to_png(rgb, LCD_WIDTH, LCD_HEIGHT, FRAME_FILE_PNG_SCALE);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    out.close();
    if (!out) {
        note = "wrote " + actual + " but could not write " + quote_path(diff);
        return;
    }
    note = "wrote " + actual + " and " + diff;
}

bool Interpreter::wait(const Words& words)
{
    if (words.word[1] == "serial") {
        return wait_serial(words);
    }
    constexpr const char* usage = "wait NAME OP VALUE within N";
    if (words.count < 6) {
        return fail("'wait' is missing a word; expected " + std::string(usage));
    }
    if (words.count > 6) {
        return fail("unexpected word " + quote_word(words.word[6]) + "; expected " + usage);
    }
    Condition condition;
    uint32_t limit = 0;
    if (!parse_condition(words, 1, condition) || !parse_within(words.word[4], words.word[5], limit)) {
        return false;
    }
    if (wait_until(limit, [&] { return condition.holds(panel_); }) || stop_received()) {
        return true;
    }
    return check_failed("wait " + condition.text + " not met within " + std::to_string(limit) +
                        " event points; last " + condition.found(panel_));
}

// Longer patterns are refused: the regex compiler recurses on them.
constexpr std::size_t MAX_REGEX_LENGTH = 256;

bool Interpreter::wait_serial(const Words& words)
{
    constexpr const char* usage = "wait serial REGEX within N";
    std::string_view pattern;
    std::string_view within;
    std::string_view count;
    if (words.count < 5 || !split_within(rest_of_line(words, 2), pattern, within, count)) {
        return fail("'wait serial' is missing a word; expected " + std::string(usage));
    }
    uint32_t limit = 0;
    if (!parse_within(within, count, limit)) {
        return false;
    }
    if (pattern.size() > MAX_REGEX_LENGTH) {
        return fail("regular expression too long; expected at most " + std::to_string(MAX_REGEX_LENGTH) +
                    " characters");
    }
    std::regex regex;
    try {
        regex.assign(pattern.begin(), pattern.end(), std::regex::ECMAScript);
    } catch (const std::regex_error& e) {
        return fail("bad regular expression " + quote_word(pattern) + ": " + e.what() +
                    "; expected an ECMAScript regular expression");
    }
    const auto matches = [&] {
        return panel_.sentence_count() > 0 && std::regex_search(newest_sentence_text(), regex);
    };
    if (wait_until(limit, matches) || stop_received()) {
        return true;
    }
    return check_failed("wait serial " + std::string(pattern) + " not met within " + std::to_string(limit) +
                        " event points; " +
                        (panel_.sentence_count() == 0 ? std::string("no sentence yet") : "last " + newest_sentence_text()));
}

}  // namespace

void append_escaped(std::string& line, const char* sentence, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(sentence[i]);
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

ScriptResult check_script(std::istream& script, std::ostream& out, std::ostream& err, const RunOptions& options)
{
    firmware_reset_all();
    RunnerPanel panel(out, err, options.serial_line);
    panel.feed = options.feed;
    const PanelAttachment attachment(panel);
    // The feed is the input source from the start; before the interpreter, so its end (which
    // lets go of any replay) comes first.
    input_source_set(options.feed);
    Interpreter interpreter(panel, out, err, options);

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

    std::string line;
    line.reserve(MAX_LINE_LENGTH);
    uint64_t number = 0;
    for (;;) {
        const LineStatus status = read_line(script.rdbuf(), line);
        if (status == LineStatus::End) {
            break;
        }
        ++number;
        const auto where = [number] { return "line " + std::to_string(number) + ": "; };
        if (status == LineStatus::TooLong) {
            report(where() + "line too long; expected at most " + std::to_string(MAX_LINE_LENGTH) + " characters",
                   EXIT_BAD_INPUT);
            return result;
        }
        const Words words = split_words(line);
        if (words.count == 0 || words.word[0].front() == '#') {
            continue;
        }
        interpreter.set_line(number);
        if (!interpreter.execute(words)) {
            report(where() + interpreter.error(), EXIT_BAD_INPUT);
            return result;
        }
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
    out.flush();
    return result;
}

int run_script(std::istream& script, std::ostream& out, std::ostream& err, const RunOptions& options)
{
    return check_script(script, out, err, options).status;
}

}  // namespace zr50run
