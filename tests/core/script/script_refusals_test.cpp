// The script reader refusing what it cannot take, each line with its one-line message, and the
// pattern dialect a script's `wait serial` searches with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/script_reader.h"
#include "script/test_dialect.h"

namespace {

using namespace script_test;

// Short names keep the rows of the tables below narrow.
constexpr ScriptProgram RUN = ScriptProgram::Runner;
constexpr ScriptProgram WIN = ScriptProgram::Window;

// ---- lines it cannot take -----------------------------------------------------------------------

struct BadLine {
    // Used as the test's name, so it must be unique within the table and made of letters, digits
    // or underscores.
    const char* name;
    // Chooses the dialect the line is read with. It matters for commands such as screenshot, which
    // the window accepts and the runner refuses.
    ScriptProgram program;
    std::string line;
    std::string message;  // the whole of it
};

// Must stay in the namespace of BadLine, where GoogleTest looks it up by argument type, so that a
// failure shows the case name and not the bytes of the struct.
void PrintTo(const BadLine& c, std::ostream* os)
{
    *os << c.name;
}

class ScriptRefusesLine : public ::testing::TestWithParam<BadLine> {};

// Reads one line and compares the message in full, not just a part of it. A changed word, comma or
// order in a message of the reader therefore has to be changed in the table as well.
TEST_P(ScriptRefusesLine, WithItsOneLineMessage)
{
    const BadLine& c = GetParam();
    ScriptCommand command;
    std::string error;
    // Error is asked for by name because a result of Blank would also mean that there is no
    // command, but without a message to compare.
    ASSERT_EQ(read_script_line(c.line, c.program == ScriptProgram::Runner ? runner : window, command, error),
              ScriptLineKind::Error);
    EXPECT_EQ(error, c.message);
}

// The list must match the reader's message word for word and in the same order. In spite of its
// name it is expected from the window too. Commands for the window alone, such as screenshot, are
// not in it, so a new command belongs here just when both programs accept it.
const std::string RUNNER_COMMANDS =
    "on, off, key, slider, calibrate, keyfast, tick, run, frame, record, dump, serial, replay, set, ramp, profile, "
    "zero, expect, wait, checkpoint or restore";
// The common ending of the messages about a ramp to an altitude. It starts with the semicolon, so
// a case supplies just the complaint in front: "missing 'at'" plus this text is the whole message.
// An unknown ramp and "ramp off now" have endings of their own.
const std::string RAMP_EXPECTED = "; expected ramp altitude to N ft|m at R fpm|m/s";

// Messages have the form "what is wrong; expected what". Several cases sit one past a limit: tick
// 100000001, slider 4097 and patterns of 257 characters. The number for qnh has 19 digits and
// would fit in 64 bits, yet it is refused. A ramp to 70000 m is about 229659 ft, past the 200000
// ft allowed, which shows that the limit is applied after conversion. A rate must be positive even
// for a descent, as the direction follows from the target.
INSTANTIATE_TEST_SUITE_P(
    Lines,
    ScriptRefusesLine,
    ::testing::Values(
        BadLine{"UnknownCommandInTheRunner", RUN, "bogus", "unknown command 'bogus'; expected " + RUNNER_COMMANDS},
        BadLine{"ZeroOfNoVsi", WIN, "zero oat", "nothing to zero called 'oat'; expected zero vsi"},
        BadLine{"ZeroOfNothing", RUN, "zero", "'zero' is missing a word; expected zero vsi"},
        BadLine{"UnknownCommandInTheWindowListsTheSame",
                WIN,
                "bogus",
                "unknown command 'bogus'; expected " + RUNNER_COMMANDS},
        BadLine{"WindowCommandInTheRunner",
                RUN,
                "screenshot a.png",
                "'screenshot' is a command of zr50-sim --script only; expected " + RUNNER_COMMANDS},
        BadLine{"SignedTick",
                WIN,
                "tick +5",
                "'+5' is not a whole decimal number; expected a whole decimal number 0..100000000"},
        BadLine{"TickAboveTheLimit",
                WIN,
                "tick 100000001",
                "'100000001' is out of range; expected a whole decimal number 0..100000000"},
        BadLine{"SignedRun",
                RUN,
                "run +5",
                "'+5' is not a whole decimal number; expected a whole decimal number 0..100000000 or forever"},
        BadLine{"SliderAboveItsTop",
                WIN,
                "slider vsi 4097",
                "'4097' is out of range; expected a whole decimal number 0..4096"},
        BadLine{"UnknownKey", WIN, "key up", "unknown key 'up'; expected select, cw, ccw, f1 or f2"},
        BadLine{
            "RunWithoutCount", WIN, "run", "'run' is missing a word; expected run N (N 0..100000000) or run forever"},
        BadLine{"FrameWithTwoFiles", WIN, "frame a b", "unexpected word 'b'; expected frame [FILE]"},
        BadLine{"UnknownSetting", WIN, "keyfast yes", "unknown setting 'yes'; expected keyfast on|off"},
        BadLine{
            "WordThatIsNoOrder", RUN, "expect power < off", "'power' is a word and has no order; expected == or !="},
        BadLine{
            "UnknownWord", RUN, "expect power == on", "unknown power 'on'; expected a value that dump prints for it"},
        BadLine{"NumberTooLong",
                RUN,
                "expect qnh == 1234567890123456789",
                "'1234567890123456789' is not a whole decimal number; expected a number for qnh"},
        BadLine{"UnknownField",
                RUN,
                "wait altitude =< 5 within 3",
                "unknown field 'altitude'; expected serial, frame or a name that dump prints (altitude_shown, "
                "screen, power, lamp...)"},
        BadLine{"WaitWithoutWithin", RUN, "wait qnh == 5 for 3", "unexpected word 'for'; expected within N"},
        BadLine{"WaitSerialWithoutCount",
                RUN,
                "wait serial AL within",
                "'wait serial' is missing a word; expected wait serial REGEX within N"},
        BadLine{"WaitTextWithoutWithin",
                RUN,
                "wait text MAIN MENU",
                "'wait text' is missing a word; expected wait text REGEX within N"},
        BadLine{"ExpectTextPatternTooLong",
                RUN,
                "expect text " + std::string(257, 'a'),
                "regular expression too long; expected at most 256 characters"},
        BadLine{"WaitSerialPatternTooLong",
                RUN,
                "wait serial " + std::string(257, 'a') + " within 3",
                "regular expression too long; expected at most 256 characters"},
        BadLine{"ExpectFrameWithTwoFiles", RUN, "expect frame a b", "unexpected word 'b'; expected expect frame FILE"},
        BadLine{"WindowCommandWithAWord", WIN, "rss now", "unexpected word 'now'; expected rss"},
        BadLine{"SetWithoutInput",
                RUN,
                "set",
                "'set' is missing a word; expected set altitude N ft|m, set pressure N hPa|inHg, set vsi N fpm|m/s "
                "or set oat N C|F"},
        BadLine{"SetUnknownInput",
                WIN,
                "set speed 100 kt",
                "unknown input 'speed'; expected altitude, pressure, vsi or oat"},
        BadLine{"SetWithoutValue", RUN, "set oat", "'set oat' is missing a word; expected set oat N C|F"},
        BadLine{"SetWithoutUnit",
                RUN,
                "set altitude 5000",
                "missing the altitude unit (ft or m); expected set altitude N ft|m"},
        BadLine{"SetWithUnknownUnit",
                WIN,
                "set altitude 5000 yd",
                "unknown altitude unit 'yd' (ft or m); expected set altitude N ft|m"},
        BadLine{"SetWithAnotherInputsUnit",
                RUN,
                "set pressure 5000 ft",
                "unknown pressure unit 'ft' (hPa or inHg); expected set pressure N hPa|inHg"},
        BadLine{"SetVsiInKnots", RUN, "set vsi 5 kt", "unknown vsi unit 'kt' (fpm or m/s); expected set vsi N fpm|m/s"},
        BadLine{"SetOatInKelvin", WIN, "set oat 288 K", "unknown oat unit 'K' (C or F); expected set oat N C|F"},
        BadLine{"SetValueNotANumber", RUN, "set oat warm C", "'warm' is not a number; expected set oat N C|F"},
        BadLine{
            "SetValueWithExponent", RUN, "set altitude 1e4 ft", "'1e4' is not a number; expected set altitude N ft|m"},
        BadLine{"SetWithAWordTooMany",
                WIN,
                "set oat 15 C now",
                "unexpected word 'now'; expected set altitude N ft|m, set pressure N hPa|inHg, set vsi N fpm|m/s or "
                "set oat N C|F"},
        BadLine{"RampOfPressure",
                RUN,
                "ramp pressure to 900 hPa at 5 hPa",
                "unknown ramp 'pressure'; expected ramp altitude to N ft|m at R fpm|m/s or ramp off"},
        BadLine{"RampCutShort", WIN, "ramp altitude to 5000 ft", "missing 'at'" + RAMP_EXPECTED},
        BadLine{"RampWithoutTo",
                RUN,
                "ramp altitude 5000 ft at 500 fpm",
                "unexpected word '5000' in place of 'to'" + RAMP_EXPECTED},
        BadLine{"RampWithoutRateUnit",
                RUN,
                "ramp altitude to 5000 ft at 500",
                "missing the rate unit (fpm or m/s)" + RAMP_EXPECTED},
        BadLine{"RampRateInKnots",
                WIN,
                "ramp altitude to 5000 ft at 500 kt",
                "unknown rate unit 'kt' (fpm or m/s)" + RAMP_EXPECTED},
        BadLine{"RampAtNoRate",
                RUN,
                "ramp altitude to 5000 ft at 0 fpm",
                "a rate of 0 fpm is not within 1 to 100000 fpm" + RAMP_EXPECTED},
        BadLine{"RampDownwardRate",
                RUN,
                "ramp altitude to 5000 ft at -500 fpm",
                "a rate of -500 fpm is not within 1 to 100000 fpm" + RAMP_EXPECTED},
        BadLine{"RampBeyondTheLimit",
                RUN,
                "ramp altitude to 70000 m at 5 m/s",
                "altitude 70000 m is beyond +-200000 ft" + RAMP_EXPECTED},
        BadLine{"RampOffWithAWord", RUN, "ramp off now", "unexpected word 'now'; expected ramp off"},
        BadLine{
            "ProfileWithoutFile", WIN, "profile", "'profile' is missing a word; expected profile FILE or profile off"}),
    [](const ::testing::TestParamInfo<BadLine>& info) { return std::string(info.param.name); });

// Checks the frame around the reason, not the reason itself, whose wording belongs to the regex
// library. The table for PatternRefused below does pin that wording for a number of patterns.
TEST(ScriptReader, ABadPatternGivesTheRegexLibrarysReason)
{
    ScriptCommand command;
    std::string error;
    // The pattern is what stands between "wait serial" and "within 5", here "([", a group and a
    // class that are both left open.
    ASSERT_EQ(read_script_line("wait serial ([ within 5", runner, command, error), ScriptLineKind::Error);
    // rfind with position 0 looks at the start of the message alone, so this is a test for a
    // prefix.
    EXPECT_EQ(error.rfind("bad regular expression '([': ", 0), 0u) << error;
    EXPECT_NE(error.find("; expected an ECMAScript regular expression"), std::string::npos) << error;
}

// ---- the pattern dialect --------------------------------------------------------------------

struct RefusedPattern {
    // Becomes the last part of the test's name, through the function at the end of the table.
    const char* name;
    std::string pattern;
    // Compared to the letter, together with the ending that the test adds to it.
    std::string reason;  // what follows "bad regular expression 'PATTERN': " (the pattern quoted)
};

// Carries no state of its own; it exists so that each pattern of the table runs and is reported as
// a separate test.
class PatternRefused : public ::testing::TestWithParam<RefusedPattern> {};

// Syntax errors an ECMAScript engine refused too stay errors; what only backtracking can match
// says that this dialect has no such thing.
TEST_P(PatternRefused, WithTheReasonAndTheDialectExpected)
{
    const RefusedPattern& c = GetParam();
    ScriptCommand command;
    std::string error;
    // "expect text" takes the rest of the line as its pattern, so a pattern can be added behind it
    // without a "within N".
    ASSERT_EQ(read_script_line("expect text " + c.pattern, runner, command, error), ScriptLineKind::Error);
    // Begins with the colon and blank that follow the quoted pattern, so the reason has to match
    // from its first character and nothing may stand between the two.
    const std::string said =
        ": " + c.reason + "; expected an ECMAScript regular expression without backreferences or lookaround";
    EXPECT_EQ(error.rfind("bad regular expression '", 0), 0u) << error;
    // Guards the subtraction below: the sizes are unsigned, so a message shorter than the expected
    // ending would wrap to a huge position and make substr throw.
    ASSERT_GE(error.size(), said.size()) << error;
    // Compares the end of the message. Along with the prefix above this leaves just the quoted
    // pattern unchecked, which may be escaped or cut.
    EXPECT_EQ(error.substr(error.size() - said.size()), said);
}

// The first five are broken in themselves; "a{2,1}", for one, asks for at least 2 and at most 1.
// The others are valid ECMAScript that this dialect does not offer, and their reason names the
// construct in brackets: for "FT(?= )" that is "(?=" alone, without what it looks for. Backslashes
// are doubled for C++, so "(a)\\1" reaches the reader as (a)\1.
INSTANTIATE_TEST_SUITE_P(
    Patterns,
    PatternRefused,
    ::testing::Values(
        RefusedPattern{"UnclosedClass", "([", "missing ]: ["},
        RefusedPattern{"UnclosedGroup", "(ab", "missing ): (ab"},
        RefusedPattern{"UnopenedGroup", "ab)", "unexpected ): ab)"},
        RefusedPattern{"NothingToRepeat", "*a", "no argument for repetition operator: *"},
        RefusedPattern{"RepeatOutOfOrder", "a{2,1}", "invalid repetition size: {2,1}"},
        RefusedPattern{"Backreference", "(a)\\1", "this dialect has no backreferences (\\1)"},
        RefusedPattern{"Lookahead", "FT(?= )", "this dialect has no lookahead or lookbehind ((?=)"},
        RefusedPattern{"NegativeLookahead", "(?!MAIN)", "this dialect has no lookahead or lookbehind ((?!)"},
        RefusedPattern{"Lookbehind", "(?<=VSI)0", "this dialect has no lookahead or lookbehind ((?<=)"},
        RefusedPattern{"NegativeLookbehind", "(?<!-)1", "this dialect has no lookahead or lookbehind ((?<!)"}),
    [](const ::testing::TestParamInfo<RefusedPattern>& info) { return std::string(info.param.name); });

// A pattern that must compile, a text to search, and whether it is to be found there.
struct PatternMatch {
    const char* name;
    const char* pattern;
    // A std::string and not a plain pointer, because some texts are built at run time from 2000
    // repeated characters.
    std::string text;
    bool found;
};

// Like PatternRefused it holds nothing; it ties the table to the search test.
class PatternSearch : public ::testing::TestWithParam<PatternMatch> {};

TEST_P(PatternSearch, FindsWhatTheScriptMeans)
{
    const PatternMatch& c = GetParam();
    ScriptCommand command;
    std::string error;
    // The pattern goes through the reader, as in a script, and is not compiled directly. The case
    // thus also covers that its blanks and backslashes arrive unchanged.
    ASSERT_EQ(read_script_line(std::string("expect text ") + c.pattern, runner, command, error),
              ScriptLineKind::Command)
        << error;
    // A search finds the pattern at any place in the text unless it is anchored, which is why
    // "QNH|BARO" is found in "BARO 1013" without a pattern for the digits.
    EXPECT_EQ(command.pattern.search(c.text), c.found);
}

// "\\bft\\b" is not found in "5000 left" because the e before the f is a word character too, so
// there is no boundary. "A.*?M" is found in the first five letters of ALTIMETER. The byte B0
// stands in a literal of its own since C is a hex digit and would be read into the escape.
// "^15.C$" then needs the dot to take exactly that one byte of the four. The texts of 2000
// characters lack what the pattern asks for, the worst case for an engine that backtracks.
INSTANTIATE_TEST_SUITE_P(
    Patterns,
    PatternSearch,
    ::testing::Values(PatternMatch{"AnchoredAtTheStart", "^MAIN MENU", "MAIN MENU / > EXIT MENU", true},
                      PatternMatch{"AnchorNotInTheMiddle", "^EXIT", "MAIN MENU / > EXIT MENU", false},
                      PatternMatch{"AnchoredAtTheEnd", "MENU$", "MAIN MENU / > EXIT MENU", true},
                      PatternMatch{"DigitsAndSpaces", "VSI:\\s*\\+\\d+ ft", "VSI: +0 ft/m", true},
                      PatternMatch{"WordBoundary", "\\bft\\b", "5000 ft", true},
                      PatternMatch{"NoWordBoundaryInsideAWord", "\\bft\\b", "5000 left", false},
                      PatternMatch{"LazyRepeat", "A.*?M", "ALTIMETER", true},
                      PatternMatch{"Alternation", "QNH|BARO", "BARO 1013", true},
                      // A byte that is no UTF-8 on its own still matches itself.
                      PatternMatch{"ByteForByte",
                                   "\xb0"
                                   "C",
                                   "15\xb0"
                                   "C",
                                   true},
                      PatternMatch{"DotIsOneByte",
                                   "^15.C$",
                                   "15\xb0"
                                   "C",
                                   true},
                      // These backtrack without bound in an ECMAScript engine; here they are a pass over the text.
                      PatternMatch{"NestedStarWithoutItsLetter", "(.*)*Q", std::string(2000, 'a'), false},
                      PatternMatch{
                          "NestedWordsWithoutTheWord", "(\\S+\\s*)*ERROR", std::string(2000, 'x') + " ERRO", false},
                      PatternMatch{"NestedWordsWithTheWord", "(\\S+\\s*)*ERROR", "MAIN MENU / ERROR", true}),
    [](const ::testing::TestParamInfo<PatternMatch>& info) { return std::string(info.param.name); });

TEST(ScriptReader, FrameWriteErrorNamesTheFileAndWhatWasExpected)
{
    // Builds the message from a path and a reason alone, so no file has to exist or fail. The path
    // is quoted, the system's reason follows it, and the ending says which names give an image and
    // that others give text.
    EXPECT_EQ(script_frame_write_error("/x/f.png", "No such file or directory"),
              "cannot write frame file '/x/f.png': No such file or directory; expected a writable path (.png, .pbm, "
              "or anything else for text)");
}

}  // namespace
