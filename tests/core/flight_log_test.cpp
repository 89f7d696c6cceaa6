// IGC and CSV flight logs written by the tests, read back into timed physical inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/flight_log.h"
#include "core/sensor_model.h"

namespace {

// A B record at a fixed position; altitudes in metres, negative ones as "-0012".
std::string b_record(const char* hhmmss, char validity, int pressure_m, int gnss_m)
{
    // A record is 35 characters: B, 6 of time, 8 of latitude, 9 of longitude, the validity letter,
    // then 5 for each altitude. With the newline and the terminator that makes 37 bytes of the 64.
    char line[64];
    // Both altitude fields must be exactly five characters, because the record is read by column.
    // The minus sign takes one of them, so the format drops to four digits and the value is made
    // positive first: 100 gives "00100", -12 gives "-0012". Values outside -9999 to 99999 would
    // widen the field and shift what follows.
    auto field = [](int metres, char* out, std::size_t size) {
        std::snprintf(out, size, metres < 0 ? "-%04d" : "%05d", std::abs(metres));
    };
    char pressure[8];
    char gnss[8];
    field(pressure_m, pressure, sizeof pressure);
    field(gnss_m, gnss, sizeof gnss);
    std::snprintf(line, sizeof line, "B%s5206343N00006198W%c%s%s\n", hhmmss, validity, pressure, gnss);
    return line;
}

const std::string IGC_HEAD = "AXXX001 test logger\nHFDTE150726\nHFFTYFRTYPE:test\n";

// Samples hold pressure, not altitude, so the tests turn it back into feet. The 1e-6 tolerances
// used with it leave room for the rounding of that round trip.
double feet_of(const FlightSample& sample)
{
    return pressure_altitude_ft(sample.inputs.pressure_hpa);
}

// Joins the skip reasons, one to a line, so that a failed check on the skip count prints which
// lines were refused.
std::string messages(const FlightLog& log)
{
    std::string all;
    for (const auto& m : log.skip_messages) {
        all += m + "\n";
    }
    return all;
}

TEST(IgcReader, FixesBecomePressureAtTheirAltitudeAndTimeSinceTheFirst)
{
    // The L and G lines are valid records without a fix, so they must neither add a sample nor
    // count as skipped. Pressure and GNSS altitudes differ in each fix, which exposes a reader
    // that takes the wrong column. The jump from second 1 to second 3 shows that time comes from
    // the record, not from the sample's index.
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

// The header is one line without its line end; the test adds that.
struct DateCase {
    const char* name;
    const char* header;
    const char* date;
};

class IgcDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(IgcDateTest, DateComesFromEitherHeaderForm)
{
    // IGC_HEAD is not used here because it carries a date line of its own, which could hide what
    // the tested header gives. Two fixes follow since a log with fewer is an error.
    const std::string igc = std::string("AXXX\n") + GetParam().header + "\n" + b_record("080000", 'A', 10, 10) +
                            b_record("080001", 'A', 10, 10);
    const FlightLogRead read = read_igc(igc);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.log.date, GetParam().date);
}

// The two-digit year 26 falls in this century and 99 in the last one. The ",01" after the named
// form's date must not disturb it. 991399 would be day 99 of month 13: the date is refused, but
// the log must still load. The lambda's names become part of the test names, so they may hold only
// letters, digits and underscores and must differ.
INSTANTIATE_TEST_SUITE_P(Headers, IgcDateTest,
                         ::testing::Values(DateCase{"Short", "HFDTE150726", "2026-07-15"},
                                           DateCase{"Named", "HFDTEDATE:150726,01", "2026-07-15"},
                                           DateCase{"LastCentury", "HFDTE311299", "1999-12-31"},
                                           DateCase{"NotADate", "HFDTE991399", ""}),
                         [](const ::testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

TEST(IgcReader, TimeRunsOnPastMidnight)
{
    // The times become 0, 1, 2 and 4 seconds. A clock that falls by almost a day counts as a new
    // day, while the small step back in the next test is an error in the log.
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
    // Pressure altitude is 0 in every fix, which is how a logger without a barometer shows. The
    // GNSS altitude then stands in, and a V fix is dropped because that is the value it declares
    // invalid; with a barometer it would stay. The samples left are 300, 302 and 304 m at 0, 2 and
    // 3 s, and the 9000 m would stand out if it were used.
    const std::string igc = IGC_HEAD + b_record("100000", 'A', 0, 300) + b_record("100001", 'V', 0, 9000) +
                            b_record("100002", 'A', 0, 302) + b_record("100003", 'A', 0, 304);
    const FlightLogRead read = read_igc(igc);
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_EQ(read.log.samples.size(), 3u);
    EXPECT_EQ(read.log.samples[1].time_s, 2.0);
    EXPECT_NEAR(feet_of(read.log.samples[1]), 302 / 0.3048, 1e-6);
    // One and the same note must name GNSS and the count of invalid fixes; the rest of its wording
    // is free.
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
    // The broken line sits between two good fixes, so reading must go on after it. Most cases
    // carry the time 12:00:02, later than the good fix that follows at 12:00:01: if a refused
    // record moved the clock on, that fix would be dropped too and the counts would fail.
    const std::string igc = IGC_HEAD + b_record("120000", 'A', 500, 500) + GetParam().line + "\n" +
                            b_record("120001", 'A', 500, 500);
    const FlightLogRead read = read_igc(igc);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.log.samples.size(), 2u);
    EXPECT_EQ(read.log.skipped, 1u);
    ASSERT_EQ(read.log.skip_messages.size(), 1u);
    EXPECT_EQ(read.log.skip_messages[0], "line 5: " + GetParam().message);
}

// Each B record is wrong in one place, so the message shows which check caught it. The short one
// stops after the latitude, 1 + 6 + 8 = 15 characters. The longitude has 190 degrees, over the
// limit of 180. In the last case the control byte 0x01 must come out as '?', which keeps the
// message printable.
INSTANTIATE_TEST_SUITE_P(
    Lines, IgcBrokenLineTest,
    ::testing::Values(
        BrokenLine{"HourAndMinuteOutOfRange", "B2561005206343N00006198WA0050000500",
                   "B record time 25:61:00 is not a time"},
        BrokenLine{"TimeNotDigits", "B12x0005206343N00006198WA0050000500", "B record time '12x000' is not a time"},
        BrokenLine{"Short", "B1200025206343N", "B record has 15 characters, needs 35"},
        BrokenLine{"LatitudeHemisphere", "B1200025206343X00006198WA0050000500",
                   "B record latitude '5206343X' is not a latitude"},
        BrokenLine{"LongitudeDegrees", "B1200025206343N19006198WA0050000500",
                   "B record longitude '19006198W' is not a longitude"},
        BrokenLine{"Validity", "B1200025206343N00006198WX0050000500", "B record validity 'X' is neither A nor V"},
        BrokenLine{"PressureAltitude", "B1200025206343N00006198WA00a0000500",
                   "B record pressure altitude '00a00' is not a number"},
        BrokenLine{"GnssAltitude", "B1200025206343N00006198WA00500--500",
                   "B record GNSS altitude '--500' is not a number"},
        BrokenLine{"NotARecord", "xyz\x01", "not an IGC record: 'xyz?'"}),
    [](const ::testing::TestParamInfo<BrokenLine>& info) { return std::string(info.param.name); });

TEST(IgcReader, AcceptsCrlfLineEnds)
{
    // Rewrites the whole log, headers included, with a carriage return before each newline. One
    // left on a line's end could spoil the date as well as the fixes, so both are checked.
    std::string igc;
    for (const std::string& line : {IGC_HEAD, b_record("120000", 'A', 500, 500), b_record("120001", 'A', 501, 501)}) {
        for (char c : line) {
            igc += c == '\n' ? std::string("\r\n") : std::string(1, c);
        }
    }
    const FlightLogRead read = read_igc(igc);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.log.skipped, 0u) << messages(read.log);
    EXPECT_EQ(read.log.date, "2026-07-15");
    EXPECT_EQ(read.log.samples.size(), 2u);
}

TEST(IgcReader, SkipMessagesAreBoundedButEverySkipIsCounted)
{
    // The 500 bad lines must exceed or equal FLIGHT_LOG_SKIP_MESSAGES for the last check to hold;
    // raise the loop count if that limit is raised above it.
    std::string igc = IGC_HEAD + b_record("120000", 'A', 500, 500);
    for (int i = 0; i < 500; ++i) {
        igc += "?\n";
    }
    igc += b_record("120001", 'A', 500, 500);
    const FlightLogRead read = read_igc(igc);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.log.skipped, 500u);
    EXPECT_EQ(read.log.skip_messages.size(), FLIGHT_LOG_SKIP_MESSAGES);
}

struct UnusableLog {
    const char* name;
    std::string bytes;
};

class UnusableIgcTest : public ::testing::TestWithParam<UnusableLog> {};

TEST_P(UnusableIgcTest, IsAOneLineError)
{
    // The reason has to fit on one line, so the error is also searched for a newline.
    const FlightLogRead read = read_igc(GetParam().bytes);
    EXPECT_FALSE(read.ok());
    EXPECT_NE(read.error.find("no two usable"), std::string::npos) << read.error;
    EXPECT_EQ(read.error.find('\n'), std::string::npos);
}

// The last two cases have two B records but one usable fix. A repeated time does not move forward,
// so the second is dropped. Without a barometer the V fix has no altitude to offer, so only the A
// fix is left.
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
    const FlightLogRead read = read_igc(IGC_HEAD + "B2561005206343N00006198WA0050000500\n");
    EXPECT_NE(read.error.find("line 4: B record time 25:61:00 is not a time"), std::string::npos) << read.error;
}

TEST(IgcReader, DerivedVerticalSpeedSmoothsALoggersMetreSteps)
{
    // A steady 0.5 m/s climb as a logger writes it: whole metres, so the altitude steps every
    // other second. 0.5 m/s is 98.4 ft/min.
    std::string igc = IGC_HEAD;
    // The integer division gives 300, 300, 301, 301 and so on. Taken from one second to the next,
    // the speed would jump between 0 and about 197 ft/min, far outside the 25 ft/min allowed
    // around 98.4, so only a smoothed value passes.
    for (int s = 0; s < 60; ++s) {
        char time[8];
        std::snprintf(time, sizeof time, "1200%02d", s);
        igc += b_record(time, 'A', 300 + s / 2, 300);
    }
    const FlightLogRead read = read_igc(igc);
    ASSERT_TRUE(read.ok()) << read.error;
    // Five samples at each end are left out, where smoothing has fewer neighbours to work with.
    // Adding 5 to the index, rather than taking 5 from the unsigned size, cannot wrap around when
    // the log is short.
    for (std::size_t i = 5; i + 5 < read.log.samples.size(); ++i) {
        EXPECT_NEAR(read.log.samples[i].inputs.vsi_fpm, 98.4, 25.0) << "at " << i << " s";
    }
    // Air temperature from the standard atmosphere at the altitude.
    EXPECT_NEAR(read.log.samples[0].inputs.oat_c, standard_temperature_c(300 / 0.3048), 1e-9);
}

TEST(CsvReader, ColumnsInAnyOrderWithExtrasAndTimeFromTheFirstRow)
{
    // Column names match in any case and with quotes around them, an unknown column is ignored,
    // and the blank line is not a skipped row. Times 100, 100.5 and 102 become 0, 0.5 and 2, which
    // a double holds exactly, so they are compared without a tolerance. Speed and temperature are
    // both given, so nothing is derived and there are no notes.
    const std::string csv = "note,OAT_C,\"time_s\",altitude_ft,vsi_fpm\n"
                            "x,12.5,100,1500,300\n"
                            "y,12,100.5,1502.5,310\n"
                            "\n"
                            "z,11.5,102,1510,-20\n";
    const FlightLogRead read = read_csv(csv);
    ASSERT_TRUE(read.ok()) << read.error;
    const FlightLog& log = read.log;
    EXPECT_EQ(log.format, LogFormat::Csv);
    EXPECT_EQ(log.skipped, 0u) << messages(log);
    EXPECT_TRUE(log.notes.empty());
    ASSERT_EQ(log.samples.size(), 3u);
    EXPECT_EQ(log.samples[1].time_s, 0.5);
    EXPECT_EQ(log.samples[2].time_s, 2.0);
    EXPECT_NEAR(feet_of(log.samples[1]), 1502.5, 1e-6);
    EXPECT_EQ(log.samples[2].inputs.vsi_fpm, -20.0);
    EXPECT_EQ(log.samples[0].inputs.oat_c, 12.5);
}

// Only the second row's altitude is compared; the first is there because a log needs two usable
// rows.
struct CsvLevel {
    const char* name;
    std::string csv;
    double feet_at_second_row;
};

class CsvLevelTest : public ::testing::TestWithParam<CsvLevel> {};

TEST_P(CsvLevelTest, EachAltitudeColumnAndSeparatorGivesThePressure)
{
    const FlightLogRead read = read_csv(GetParam().csv);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.log.skipped, 0u) << messages(read.log);
    ASSERT_EQ(read.log.samples.size(), 2u);
    EXPECT_NEAR(feet_of(read.log.samples[1]), GetParam().feet_at_second_row, 1e-6);
}

// With semicolons between the columns a comma is a decimal point: "0,5;977,137" is 0.5 s and
// 977.137 hPa. Where both levels are given, 1013.25 hPa wins and gives 0 ft, not the 9 in the
// altitude column. A byte order mark left in place would become part of the first column's name.
// That name must not begin with a hex digit here, such as the a of altitude_ft, or the escape \xBF
// would swallow it.
INSTANTIATE_TEST_SUITE_P(
    Columns, CsvLevelTest,
    ::testing::Values(CsvLevel{"PressureHpa", "time_s,pressure_hpa\n0,1013.25\n1,977.137\n",
                               pressure_altitude_ft(977.137)},
                      CsvLevel{"AltitudeMetres", "time_s,altitude_m\n0,0\n1,1000\n", 1000 / 0.3048},
                      CsvLevel{"AltitudeFeetSemicolons", "time_s;altitude_ft\n0;0\n1;-250\n", -250},
                      CsvLevel{"DecimalCommaUnderSemicolons", "time_s;pressure_hpa\n0;1013,25\n0,5;977,137\n",
                               pressure_altitude_ft(977.137)},
                      CsvLevel{"PressureWinsOverAltitude", "time_s,altitude_ft,pressure_hpa\n0,9,1013.25\n1,9,1013.25\n",
                               0},
                      CsvLevel{"ByteOrderMarkAndCrlf", "\xEF\xBB\xBFtime_s,altitude_ft\r\n0,10\r\n1,20\r\n", 20}),
    [](const ::testing::TestParamInfo<CsvLevel>& info) { return std::string(info.param.name); });

TEST(CsvReader, BadRowsAreSkippedCountedAndSaid)
{
    // The refused rows at 2 s do not move the clock on, so the last row, also at 2 s, is still
    // accepted. An empty or absent vsi_fpm cell costs the row because the header names that
    // column; only a column missing altogether is derived. "nan" is refused although common number
    // parsers accept it.
    const std::string csv = "time_s,altitude_ft,vsi_fpm\n"
                            "0,100,0\n"
                            "1,abc,0\n"       // line 3
                            "2,110\n"         // line 4: no vsi
                            "0,105,0\n"       // line 5: not after the last usable row
                            "2,110,nan\n"     // line 6
                            "2,110,0\n";
    const FlightLogRead read = read_csv(csv);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.log.samples.size(), 2u);
    EXPECT_EQ(read.log.skipped, 4u);
    ASSERT_EQ(read.log.skip_messages.size(), 4u);
    EXPECT_EQ(read.log.skip_messages[0], "line 3: altitude_ft 'abc' is not a number");
    EXPECT_EQ(read.log.skip_messages[1], "line 4: no vsi_fpm value");
    EXPECT_EQ(read.log.skip_messages[2], "line 5: time_s 0 does not move forward");
    EXPECT_EQ(read.log.skip_messages[3], "line 6: vsi_fpm 'nan' is not a number");
}

// The error is a part to be found in the reader's message, not the whole of it.
struct CsvError {
    const char* name;
    std::string csv;
    std::string error;
};

class CsvErrorTest : public ::testing::TestWithParam<CsvError> {};

TEST_P(CsvErrorTest, SaysWhatIsMissing)
{
    const FlightLogRead read = read_csv(GetParam().csv);
    EXPECT_FALSE(read.ok());
    EXPECT_NE(read.error.find(GetParam().error), std::string::npos) << read.error;
    EXPECT_EQ(read.error.find('\n'), std::string::npos) << read.error;
}

INSTANTIATE_TEST_SUITE_P(
    Files, CsvErrorTest,
    ::testing::Values(CsvError{"Empty", "", "empty"}, CsvError{"BlankLines", "\n \r\n", "empty"},
                      CsvError{"NoTimeColumn", "seconds,altitude_ft\n0,1\n1,2\n", "no time_s column"},
                      CsvError{"NoAltitudeColumn", "time_s,vsi_fpm\n0,1\n1,2\n",
                               "pressure_hpa, altitude_ft, altitude_m"},
                      CsvError{"HeaderOnly", "time_s,altitude_ft\n", "no two usable rows"},
                      CsvError{"NegativePressure", "time_s,pressure_hpa\n0,1000\n1,-5\n",
                               "line 3: pressure_hpa -5 is not a pressure"}),
    [](const ::testing::TestParamInfo<CsvError>& info) { return std::string(info.param.name); });

TEST(CsvReader, DerivesVerticalSpeedAndTemperatureWhereTheyAreMissing)
{
    std::string csv = "time_s,altitude_ft\n";
    // 10 ft each second is 600 ft/min. The climb is a straight line without steps, so smoothing
    // must not change it, and every sample is checked, the first and last included, to a much
    // tighter tolerance than in the IGC test.
    for (int s = 0; s <= 30; ++s) {
        csv += std::to_string(s) + "," + std::to_string(2000 + 10 * s) + "\n";  // 600 ft/min
    }
    const FlightLogRead read = read_csv(csv);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.log.notes.size(), 2u);
    for (const auto& sample : read.log.samples) {
        EXPECT_NEAR(sample.inputs.vsi_fpm, 600.0, 1e-6) << "at " << sample.time_s << " s";
        EXPECT_NEAR(sample.inputs.oat_c, standard_temperature_c(pressure_altitude_ft(sample.inputs.pressure_hpa)),
                    1e-6);
    }
}

// The file name is only a hint to the detector; no file is opened in these cases.
struct FormatCase {
    const char* name;
    std::string bytes;
    const char* file_name;
    LogFormat format;
};

class LogFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(LogFormatTest, ContentDecidesAndTheExtensionBreaksTies)
{
    EXPECT_EQ(detect_log_format(GetParam().bytes, GetParam().file_name), GetParam().format);
}

// Content beats a misleading extension in both directions, and the extension's case does not
// matter. Leading blank lines are passed over before the date header is found. A first letter A is
// not enough to make a log IGC, since a CSV header can start with it. "1,2,3" fits neither, so the
// name decides, and CSV is the answer when there is no name.
INSTANTIATE_TEST_SUITE_P(
    Files, LogFormatTest,
    ::testing::Values(FormatCase{"IgcNamedCsv", IGC_HEAD, "flight.csv", LogFormat::Igc},
                      FormatCase{"CsvNamedIgc", "time_s,altitude_ft\n", "flight.IGC", LogFormat::Csv},
                      FormatCase{"IgcCutToItsDate", "\n\nHFDTEDATE:150726,01\n", "", LogFormat::Igc},
                      FormatCase{"CsvStartingWithA", "Altitude_ft;Time_s\n", "", LogFormat::Csv},
                      FormatCase{"UnknownNamedIgc", "1,2,3\n", "x.igc", LogFormat::Igc},
                      FormatCase{"UnknownUnnamed", "1,2,3\n", "", LogFormat::Csv},
                      FormatCase{"Empty", "", "", LogFormat::Csv}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

class FlightLogFileTest : public ::testing::Test {
protected:
    // Runs after a failed check as well, so no file stays behind. Removing a file that does not
    // exist is not an error, which the missing-file test relies on.
    void TearDown() override { std::filesystem::remove(path); }
    // The test's name is part of the path, so tests of this fixture that run at the same time do
    // not write or remove each other's file.
    std::string path = ::testing::TempDir() + "flight_log_test_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".igc";
};

TEST_F(FlightLogFileTest, LoadsAFileByItsContent)
{
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // load below opens the file. Binary mode keeps the line ends as written on every platform.
    std::ofstream(path, std::ios::binary) << IGC_HEAD << b_record("120000", 'A', 500, 500)
                                          << b_record("120001", 'A', 501, 501);
    const FlightLogRead read = load_flight_log(path);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.log.format, LogFormat::Igc);
    EXPECT_EQ(read.log.samples.size(), 2u);
}

TEST_F(FlightLogFileTest, RefusesAFileOverTheLimitWithoutReadingIt)
{
    // resize_file needs a file that exists, so one byte is written first. The file is then grown
    // to a single byte over the limit, the smallest size that must be refused.
    std::ofstream(path, std::ios::binary).put('A');
    std::filesystem::resize_file(path, FLIGHT_LOG_MAX_BYTES + 1);  // sparse: costs no disk
    const FlightLogRead read = load_flight_log(path);
    EXPECT_NE(read.error.find("larger than 256 MB"), std::string::npos) << read.error;
}

TEST_F(FlightLogFileTest, AMissingFileIsAnError)
{
    // Nothing creates this path, so the load fails at opening the file.
    const FlightLogRead read = load_flight_log(path + ".missing");
    EXPECT_FALSE(read.ok());
    EXPECT_NE(read.error.find("cannot read"), std::string::npos) << read.error;
}

}  // namespace

namespace {

TEST(ExampleFlight, ClimbAndDescentIsAUsableLogOfWhatItsReadmeSays)
{
    // The build has to define ZR50_EXAMPLE_FLIGHTS_DIR as a string. This reads the example file
    // itself, so editing that flight can fail the figures below.
    const FlightLogRead read = load_flight_log(std::string(ZR50_EXAMPLE_FLIGHTS_DIR) + "/climb-and-descent.csv");
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.log.skipped, 0u) << messages(read.log);
    // The top starts below any real altitude so the first sample replaces it. Climb and descent
    // start at 0, so a log that never climbs or never descends leaves them there and fails the
    // checks.
    double top = -1e9;
    double climb = 0;
    double descent = 0;
    for (const auto& sample : read.log.samples) {
        top = std::max(top, feet_of(sample));
        climb = std::max(climb, sample.inputs.vsi_fpm);
        descent = std::min(descent, sample.inputs.vsi_fpm);
    }
    EXPECT_NEAR(top, 5300, 25) << "the 300 ft overshoot of the 5000 ft level-off";
    EXPECT_NEAR(climb, 900, 60);
    EXPECT_NEAR(descent, -800, 60);
    // Time counts from the first sample, so the last one's time is the length of the flight: more
    // than ten minutes.
    EXPECT_GT(read.log.samples.back().time_s, 600.0);
}

}  // namespace
