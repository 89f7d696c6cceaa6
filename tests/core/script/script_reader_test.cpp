// The script reader: lines and their limit, words as messages show them, and every command read
// into its record, as zr50-run and the window read it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/script_reader.h"
#include "script/test_dialect.h"

namespace {

using namespace script_test;

// ---- lines ------------------------------------------------------------------------------------

TEST(ScriptLines, ASplitTextGivesEveryLineWithoutItsLineEnd)
{
    // Four lines with one awkward point in each of three: a CR before the line feed, nothing at
    // all, and a last line without a line feed.
    const std::string text = "on\r\n\n# note\nrun 80";
    std::size_t pos = 0;
    std::string line;
    std::vector<std::string> lines;
    // take_script_line moves pos past the line it has read, so the same pos has to go into each
    // call until the text is used up.
    while (take_script_line(text, pos, line) == ScriptLineStatus::Line) {
        lines.push_back(line);
    }
    // Lines are split at the line feed alone. The CR stays in "on\r", and read_script_line later
    // passes over it as a blank, as the OffAmongBlanks case shows.
    EXPECT_EQ(lines, (std::vector<std::string>{"on\r", "", "# note", "run 80"}));
    // Asking again at the end of the text gives End again, so a caller may repeat the call without
    // harm.
    EXPECT_EQ(take_script_line(text, pos, line), ScriptLineStatus::End);
    std::size_t empty_pos = 0;
    EXPECT_EQ(take_script_line(std::string_view(), empty_pos, line), ScriptLineStatus::End);
}

TEST(ScriptLines, ALineOverTheLimitIsRefusedUnread)
{
    const std::string longest(MAX_SCRIPT_LINE_LENGTH, 'a');
    std::size_t pos = 0;
    std::string line;
    // The first line is exactly at the limit and still accepted; the second is one character
    // longer and refused.
    const std::string text = longest + "\n" + longest + "a\nnext\n";
    ASSERT_EQ(take_script_line(text, pos, line), ScriptLineStatus::Line);
    EXPECT_EQ(line, longest);
    EXPECT_EQ(take_script_line(text, pos, line), ScriptLineStatus::TooLong);
    // Even after a refusal the caller's string holds no more than the limit, however long the line
    // in the text is.
    EXPECT_EQ(line.size(), MAX_SCRIPT_LINE_LENGTH);
    // The limit is written out as a number here, so changing it in the message means changing this
    // line too.
    EXPECT_EQ(script_line_too_long_error(), "line too long; expected at most 4096 characters");
}

// ---- words as messages show them ----------------------------------------------------------------

TEST(ScriptWords, SentenceEscapes)
{
    std::string line;
    // STX has a literal of its own because A and B are hex digits and would be read into its
    // escape. The array also holds a closing zero byte, which the call below leaves out with
    // sizeof - 1.
    const char sentence[] =
        "\x02"
        "AB\\C\r\x03\n\x7f\xe9";
    append_escaped(line, sentence, sizeof sentence - 1);
    // A backslash is doubled, so an escape can be told from text that merely looks like one. CR
    // has the short form \r, while the line feed and the other bytes outside printable ASCII
    // become \x and two hex digits.
    EXPECT_EQ(line, "\\x02AB\\\\C\\r\\x03\\x0a\\x7f\\xe9");
}

TEST(ScriptWords, AQuotedWordIsCutAfterFortyCharactersAndAPathIsNot)
{
    // Forty characters still fit; the forty-first is replaced by three dots. A path is kept whole,
    // since a cut one would not say which file is meant, but its tab is escaped all the same.
    EXPECT_EQ(quote_word(std::string(40, 'w')), "'" + std::string(40, 'w') + "'");
    EXPECT_EQ(quote_word(std::string(41, 'w')), "'" + std::string(40, 'w') + "...'");
    EXPECT_EQ(quote_path(std::string(60, 'p') + "\t"), "'" + std::string(60, 'p') + "\\x09'");
}

// ---- commands ---------------------------------------------------------------------------------

std::string verb_name(ScriptVerb verb)
{
    // The place in this table is the numeric value of the verb, so the order must follow
    // ScriptVerb: Key is at 2 and ZeroVsi at 35. A verb put in the middle of the enum needs its
    // name at the same place here, or the names after it are wrong.
    static const char* const names[] = {
        "On",      "Off",        "Key",        "Slider",         "Calibrate",    "Keyfast",
        "Tick",    "Run",        "RunForever", "Frame",          "Record",       "RecordOff",
        "Dump",    "Serial",     "Replay",     "ReplayOff",      "Set",          "Ramp",
        "RampOff", "Profile",    "ProfileOff", "Expect",         "ExpectSerial", "ExpectFrame",
        "Wait",    "WaitSerial", "Free",       "Screenshot",     "Rss",          "Cpu",
        "Startup", "Close",      "ExpectText", "ExpectSelected", "WaitText",     "ZeroVsi"};
    const auto index = static_cast<std::size_t>(verb);
    // A verb with a value past the end of the table shows as "?" and is not read from beyond it.
    return index < std::size(names) ? names[index] : "?";
}

// What a record holds, in one line a case can spell out.
std::string summary(const ScriptCommand& c)
{
    // Each verb shows just the fields that matter to it, so a wrong value in such a field makes
    // the comparison in IntoItsRecord fail with both texts readable side by side.
    std::string s = verb_name(c.verb);
    switch (c.verb) {
    case ScriptVerb::Key:
        return s + " " + std::to_string(c.key);
    case ScriptVerb::Slider:
        // The slider appears as its enum value: in the cases below vsi is 1 and oat is 2, followed
        // by the position.
        return s + " " + std::to_string(static_cast<int>(c.slider)) + " " + std::to_string(c.count);
    case ScriptVerb::Calibrate:
    case ScriptVerb::Keyfast:
    case ScriptVerb::Serial:
        return s + (c.on ? " on" : " off");
    case ScriptVerb::Tick:
    case ScriptVerb::Run:
        return s + " " + std::to_string(c.count);
    case ScriptVerb::Expect:
    case ScriptVerb::Wait:
        // A field with known_word set is compared by word, the others by number. The conditional
        // expressions need their brackets because + binds more tightly than ?:. Thus "expect qnh
        // >= -12" gives "Expect [qnh >= -12] field 7 number -12", and a Wait adds its count at the
        // end.
        return s + " [" + c.condition.text + "] field " + std::to_string(c.condition.field.index) +
               (c.condition.field.known_word != nullptr ? " word " + std::string(c.condition.word)
                                                        : " number " + std::to_string(c.condition.number)) +
               (c.verb == ScriptVerb::Wait ? " within " + std::to_string(c.count) : "");
    case ScriptVerb::WaitSerial:
    case ScriptVerb::WaitText:
        return s + " [" + std::string(c.text) + "] within " + std::to_string(c.count);
    case ScriptVerb::Set:
        return s + " " + format_quantity(c.value, c.unit);
    case ScriptVerb::Ramp:
        return s + " to " + format_quantity(c.value, c.unit) + " at " + format_quantity(c.rate, c.rate_unit);
    default:
        // Covers the verbs with a file or a pattern and those with nothing but a name: "frame"
        // gives "Frame", and "frame a.png" gives "Frame [a.png]".
        return c.text.empty() ? s : s + " [" + std::string(c.text) + "]";
    }
}

// A script line that must be accepted, the program whose dialect reads it, and the record expected
// from it.
struct GoodLine {
    const char* name;
    ScriptProgram program;
    std::string line;
    const char* record;  // summary() of what it reads as
};

// GoogleTest finds this by the type of its argument, so it must stay in the namespace of GoodLine.
// Failures then show the case name, where the default would print the raw bytes of the struct.
void PrintTo(const GoodLine& c, std::ostream* os)
{
    *os << c.name;
}

class ScriptReadsCommand : public ::testing::TestWithParam<GoodLine> {};

TEST_P(ScriptReadsCommand, IntoItsRecord)
{
    const GoodLine& c = GetParam();
    ScriptCommand command;
    std::string error;
    // Stops here if the line is refused, showing the reader's message, because the record says
    // nothing useful unless the result is Command.
    ASSERT_EQ(read_script_line(c.line, c.program == ScriptProgram::Runner ? runner : window, command, error),
              ScriptLineKind::Command)
        << error;
    EXPECT_EQ(summary(command), c.record);
}

constexpr ScriptProgram RUN = ScriptProgram::Runner;
constexpr ScriptProgram WIN = ScriptProgram::Window;

// Words may be parted by several blanks or tabs, and a CR at the end is ignored. Serial and text
// patterns keep the blanks inside them but lose those at the end, and for a wait the "within N" is
// split off behind the pattern. In the serial cases \\r is a typed backslash and r, not a CR. A
// set altitude of 90000 ft is accepted, since its range is no concern of the reader. The case
// name, in letters and digits, becomes the test's name.
INSTANTIATE_TEST_SUITE_P(
    Lines,
    ScriptReadsCommand,
    ::testing::Values(
        GoodLine{"On", RUN, "on", "On"},
        GoodLine{"OffAmongBlanks", WIN, " \toff \r", "Off"},
        GoodLine{"ZeroVsiInTheRunner", RUN, "zero vsi", "ZeroVsi"},
        GoodLine{"ZeroVsiInTheWindow", WIN, " zero\tvsi\r", "ZeroVsi"},
        GoodLine{"KeyCw", RUN, "key cw", "Key 2"},
        GoodLine{"KeyF2", WIN, "key f2", "Key 5"},
        GoodLine{"SliderAtItsTop", RUN, "slider vsi 4096", "Slider 1 4096"},
        GoodLine{"SliderLeadingZeros", WIN, "slider oat 007", "Slider 2 7"},
        GoodLine{"CalibrateOn", WIN, "calibrate on", "Calibrate on"},
        GoodLine{"KeyfastOff", RUN, "keyfast off", "Keyfast off"},
        GoodLine{"SerialOff", RUN, "serial off", "Serial off"},
        GoodLine{"TickOnce", WIN, "tick", "Tick 1"},
        GoodLine{"TickAtTheLimit", WIN, "tick 100000000", "Tick 100000000"},
        GoodLine{"RunZero", RUN, "run 0", "Run 0"},
        GoodLine{"RunForever", RUN, "run forever", "RunForever"},
        GoodLine{"FrameAsText", WIN, "frame", "Frame"},
        GoodLine{"FrameFile", RUN, "frame a.png", "Frame [a.png]"},
        GoodLine{"Replay", WIN, "replay flight.igc", "Replay [flight.igc]"},
        GoodLine{"ReplayOff", RUN, "replay off", "ReplayOff [off]"},
        GoodLine{"Dump", RUN, "dump", "Dump"},
        GoodLine{"Record", RUN, "record lcd.gif", "Record [lcd.gif]"},
        GoodLine{"RecordOffInTheWindow", WIN, "record off", "RecordOff [off]"},
        GoodLine{"SetAltitudeInFeet", RUN, "set altitude 5000 ft", "Set 5000 ft"},
        GoodLine{"SetAltitudeInMetres", WIN, "set altitude -300.5 m", "Set -300.5 m"},
        GoodLine{"SetPressureInHectopascals", RUN, "set pressure 1013.25 hPa", "Set 1013.25 hPa"},
        GoodLine{"SetPressureInInches", WIN, "set pressure 29.92 inHg", "Set 29.92 inHg"},
        GoodLine{"SetVsiInFeetPerMinute", RUN, "set vsi -750 fpm", "Set -750 fpm"},
        GoodLine{"SetVsiInMetresPerSecond", WIN, "set vsi 2.5 m/s", "Set 2.5 m/s"},
        GoodLine{"SetOatInCelsius", RUN, "set oat -56.5 C", "Set -56.5 C"},
        GoodLine{"SetOatInFahrenheit", WIN, "set  oat  59  F \r", "Set 59 F"},
        GoodLine{"SetBeyondTheConverterIsForItsHolding", RUN, "set altitude 90000 ft", "Set 90000 ft"},
        GoodLine{"RampInFeet", RUN, "ramp altitude to 10000 ft at 500 fpm", "Ramp to 10000 ft at 500 fpm"},
        GoodLine{"RampInMetres", WIN, "ramp altitude to 3000 m at 2.5 m/s", "Ramp to 3000 m at 2.5 m/s"},
        GoodLine{"RampOff", RUN, "ramp off", "RampOff"},
        GoodLine{
            "Profile", WIN, "profile docs/profiles/checkpoints.profile", "Profile [docs/profiles/checkpoints.profile]"},
        GoodLine{"ProfileOff", RUN, "profile off", "ProfileOff [off]"},
        GoodLine{"ExpectNegativeNumber", RUN, "expect qnh >= -12", "Expect [qnh >= -12] field 7 number -12"},
        GoodLine{"ExpectWord", RUN, "expect  power  !=  off", "Expect [power != off] field 11 word off"},
        GoodLine{
            "ExpectSerialKeepsBlanksInside", RUN, "expect serial #AL  +00000T\\r \r", "ExpectSerial [#AL  +00000T\\r]"},
        GoodLine{"ExpectFrame", RUN, "expect frame f.pbm", "ExpectFrame [f.pbm]"},
        GoodLine{
            "Wait", RUN, "wait power == running within 80", "Wait [power == running] field 11 word running within 80"},
        GoodLine{"WaitSerialWithBlanks", RUN, "wait serial ^#AL  \\+0 within 3", "WaitSerial [^#AL  \\+0] within 3"},
        GoodLine{"ExpectTextWithBlanks", RUN, "expect text ^VSI SETUP /  ", "ExpectText [^VSI SETUP /]"},
        GoodLine{"ExpectSelected", RUN, "expect selected ^ZERO VSI$", "ExpectSelected [^ZERO VSI$]"},
        GoodLine{"WaitTextWithBlanks", RUN, "wait text > VSI SETUP within 40", "WaitText [> VSI SETUP] within 40"},
        // zr50-run's checks and output work in the window too, so one script checks both.
        GoodLine{"ExpectInTheWindow", WIN, "expect qnh == 1", "Expect [qnh == 1] field 7 number 1"},
        GoodLine{"WaitSerialInTheWindow", WIN, "wait serial ^#AL within 3", "WaitSerial [^#AL] within 3"},
        GoodLine{"DumpInTheWindow", WIN, "dump", "Dump"},
        GoodLine{"SerialOnInTheWindow", WIN, "serial on", "Serial on"},
        GoodLine{"RunForeverInTheWindow", WIN, "run forever", "RunForever"},
        GoodLine{"ExpectSelectedInTheWindow", WIN, "expect selected ^ZERO VSI$", "ExpectSelected [^ZERO VSI$]"},
        GoodLine{"Free", WIN, "free", "Free"},
        GoodLine{"Screenshot", WIN, "screenshot w.png", "Screenshot [w.png]"},
        GoodLine{"Rss", WIN, "rss", "Rss"},
        GoodLine{"Cpu", WIN, "cpu", "Cpu"},
        GoodLine{"Startup", WIN, "startup", "Startup"},
        GoodLine{"Close", WIN, "close", "Close"}),
    [](const ::testing::TestParamInfo<GoodLine>& info) { return std::string(info.param.name); });

TEST(ScriptReader, BlankLinesAndCommentsAreNoCommand)
{
    // An empty line, blanks, a lone CR and a comment with or without indent are all Blank, and the
    // error string must stay untouched for them.
    for (const char* line : {"", "   ", "\t\r", "# note", "  #indented", "#"}) {
        ScriptCommand command;
        std::string error;
        EXPECT_EQ(read_script_line(line, runner, command, error), ScriptLineKind::Blank) << "'" << line << "'";
        EXPECT_TRUE(error.empty());
    }
}

TEST(ScriptReader, TheSerialPatternIsCompiledOnceAndSearches)
{
    ScriptCommand command;
    std::string error;
    ASSERT_EQ(read_script_line("wait serial ^#AL \\+0\\d{4}T within 5", runner, command, error),
              ScriptLineKind::Command);
    // The searched text has its CR written as a backslash and r. The pattern wants a plus, a 0,
    // four digits and a T, which +01234T meets; the minus sign fails it in the next line, and the
    // blank in front fails the ^ in the last.
    EXPECT_TRUE(command.pattern.search("#AL +01234T+25E4\\r"));
    EXPECT_FALSE(command.pattern.search("#AL -01234T+25E4\\r"));
    EXPECT_FALSE(command.pattern.search(" #AL +01234T"));
}

TEST(ScriptReader, AConditionHoldsExactlyAsItsOperatorSays)
{
    // The three columns are 0 or 1 and stand for the values 4, 5 and 6, so each operator is tried
    // on both sides of its limit and on the limit itself.
    struct Case {
        const char* line;
        long long below, at, above;  // whether it holds for the value 1 below, at and above 5
    };
    for (const Case& c : {Case{"expect qnh == 5", 0, 1, 0},
                          Case{"expect qnh != 5", 1, 0, 1},
                          Case{"expect qnh < 5", 1, 0, 0},
                          Case{"expect qnh <= 5", 1, 1, 0},
                          Case{"expect qnh > 5", 0, 0, 1},
                          Case{"expect qnh >= 5", 0, 1, 1}}) {
        ScriptCommand command;
        std::string error;
        ASSERT_EQ(read_script_line(c.line, runner, command, error), ScriptLineKind::Command) << error;
        EXPECT_EQ(command.condition.holds(4LL), c.below != 0) << c.line;
        EXPECT_EQ(command.condition.holds(5LL), c.at != 0) << c.line;
        EXPECT_EQ(command.condition.holds(6LL), c.above != 0) << c.line;
    }
    ScriptCommand command;
    std::string error;
    // Conditions on words take a string_view in place of a number. They know == and != alone; the
    // refusal tests cover a word compared with <.
    ASSERT_EQ(read_script_line("expect power != off", runner, command, error), ScriptLineKind::Command);
    EXPECT_TRUE(command.condition.holds(std::string_view("running")));
    EXPECT_FALSE(command.condition.holds(std::string_view("off")));
}

}  // namespace
