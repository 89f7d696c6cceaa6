#include "run/script.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <string_view>
#include <system_error>

#include "core/frame_image.h"
#include "core/instrument.h"
#include "core/panel.h"
#include "core/panel_input.h"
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
    explicit RunnerPanel(std::ostream& out) : out_(out) {}

    void append_serial_line(const char* sentence) override
    {
        if (!serial_on) {
            return;
        }
        line_.assign("serial: ");
        append_escaped(line_, sentence, strnlen(sentence, SERIAL_LINE_SIZE));
        line_.push_back('\n');
        out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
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

private:
    std::ostream& out_;
    std::string line_;  // reused, so a cycle allocates nothing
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

// The longest command has three words; a fourth is kept only to be named in the error.
constexpr std::size_t MAX_WORDS = 4;

struct Words {
    std::array<std::string_view, MAX_WORDS> word{};
    std::size_t count = 0;  // at most MAX_WORDS: counting stops there
};

bool is_blank(char c)
{
    // '\r' too, so scripts saved with CRLF line ends run unchanged.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

Words split_words(std::string_view line)
{
    Words words;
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

// A word of the script as it may be shown in a message: printable and short whatever it holds.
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

// ---- the dump -------------------------------------------------------------------------------

// Counts the fields of a plain record, so a field added to Settings or Measurements cannot
// silently miss the dump.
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

static_assert(field_count<Settings>() == 20, "every Settings field must be in dump_settings");
static_assert(field_count<Measurements>() == 27, "every Measurements field must be in dump_measurements");

template <class T>
void put_field(std::string& out, const char* name, T value)
{
    out += name;
    out += '=';
    out += std::to_string(static_cast<long long>(value));
    out += '\n';
}

void put_field(std::string& out, const char* name, const char* value)
{
    out += name;
    out += '=';
    out += value;
    out += '\n';
}

void dump_settings(std::string& out)
{
    const Settings& s = settings;
    put_field(out, "contrast", s.contrast);
    put_field(out, "backlight_on", s.backlight_on);
    put_field(out, "temp_unit_f", s.temp_unit_f);
    put_field(out, "alt_unit_m", s.alt_unit_m);
    put_field(out, "vsi_cal_percent", s.vsi_cal_percent);
    put_field(out, "serial_protocol", s.serial_protocol);
    put_field(out, "qnh_unit_inhg", s.qnh_unit_inhg);
    put_field(out, "barometer_on", s.barometer_on);
    put_field(out, "dev_band", s.dev_band);
    put_field(out, "dev_reference", s.dev_reference);
    put_field(out, "rel_reference", s.rel_reference);
    put_field(out, "vsi_display_on", s.vsi_display_on);
    put_field(out, "vsi_zero_count", s.vsi_zero_count);
    put_field(out, "vsi_unit_ms", s.vsi_unit_ms);
    put_field(out, "oat_cal_offset", s.oat_cal_offset);
    put_field(out, "alt_cal_offset", s.alt_cal_offset);
    put_field(out, "qnh", s.qnh);
    put_field(out, "serial_resolution", s.serial_resolution);
    put_field(out, "vsi_filter", s.vsi_filter);
    put_field(out, "dev_alarm_on", s.dev_alarm_on);
}

void dump_measurements(std::string& out)
{
    const Measurements& m = measurements;
    put_field(out, "adc_input_pressure", m.adc_input_pressure);
    put_field(out, "adc_input_vsi", m.adc_input_vsi);
    put_field(out, "adc_input_oat", m.adc_input_oat);
    put_field(out, "adc_pressure", m.adc_pressure);
    put_field(out, "adc_vsi", m.adc_vsi);
    put_field(out, "adc_oat", m.adc_oat);
    put_field(out, "static_pressure", m.static_pressure);
    put_field(out, "pressure_altitude", m.pressure_altitude);
    put_field(out, "pressure_altitude_x8", m.pressure_altitude_x8);
    put_field(out, "altitude_ft", m.altitude_ft);
    put_field(out, "altitude_x8", m.altitude_x8);
    put_field(out, "altitude_shown", m.altitude_shown);
    put_field(out, "altitude_max", m.altitude_max);
    put_field(out, "vsi_factor", m.vsi_factor);
    put_field(out, "dev_alarm_active", m.dev_alarm_active);
    put_field(out, "dev_alarm_ack", m.dev_alarm_ack);
    put_field(out, "vsi_smooth", m.vsi_smooth);
    put_field(out, "vsi_drift", m.vsi_drift);
    put_field(out, "vsi_prev_altitude", m.vsi_prev_altitude);
    put_field(out, "vsi_fpm", m.vsi_fpm);
    put_field(out, "vsi_shown", m.vsi_shown);
    put_field(out, "oat_c", m.oat_c);
    put_field(out, "oat_shown", m.oat_shown);
    put_field(out, "oat_min", m.oat_min);
    put_field(out, "oat_max", m.oat_max);
    put_field(out, "oat_page_min", m.oat_page_min);
    put_field(out, "oat_page_max", m.oat_page_max);
}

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

// ---- the commands -------------------------------------------------------------------------

class Interpreter {
public:
    Interpreter(RunnerPanel& panel, std::ostream& out, const RunOptions& options)
        : panel_(panel), out_(out), options_(options)
    {
    }

    // Carries out one command line; false, with error() saying why, when it cannot.
    bool execute(const Words& words);
    const std::string& error() const { return error_; }

private:
    struct Command {
        std::string_view name;
        std::size_t min_args;
        std::size_t max_args;
        const char* usage;
        bool (Interpreter::*run)(const Words&);
    };
    static const std::array<Command, 11> commands;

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

    bool on_off(std::string_view word, const char* usage, bool& value);
    bool fail(std::string message)
    {
        error_ = std::move(message);
        return false;
    }
    // Counts one event point or blink tick against the script's budget; false once it is spent.
    bool take_step()
    {
        if (options_.step_budget == 0) {
            return true;
        }
        if (steps_taken_ >= options_.step_budget) {
            return false;
        }
        ++steps_taken_;
        return true;
    }

    RunnerPanel& panel_;
    std::ostream& out_;
    const RunOptions& options_;
    std::string error_;
    uint64_t steps_taken_ = 0;
};

const std::array<Interpreter::Command, 11> Interpreter::commands = {{
    {"on", 0, 0, "on", &Interpreter::on},
    {"off", 0, 0, "off", &Interpreter::off},
    {"key", 1, 1, "key select|cw|ccw|f1|f2", &Interpreter::key},
    {"slider", 2, 2, "slider pressure|vsi|oat N (N 0..4096)", &Interpreter::slider},
    {"calibrate", 1, 1, "calibrate on|off", &Interpreter::calibrate},
    {"keyfast", 1, 1, "keyfast on|off", &Interpreter::keyfast},
    {"tick", 0, 1, "tick [N] (N 0..100000000)", &Interpreter::tick},
    {"run", 1, 1, "run N (N 0..100000000)", &Interpreter::run},
    {"frame", 0, 1, "frame [FILE]", &Interpreter::frame},
    {"dump", 0, 0, "dump", &Interpreter::dump},
    {"serial", 1, 1, "serial on|off", &Interpreter::serial},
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
    return fail("unknown command " + quote_word(name) +
                "; expected on, off, key, slider, calibrate, keyfast, tick, run, frame, dump or serial");
}

bool Interpreter::on(const Words&)
{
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
    uint32_t count = 0;
    std::string error;
    if (!parse_count(words.word[1], MAX_COUNT, count, error)) {
        return fail(error);
    }
    for (uint32_t i = 0; i < count && take_step(); ++i) {
        if (!instrument_advance()) {
            break;
        }
    }
    return true;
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

bool Interpreter::dump(const Words&)
{
    std::string text;
    dump_settings(text);
    dump_measurements(text);
    put_field(text, "key_pending", key_pending);
    put_field(text, "flight_page", flight_page);
    put_field(text, "menu_cursor", menu_cursor);
    put_field(text, "menu_editing", menu_editing);
    put_field(text, "screen", screen_name(current_screen));
    put_field(text, "blink_phase", blink_phase);
    put_field(text, "power", power_state_name(power_state));
    put_field(text, "lamp", panel_.lamp == LampColour::Red ? "red" : "maroon");
    text += '\n';
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    return true;
}

int refuse(std::ostream& out, std::ostream& err, const std::string& message)
{
    out.flush();  // what was printed before comes first
    err << "zr50-run: " << message << '\n';
    err.flush();
    return EXIT_BAD_INPUT;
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

int run_script(std::istream& script, std::ostream& out, std::ostream& err, const RunOptions& options)
{
    firmware_reset_all();
    RunnerPanel panel(out);
    const PanelAttachment attachment(panel);
    Interpreter interpreter(panel, out, options);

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
            return refuse(out, err,
                          where() + "line too long; expected at most " + std::to_string(MAX_LINE_LENGTH) +
                              " characters");
        }
        const Words words = split_words(line);
        if (words.count == 0 || words.word[0].front() == '#') {
            continue;
        }
        if (!interpreter.execute(words)) {
            return refuse(out, err, where() + interpreter.error());
        }
    }
    out.flush();
    return EXIT_OK;
}

int run_main(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err)
{
    if (argc > 2) {
        return refuse(out, err, "too many arguments; expected zr50-run [SCRIPT]");
    }
    if (argc < 2 || std::string_view(argv[1]) == "-") {
        return run_script(in, out, err);
    }
    const std::string path = argv[1];
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        return refuse(out, err, "cannot open script " + quote_word(path) + ": it is a directory; expected a script file");
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return refuse(out, err,
                      "cannot open script " + quote_word(path) + ": " + std::strerror(errno) +
                          "; expected a readable script file");
    }
    return run_script(file, out, err);
}

}  // namespace zr50run
