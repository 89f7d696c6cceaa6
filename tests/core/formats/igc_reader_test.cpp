// IGC flight logs written by the tests, read back into timed physical inputs.
#include <gtest/gtest.h>

#include <string>

#include "core/formats/flight_log.h"
#include "flight_log_samples.h"

namespace {

TEST(IgcReader, FixesBecomePressureAtTheirAltitudeAndTimeSinceTheFirst)
{
    // Pressure and GNSS altitudes differ in each fix, so the checks below show which one was used.
    // The L and G lines are valid records that hold no fix, and they must not be counted as
    // skipped.
    const std::string igc = IGC_HEAD + b_record("120000", 'A', 100, 150) + "LXXX a comment\n" +
                            b_record("120001", 'A', 101, 151) + b_record("120003", 'V', -12, 0) +
                            "GABCDEF0123456789\n";
    const FlightLogRead read = read_igc(igc);
    ASSERT_TRUE(read.ok()) << read.error;
    const FlightLog& log = read.log;
    EXPECT_EQ(log.format, LogFormat::Igc);
    EXPECT_EQ(log.date, "2026-07-15");
    EXPECT_EQ(log.skipped, 0u) << messages(log);
    ASSERT_EQ(log.samples.size(), 3u);
    EXPECT_EQ(log.samples[0].time_s, 0.0);
    EXPECT_EQ(log.samples[1].time_s, 1.0);
    EXPECT_EQ(log.samples[2].time_s, 3.0);
    EXPECT_NEAR(feet_of(log.samples[0]), 100 / 0.3048, 1e-6);
    EXPECT_NEAR(feet_of(log.samples[1]), 101 / 0.3048, 1e-6);
    // A V fix still has a good pressure altitude, and it may be below sea level.
    EXPECT_NEAR(feet_of(log.samples[2]), -12 / 0.3048, 1e-6);
}

struct DateCase {
    const char* name;
    const char* header;
    // Expected ISO date, or empty when the header's digits do not form a date.
    const char* date;
};

class IgcDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(IgcDateTest, DateComesFromEitherHeaderForm)
{
    // Writes its own A record instead of using IGC_HEAD, which already carries a date that would
    // compete with the header under test.
    const std::string igc = std::string("AXXX\n") + GetParam().header + "\n" + b_record("080000", 'A', 10, 10) +
                            b_record("080001", 'A', 10, 10);
    const FlightLogRead read = read_igc(igc);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.log.date, GetParam().date);
}

// The digits are day, month, year: 150726 is 2026-07-15, while year 99 falls in the last century.
// Day 99 of month 13 gives an empty date, yet the log itself stays usable.
INSTANTIATE_TEST_SUITE_P(Headers, IgcDateTest,
                         ::testing::Values(DateCase{"Short", "HFDTE150726", "2026-07-15"},
                                           DateCase{"Named", "HFDTEDATE:150726,01", "2026-07-15"},
                                           DateCase{"LastCentury", "HFDTE311299", "1999-12-31"},
                                           DateCase{"NotADate", "HFDTE991399", ""}),
                         [](const ::testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

TEST(IgcReader, TimeRunsOnPastMidnight)
{
    // A step back of almost a whole day is taken as midnight: 23:59:58 to 00:00:00 is 2 s and to
    // 00:00:02 is 4 s. A step back of a few seconds is dropped instead, as the next test shows.
    const std::string igc = IGC_HEAD + b_record("235958", 'A', 500, 500) + b_record("235959", 'A', 500, 500) +
                            b_record("000000", 'A', 500, 500) + b_record("000002", 'A', 500, 500);
    const FlightLogRead read = read_igc(igc);
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_EQ(read.log.samples.size(), 4u);
    EXPECT_EQ(read.log.samples[2].time_s, 2.0);
    EXPECT_EQ(read.log.samples[3].time_s, 4.0);
}

TEST(IgcReader, RepeatedAndBackwardFixesAreDroppedAndCounted)
{
    // The two fixes to be dropped carry 999 m so that they would show up if kept. Time is compared
    // with the last kept fix, 12:00:05, so 12:00:06 is accepted and lands at 6 s.
    const std::string igc = IGC_HEAD + b_record("120000", 'A', 500, 500) + b_record("120005", 'A', 510, 510) +
                            b_record("120005", 'A', 999, 999) + b_record("120003", 'A', 999, 999) +
                            b_record("120006", 'A', 511, 511);
    const FlightLogRead read = read_igc(igc);
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_EQ(read.log.samples.size(), 3u);
    EXPECT_EQ(read.log.samples[2].time_s, 6.0);
    EXPECT_NEAR(feet_of(read.log.samples[2]), 511 / 0.3048, 1e-6);
    EXPECT_EQ(read.log.skipped, 2u);
    ASSERT_EQ(read.log.skip_messages.size(), 2u);
    EXPECT_EQ(read.log.skip_messages[0], "line 6: B record time 12:00:05 does not move forward");
    EXPECT_EQ(read.log.skip_messages[1], "line 7: B record time 12:00:03 does not move forward");
}

TEST(IgcReader, WithoutABarometerTheValidFixesGnssAltitudeIsUsedAndSaid)
{
    // A pressure altitude of 0 in all the fixes stands for a logger without a barometer. The V
    // fix's GNSS altitude of 9000 m cannot be relied on, so that fix is left out and samples[1] is
    // the one at 2 s. With pressure altitudes present, a V fix is kept.
    const std::string igc = IGC_HEAD + b_record("100000", 'A', 0, 300) + b_record("100001", 'V', 0, 9000) +
                            b_record("100002", 'A', 0, 302) + b_record("100003", 'A', 0, 304);
    const FlightLogRead read = read_igc(igc);
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_EQ(read.log.samples.size(), 3u);
    EXPECT_EQ(read.log.samples[1].time_s, 2.0);
    EXPECT_NEAR(feet_of(read.log.samples[1]), 302 / 0.3048, 1e-6);
    // Both phrases must stand in the same note, but its place among the notes does not matter.
    bool said = false;
    for (const auto& note : read.log.notes) {
        said = said || (note.find("GNSS") != std::string::npos && note.find("1 invalid") != std::string::npos);
    }
    EXPECT_TRUE(said) << "notes do not say the GNSS altitude was used";
}

struct BrokenLine {
    const char* name;
    std::string line;
    std::string message;
};

class IgcBrokenLineTest : public ::testing::TestWithParam<BrokenLine> {};

TEST_P(IgcBrokenLineTest, IsSkippedWithAOneLineReason)
{
    const std::string igc = IGC_HEAD + b_record("120000", 'A', 500, 500) + GetParam().line + "\n" +
                            b_record("120001", 'A', 500, 500);
    const FlightLogRead read = read_igc(igc);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.log.samples.size(), 2u);
    EXPECT_EQ(read.log.skipped, 1u);
    ASSERT_EQ(read.log.skip_messages.size(), 1u);
    EXPECT_EQ(read.log.skip_messages[0], "line 5: " + GetParam().message);
}

// A B record is B, 6 characters of time, 8 of latitude, 9 of longitude, 1 of validity and 5 for
// each altitude, 35 in all. Most entries spoil one field of an otherwise good record, so the
// message must name that field. Longitude 19006198W is 190 degrees, past the limit of 180. The
// control byte in NotARecord must come out as the four visible characters \x01, which keeps
// messages printable.
INSTANTIATE_TEST_SUITE_P(
    Lines,
    IgcBrokenLineTest,
    ::testing::Values(
        BrokenLine{
            "HourAndMinuteOutOfRange", "B2561005206343N00006198WA0050000500", "B record time 25:61:00 is not a time"},
        BrokenLine{"TimeNotDigits", "B12x0005206343N00006198WA0050000500", "B record time '12x000' is not a time"},
        BrokenLine{"Short", "B1200025206343N", "B record has 15 characters, needs 35"},
        BrokenLine{"LatitudeHemisphere",
                   "B1200025206343X00006198WA0050000500",
                   "B record latitude '5206343X' is not a latitude"},
        BrokenLine{"LongitudeDegrees",
                   "B1200025206343N19006198WA0050000500",
                   "B record longitude '19006198W' is not a longitude"},
        BrokenLine{"Validity", "B1200025206343N00006198WX0050000500", "B record validity 'X' is neither A nor V"},
        BrokenLine{"PressureAltitude",
                   "B1200025206343N00006198WA00a0000500",
                   "B record pressure altitude '00a00' is not a number"},
        BrokenLine{
            "GnssAltitude", "B1200025206343N00006198WA00500--500", "B record GNSS altitude '--500' is not a number"},
        BrokenLine{"NotARecord", "xyz\x01", "not an IGC record: 'xyz\\x01'"}),
    [](const ::testing::TestParamInfo<BrokenLine>& info) { return std::string(info.param.name); });

TEST(IgcReader, AcceptsCrlfLineEnds)
{
    std::string igc;
    for (const std::string& line : {IGC_HEAD, b_record("120000", 'A', 500, 500), b_record("120001", 'A', 501, 501)}) {
        for (char c : line) {
            // The helpers end lines with a bare line feed, so each one is widened to a CRLF pair
            // here.
            igc += c == '\n' ? std::string("\r\n") : std::string(1, c);
        }
    }
    const FlightLogRead read = read_igc(igc);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.log.skipped, 0u) << messages(read.log);
    // The date sits at the end of its header line, where a carriage return left in place could
    // spoil it.
    EXPECT_EQ(read.log.date, "2026-07-15");
    EXPECT_EQ(read.log.samples.size(), 2u);
}

TEST(IgcReader, SkipMessagesAreBoundedButEverySkipIsCounted)
{
    std::string igc = IGC_HEAD + b_record("120000", 'A', 500, 500);
    for (int i = 0; i < 500; ++i) {
        // Not an IGC record, so each of the 500 lines is one skip.
        igc += "?\n";
    }
    igc += b_record("120001", 'A', 500, 500);
    const FlightLogRead read = read_igc(igc);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.log.skipped, 500u);
    // Equality holds only while the limit is at most 500; a larger limit needs more bad lines
    // above.
    EXPECT_EQ(read.log.skip_messages.size(), FLIGHT_LOG_SKIP_MESSAGES);
}

struct UnusableLog {
    const char* name;
    std::string bytes;
};

class UnusableIgcTest : public ::testing::TestWithParam<UnusableLog> {};

TEST_P(UnusableIgcTest, IsAOneLineError)
{
    const FlightLogRead read = read_igc(GetParam().bytes);
    EXPECT_FALSE(read.ok());
    // All the cases share this wording, whether the log is empty or its fixes were dropped.
    EXPECT_NE(read.error.find("no two usable"), std::string::npos) << read.error;
    EXPECT_EQ(read.error.find('\n'), std::string::npos);
}

// SameTimeTwice fails because the second fix does not move forward, leaving one. In the last case
// zero pressure altitudes switch the reader to GNSS, where the V fix does not count, so again only
// one is left.
INSTANTIATE_TEST_SUITE_P(
    Files, UnusableIgcTest,
    ::testing::Values(UnusableLog{"Empty", ""}, UnusableLog{"HeadersOnly", IGC_HEAD},
                      UnusableLog{"OneFix", IGC_HEAD + b_record("120000", 'A', 500, 500)},
                      UnusableLog{"SameTimeTwice", IGC_HEAD + b_record("120000", 'A', 500, 500) +
                                                       b_record("120000", 'A', 500, 500)},
                      UnusableLog{"NoBarometerAndOnlyOneValidFix",
                                  IGC_HEAD + b_record("120000", 'A', 0, 500) + b_record("120001", 'V', 0, 500)}),
    [](const ::testing::TestParamInfo<UnusableLog>& info) { return std::string(info.param.name); });

TEST(IgcReader, ErrorNamesTheFirstSkippedLine)
{
    // The only fix is broken, so the log is refused, and the error must repeat the first skip's
    // message to tell the user why.
    const FlightLogRead read = read_igc(IGC_HEAD + "B2561005206343N00006198WA0050000500\n");
    EXPECT_NE(read.error.find("line 4: B record time 25:61:00 is not a time"), std::string::npos) << read.error;
}

}  // namespace
