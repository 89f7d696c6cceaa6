// The scenario script language of zr50-run and of the window's --script, read into command
// records. One reader for both programs, so a line means the same in each and a bad line gets the
// same message, word for word. Plain functions from bytes to records: no file is opened here; what
// a command does with its files is the program's business.
//
// One command a line, words separated by blanks (spaces and tabs; a CRLF line end reads as LF);
// '#' at the start of a line or after a blank starts a comment, as in every text of words
// (outside_text.h), except in the TEXT of `expect serial` and the REGEX of `wait serial`, which run
// to the line's end. Blank lines and comments are skipped. A line longer than
// MAX_SCRIPT_LINE_LENGTH is refused rather than buffered, so junk input cannot grow memory.
//
//   on | off                           key select|cw|ccw|f1|f2
//   slider pressure|vsi|oat N          N 0..4096
//   calibrate on|off                   keyfast on|off
//   tick [N]                           run N | run forever          N 0..100000000
//   frame [FILE]                       replay FILE | replay off
//   set altitude N ft|m                set pressure N hPa|inHg
//   set vsi N fpm|m/s                  set oat N C|F
//   ramp altitude to N ft|m at R fpm|m/s | ramp off
//   profile FILE | profile off
//   zero vsi                           the VSI zeroed at rest through the instrument's menu
//   record FILE | record off
//   dump                               serial on|off
//   expect NAME OP VALUE               expect serial TEXT           expect frame FILE
//   wait NAME OP VALUE within N        wait serial REGEX within N
//   expect text REGEX                  expect selected REGEX        wait text REGEX within N
// and the window's own: free, screenshot FILE, rss, cpu, startup, close.
//
// A command one program does not have is an error of its own in that program. Errors are one line,
// what was wrong and then what was expected; the program puts its lead and "line N: " before it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/instrument/panel_input.h"
#include "core/sensors/sensor_units.h"
#include "core/text/outside_text.h"
#include "ui/keys.h"

constexpr std::size_t MAX_SCRIPT_LINE_LENGTH = 4096;
// The largest count of `tick`, `run` and `within`: 100 million event points are 58 days of flight
// at 20 a second.
constexpr uint32_t MAX_SCRIPT_COUNT = 100'000'000;

// ---- lines ----------------------------------------------------------------------------------

enum class ScriptLineStatus : uint8_t { Line, End, TooLong };

// Takes the next line from `next_byte` (a callable giving the next byte as an unsigned char value,
// or a negative number at the end) into `line`, without its '\n'. A last line without a line end
// is a line too. `line` never holds more than MAX_SCRIPT_LINE_LENGTH characters: TooLong as soon as
// one more comes, the rest of the line left unread.
template <class NextByte>
ScriptLineStatus take_script_line(NextByte next_byte, std::string& line)
{
    line.clear();
    bool got_any = false;
    for (;;) {
        const int c = next_byte();
        if (c < 0) {
            return got_any ? ScriptLineStatus::Line : ScriptLineStatus::End;
        }
        got_any = true;
        if (c == '\n') {
            return ScriptLineStatus::Line;
        }
        if (line.size() >= MAX_SCRIPT_LINE_LENGTH) {
            return ScriptLineStatus::TooLong;
        }
        line.push_back(static_cast<char>(c));
    }
}

// The same over a whole text, from `pos`, which moves past the line taken.
ScriptLineStatus take_script_line(std::string_view text, std::size_t& pos, std::string& line);

// The message of a TooLong line.
std::string script_line_too_long_error();

// ---- words as messages show them ------------------------------------------------------------

// A word as a message shows it: quote_text (outside_text.h), as for all outside text; a file
// name is quote_path's.
std::string quote_word(std::string_view word);

// ---- the commands ---------------------------------------------------------------------------

// The two programs that read scripts.
enum class ScriptProgram : uint8_t { Runner, Window };  // zr50-run, zr50-sim --script

enum class ScriptVerb : uint8_t {
    On,
    Off,
    Key,
    Slider,
    Calibrate,
    Keyfast,
    Tick,
    Run,
    RunForever,
    Frame,
    Record,
    RecordOff,
    Dump,
    Serial,
    Replay,
    ReplayOff,
    Set,
    Ramp,
    RampOff,
    Profile,
    ProfileOff,
    Expect,
    ExpectSerial,
    ExpectFrame,
    Wait,
    WaitSerial,
    // The window's own.
    Free,
    Screenshot,
    Rss,
    Cpu,
    Startup,
    Close,
    // zr50-run's checks of the LCD's reading, and of the menu's selected row in it.
    ExpectText,
    ExpectSelected,
    WaitText,
    // Both programs'.
    ZeroVsi,
    Checkpoint,  // `text` is the name
    Restore,
};

// A field of the visible state as the program that compares it names it (zr50-run's `dump`
// fields). The reader checks a condition against it; the program reads the value.
struct ScriptField {
    std::size_t index = 0;                           // the program's own number for it
    bool (*known_word)(std::string_view) = nullptr;  // the words it can take; null: a number
};
// The program's field called `name`; false when it has none.
using ScriptFieldLookup = bool (*)(std::string_view name, ScriptField& field);

// Who reads the script: which commands it has, and the fields `expect` and `wait` may name.
struct ScriptDialect {
    ScriptProgram program = ScriptProgram::Runner;
    ScriptFieldLookup find_field = nullptr;  // null: no field is known
};

enum class ScriptOp : uint8_t { Eq, Ne, Lt, Le, Gt, Ge };

// NAME OP VALUE, resolved once per line so checking it at every event point costs a comparison.
struct ScriptCondition {
    ScriptField field;
    ScriptOp op = ScriptOp::Eq;
    long long number = 0;   // the value of a number field
    std::string_view word;  // the value of a word field
    std::string text;       // "NAME OP VALUE", for messages

    bool holds(long long value) const;
    bool holds(std::string_view value) const;
};

// The REGEX of the text and serial checks, compiled once when the line is read: ECMAScript's
// syntax without backreferences and lookaround, matched in time linear in the text.
class ScriptPattern {
public:
    // Whether it matches anywhere in `text`. An empty pattern matches anything, and so does one
    // never compiled.
    bool search(const std::string& text) const;

    // Compiles `pattern` into `compiled`; false, with the reason, when it is no regular
    // expression of this dialect.
    static bool compile(std::string_view pattern, ScriptPattern& compiled, std::string& reason);

private:
    struct Compiled;
    std::shared_ptr<const Compiled> compiled_;
};

// One command line. Texts are views into the line it was read from: keep the line while the
// command is used.
struct ScriptCommand {
    ScriptVerb verb = ScriptVerb::On;
    KeyCode key = KEY_NONE;            // Key
    Slider slider = Slider::Pressure;  // Slider
    bool on = false;                   // Calibrate, Keyfast, Serial
    // The slider's position, the count of Tick and Run, the N of a Wait's or WaitSerial's within.
    uint32_t count = 0;
    // FILE of Frame (empty: the frame as text), Record, Replay, Profile, ExpectFrame, Screenshot; TEXT of
    // ExpectSerial; REGEX of WaitSerial, ExpectText, ExpectSelected and WaitText.
    std::string_view text;
    // Set: the value as written and its unit, which names the input. Ramp: the target altitude
    // and its unit, and the rate and its unit (a speed, above 0).
    double value = 0.0;
    SensorUnit unit = SensorUnit::Feet;
    double rate = 0.0;
    SensorUnit rate_unit = SensorUnit::FeetPerMinute;
    ScriptCondition condition;  // Expect, Wait
    ScriptPattern pattern;      // WaitSerial, ExpectText, ExpectSelected, WaitText
};

// The words of `key` and `slider`, one table for reading them and for writing them.
struct ScriptKeyWord {
    std::string_view word;
    KeyCode key;
};
inline constexpr std::array<ScriptKeyWord, 5> SCRIPT_KEY_WORDS = {{
    {"select", KEY_SELECT},
    {"cw", KEY_KNOB_CW},
    {"ccw", KEY_KNOB_CCW},
    {"f1", KEY_F1},
    {"f2", KEY_F2},
}};
// "f2"; empty for a code that is no key. Here, not in the reader's file, for the page, which
// writes scripts but reads none.
inline std::string_view script_key_word(KeyCode key)
{
    for (const ScriptKeyWord& k : SCRIPT_KEY_WORDS) {
        if (k.key == key) {
            return k.word;
        }
    }
    return {};
}
// "pressure", "vsi", "oat".
inline std::string_view script_slider_word(Slider slider)
{
    switch (slider) {
    case Slider::Vsi:
        return "vsi";
    case Slider::Oat:
        return "oat";
    case Slider::Pressure:
        break;
    }
    return "pressure";
}

enum class ScriptLineKind : uint8_t { Command, Blank, Error };

// Reads one line (without its '\n'): a command into `command`, nothing for a blank line or a
// comment, or the one-line message of what is wrong into `error`.
ScriptLineKind read_script_line(std::string_view line,
                                const ScriptDialect& dialect,
                                ScriptCommand& command,
                                std::string& error);

// ---- messages of what both programs carry out -------------------------------------------------

// `frame FILE` could not write FILE, for `reason`.
std::string script_frame_write_error(std::string_view path, std::string_view reason);
// `record FILE` could not write the GIF FILE (or a recording into it failed), for `reason`.
std::string script_record_write_error(std::string_view path, std::string_view reason);
