// One toolkit for all outside text: the readers that used to disagree (scripts and profiles on
// comments and blanks, CSV and the feed on signs, five quoting styles) now take the same text the
// same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/net/feed.h"
#include "core/formats/flight_log.h"
#include "core/text/outside_text.h"
#include "core/formats/profile.h"
#include "core/script/script_reader.h"
#include "core/net/xplane_packets.h"
#include "support/test_names.h"

namespace {

std::vector<std::string> words_of(std::string_view line, Comments comments = Comments::Cut)
{
    const TextWords words = split_words(line, comments);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < words.count; ++i) {
        out.emplace_back(words.word[i]);
    }
    return out;
}

struct Split {
    const char* name;
    std::string line;
    std::vector<std::string> words;
};

class SplitWords : public ::testing::TestWithParam<Split> {};

TEST_P(SplitWords, HashAtTheStartOrAfterABlankEndsTheWords)
{
    EXPECT_EQ(words_of(GetParam().line), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Table,
                         SplitWords,
                         ::testing::Values(Split{"comment after blanks", "on   # power", {"on"}},
                                           Split{"comment after a tab", "hold 400 ft\t# field", {"hold", "400", "ft"}},
                                           Split{"whole line comment", "# note", {}},
                                           Split{"comment right at the start", "#on", {}},
                                           Split{"hash inside a word", "ft#x 3", {"ft#x", "3"}},
                                           Split{"hash ending a word", "key select#", {"key", "select#"}},
                                           Split{"vertical tab is no blank", "tick\v3", {"tick\v3"}},
                                           Split{"form feed is no blank", "on\f", {"on\f"}},
                                           Split{"carriage return is no blank", "on\r", {"on\r"}},
                                           Split{"blanks only", " \t ", {}}),
                         [](const ::testing::TestParamInfo<Split>& info) { return camel_name(info.param.name); });

TEST(SplitWords, KeepLeavesAHashForTextThatRunsToTheLineEnd)
{
    EXPECT_EQ(words_of("expect serial #AL +00000T", Comments::Keep),
              (std::vector<std::string>{"expect", "serial", "#AL", "+00000T"}));
}

TEST(SplitWords, CountStopsAtTheLastWordKept)
{
    const TextWords words = split_words("1 2 3 4 5 6 7 8 9 10 11");
    EXPECT_EQ(words.count, MAX_TEXT_WORDS);
    EXPECT_EQ(words[MAX_TEXT_WORDS - 1], "9");
    EXPECT_EQ(words[MAX_TEXT_WORDS], "");
}

struct Number {
    const char* name;
    std::string text;
    DecimalStatus status;
    double value;
};

class ReadNumber : public ::testing::TestWithParam<Number> {};

TEST_P(ReadNumber, TakesBlanksAndOnePlusButNoSecondSign)
{
    double value = -12345.0;
    EXPECT_EQ(read_number(GetParam().text, value), GetParam().status);
    if (GetParam().status == DecimalStatus::Ok) {
        EXPECT_EQ(value, GetParam().value);
    } else {
        EXPECT_EQ(value, -12345.0) << "written on failure";
    }
}

INSTANTIATE_TEST_SUITE_P(Table,
                         ReadNumber,
                         ::testing::Values(Number{"plain", "1013.25", DecimalStatus::Ok, 1013.25},
                                           Number{"blanks around", " \t-5 ", DecimalStatus::Ok, -5.0},
                                           Number{"plus", "+5", DecimalStatus::Ok, 5.0},
                                           Number{"plus point", "+.5", DecimalStatus::Ok, 0.5},
                                           Number{"plus minus", "+-5", DecimalStatus::Invalid, 0.0},
                                           Number{"two plus", "++5", DecimalStatus::Invalid, 0.0},
                                           Number{"plus alone", "+", DecimalStatus::Invalid, 0.0},
                                           Number{"blank inside", "1 5", DecimalStatus::Invalid, 0.0},
                                           Number{"vertical tab around", "\v5", DecimalStatus::Invalid, 0.0},
                                           Number{"beyond a double", "1e999", DecimalStatus::OutOfRange, 0.0}),
                         [](const ::testing::TestParamInfo<Number>& info) { return camel_name(info.param.name); });

TEST(ReadWhole, DigitsOnlyUpToTheLimit)
{
    uint64_t value = 7;
    EXPECT_EQ(read_whole("65535", 65535, value), WholeStatus::Ok);
    EXPECT_EQ(value, 65535u);
    EXPECT_EQ(read_whole("65536", 65535, value), WholeStatus::TooBig);
    EXPECT_EQ(read_whole("99999999999999999999999", 65535, value), WholeStatus::TooBig);
    EXPECT_EQ(read_whole("+5", 65535, value), WholeStatus::NotDigits);
    EXPECT_EQ(read_whole("", 65535, value), WholeStatus::NotDigits);
    EXPECT_EQ(value, 65535u);
}

TEST(ReadSignedWhole, AMinusAndDigitsWithinTheLimitEitherSide)
{
    const struct {
        const char* text;
        uint64_t max;
        WholeStatus status;
        int64_t value;  // when Ok
    } cases[] = {
        {"100", 100, WholeStatus::Ok, 100},
        {"-100", 100, WholeStatus::Ok, -100},
        {"-0", 100, WholeStatus::Ok, 0},
        {"101", 100, WholeStatus::TooBig, 0},
        {"-101", 100, WholeStatus::TooBig, 0},
        {"9223372036854775807", UINT64_MAX, WholeStatus::Ok, INT64_MAX},
        {"-9223372036854775807", UINT64_MAX, WholeStatus::Ok, -INT64_MAX},
        {"9223372036854775808", UINT64_MAX, WholeStatus::TooBig, 0},  // held to int64_t whatever max says
        {"-", 100, WholeStatus::NotDigits, 0},
        {"--5", 100, WholeStatus::NotDigits, 0},
        {"+5", 100, WholeStatus::NotDigits, 0},
        {"5-", 100, WholeStatus::NotDigits, 0},
        {" 5", 100, WholeStatus::NotDigits, 0},
        {"", 100, WholeStatus::NotDigits, 0},
    };
    for (const auto& c : cases) {
        int64_t value = 77;
        EXPECT_EQ(read_signed_whole(c.text, c.max, value), c.status) << c.text;
        EXPECT_EQ(value, c.status == WholeStatus::Ok ? c.value : 77) << c.text;
    }
}

TEST(QuoteText, OneStyleEscapedAndCutAtFortyCharacters)
{
    EXPECT_EQ(quote_text("my sim"), "'my sim'");
    EXPECT_EQ(quote_text(std::string("a\x01\r\\b\xff", 6)), "'a\\x01\\r\\\\b\\xff'");
    EXPECT_EQ(quote_text(std::string(40, 'w')), "'" + std::string(40, 'w') + "'");
    EXPECT_EQ(quote_text(std::string(41, 'w')), "'" + std::string(40, 'w') + "...'");
    EXPECT_EQ(quote_path(std::string(60, 'p')), "'" + std::string(60, 'p') + "'");
}

struct Clock {
    const char* name;
    int64_t ms;
    ClockForm form;
    const char* text;
};

class ClockText : public ::testing::TestWithParam<Clock> {};

TEST_P(ClockText, EachFormAsItsReaderExpects)
{
    EXPECT_EQ(clock_text(GetParam().ms, GetParam().form), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table,
                         ClockText,
                         ::testing::Values(Clock{"elapsed floors", 61999, ClockForm::Elapsed, "0:01:01"},
                                           Clock{"elapsed below zero", -5, ClockForm::Elapsed, "0:00:00"},
                                           Clock{"elapsed past ten hours", 36000000, ClockForm::Elapsed, "10:00:00"},
                                           Clock{"left rounds up", 1, ClockForm::Left, "0:01"},
                                           Clock{"left under an hour", 725000, ClockForm::Left, "12:05"},
                                           Clock{"left from an hour", 3599001, ClockForm::Left, "1:00:00"},
                                           Clock{"time of day", 32707000, ClockForm::TimeOfDay, "09:05:07"},
                                           Clock{"time of day floors", 999, ClockForm::TimeOfDay, "00:00:00"},
                                           Clock{"length floors", 3999, ClockForm::Length, "0:03"},
                                           Clock{"length under an hour", 3599999, ClockForm::Length, "59:59"},
                                           Clock{"length from an hour", 3600000, ClockForm::Length, "1:00:00"},
                                           Clock{"length past ten hours", 36061000, ClockForm::Length, "10:01:01"}),
                         [](const ::testing::TestParamInfo<Clock>& info) { return camel_name(info.param.name); });

TEST(ReadPort, OneMessageForTheFeedAndXPlane)
{
    FeedAddress address;
    std::string feed_error;
    EXPECT_FALSE(parse_feed_address("70000", address, feed_error));
    EXPECT_EQ(feed_error, "port '70000' is out of range: expected 1 to 65535");
    XplaneHost host;
    std::string xplane_error;
    EXPECT_FALSE(parse_xplane_host("sim:70000", host, xplane_error));
    EXPECT_EQ(xplane_error, feed_error);
}

// ---- the disagreements folded -----------------------------------------------------------------

// The CSV reader took "+-5" as -5 where the feed refused it: both refuse it now.
TEST(FoldedNumbers, PlusMinusIsNoNumberInCsvNorFeed)
{
    const FlightLogRead read = read_csv("time_s,altitude_ft\n0,100\n1,+-5\n2,+120\n");
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_EQ(read.log.skip_messages.size(), 1u);
    EXPECT_EQ(read.log.skip_messages[0], "line 3: altitude_ft '+-5' is not a number");
    FeedSample sample;
    FeedReject reject = FeedReject::TooLong;
    EXPECT_FALSE(parse_feed_datagram("1013,+-5,15", 11, sample, reject));
    EXPECT_EQ(reject, FeedReject::NotThreeNumbers);
    EXPECT_TRUE(parse_feed_datagram("1013,+5,15", 10, sample, reject));
}

// A vertical tab was a blank in scripts and an error in profiles: an error in both now.
TEST(FoldedBlanks, VerticalTabIsNoBlankInScriptsNorProfiles)
{
    ScriptCommand command;
    std::string error;
    EXPECT_EQ(read_script_line("tick\v3", ScriptDialect{}, command, error), ScriptLineKind::Error);
    EXPECT_EQ(error.rfind("unknown command 'tick\\x0b3'", 0), 0u) << error;
    const ProfileRead read = read_profile("hold\v400 ft 20 s\n");
    EXPECT_FALSE(read.ok());
    EXPECT_EQ(read.error.rfind("line 1: unknown step 'hold\\x0b400'", 0), 0u) << read.error;
}

// A comment after a command was refused in scripts and taken in profiles: taken in both now. In a
// profile '#' inside a word no longer cuts the line; in a script it never did.
TEST(FoldedComments, HashAfterABlankIsACommentInScriptsAndProfiles)
{
    ScriptCommand command;
    std::string error;
    EXPECT_EQ(read_script_line("on   # power", ScriptDialect{}, command, error), ScriptLineKind::Command) << error;
    EXPECT_EQ(command.verb, ScriptVerb::On);
    EXPECT_EQ(read_script_line("set oat 15 C # cold morning", ScriptDialect{}, command, error), ScriptLineKind::Command)
        << error;
    EXPECT_EQ(command.value, 15.0);
    EXPECT_EQ(read_script_line("  # indented note", ScriptDialect{}, command, error), ScriptLineKind::Blank);

    const ProfileRead commented = read_profile("hold 400 ft 20 s # field\n");
    ASSERT_TRUE(commented.ok()) << commented.error;
    EXPECT_EQ(commented.profile.steps.size(), 1u);
    const ProfileRead glued = read_profile("hold 400 ft 20 s#field\n");
    EXPECT_EQ(glued.error,
              "line 1: unknown duration unit 's#field' (s or min); expected hold ALTITUDE ft|m "
              "DURATION s|min");
}

// The serial sentence begins with '#': its text still runs to the line's end.
TEST(FoldedComments, SerialTextKeepsItsHash)
{
    const ScriptDialect runner{ScriptProgram::Runner, nullptr};
    ScriptCommand command;
    std::string error;
    ASSERT_EQ(read_script_line("expect serial #AL +02666T+25E5\\r # not a comment", runner, command, error),
              ScriptLineKind::Command)
        << error;
    EXPECT_EQ(command.text, "#AL +02666T+25E5\\r # not a comment");
}

// A profile step and the script's ramp say the same wrong thing in the same words.
TEST(FoldedGrammar, ProfileAndScriptRampShareTheirMessages)
{
    ScriptCommand command;
    std::string error;
    EXPECT_EQ(read_script_line("ramp altitude to 5000 ft at 500 kt", ScriptDialect{}, command, error),
              ScriptLineKind::Error);
    const ProfileRead read = read_profile("ramp to 5000 ft at 500 kt\n");
    const std::string shared = "unknown rate unit 'kt' (fpm or m/s); expected ";
    EXPECT_EQ(error, shared + "ramp altitude to N ft|m at R fpm|m/s");
    EXPECT_EQ(read.error, "line 1: " + shared + "ramp to ALTITUDE ft|m at RATE fpm|m/s");
    EXPECT_EQ(read_script_line("ramp altitude to 70000 m at 5 m/s", ScriptDialect{}, command, error),
              ScriptLineKind::Error);
    EXPECT_EQ(read_profile("ramp to 70000 m at 5 m/s\n").error,
              "line 1: " + error.substr(0, error.find("; expected")) +
                  "; expected ramp to ALTITUDE ft|m at RATE "
                  "fpm|m/s");
}

}  // namespace
