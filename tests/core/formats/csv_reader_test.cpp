// CSV flight logs written by the tests, read back into timed physical inputs.
#include <gtest/gtest.h>

#include <string>

#include "core/formats/flight_log.h"
#include "core/sensors/sensor_model.h"
#include "flight_log_samples.h"

namespace {

// Feeds CSV text straight to read_csv and checks the FlightLogRead that comes back: first the
// samples of usable logs, then the rows that are dropped and counted, then the files that are
// refused. Where a usable log is expected, read.ok() is asserted before the log is touched, so a
// refusal ends the test with the reader's own error. Altitudes are compared through feet_of, which
// lets pressure, feet and metre columns share one expectation.
TEST(CsvReader, ColumnsInAnyOrderWithExtrasAndTimeFromTheFirstRow)
{
    // The times start at 100 so that the samples must come out at 0, 0.5 and 2 s. The blank line
    // before the last row must not count as a skipped row.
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
    // A log with its own vsi_fpm and oat_c columns has nothing derived, so there is nothing to
    // note.
    EXPECT_TRUE(log.notes.empty());
    ASSERT_EQ(log.samples.size(), 3u);
    EXPECT_EQ(log.samples[1].time_s, 0.5);
    EXPECT_EQ(log.samples[2].time_s, 2.0);
    EXPECT_NEAR(feet_of(log.samples[1]), 1502.5, 1e-6);
    EXPECT_EQ(log.samples[2].inputs.vsi_fpm, -20.0);
    EXPECT_EQ(log.samples[0].inputs.oat_c, 12.5);
}

struct CsvLevel {
    const char* name;
    std::string csv;
    // Pressure altitude expected of samples[1], in feet whatever the column's unit: 1000 m gives
    // 1000 / 0.3048 = 3280.84.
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

// With semicolons between fields, "0,5;977,137" reads as 0.5 s and 977.137 hPa. In
// PressureWinsOverAltitude both rows say 9 ft, so an answer of 0 can only come from 1013.25 hPa.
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

struct CsvError {
    const char* name;
    std::string csv;
    // A fragment looked for inside the error, not the whole text.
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

}  // namespace
