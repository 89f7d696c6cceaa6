// What the flight log readers share: the inputs derived where a log has none, the choice of
// reader by content, and loading a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/formats/flight_log.h"
#include "core/sensors/sensor_model.h"
#include "flight_log_samples.h"

namespace {

// Covers the steps that follow parsing or come before it: filling in vertical speed and air
// temperature when a log lacks them, choosing a reader from the bytes and file name, and loading
// from disk. The derived values are checked through read_igc and read_csv on generated climbs of
// known rate. The disk tests share a fixture that gives each test its own path and removes the
// file afterwards, and the last test loads a shipped example flight and checks its shape.
TEST(DerivedInputs, VerticalSpeedSmoothsALoggersMetreSteps)
{
    // A steady 0.5 m/s climb as a logger writes it: whole metres, so the altitude steps every
    // other second. 0.5 m/s is 98.4 ft/min.
    std::string igc = IGC_HEAD;
    // Integer division gives 300, 300, 301, 301 and so on up to 329 m. Differences between
    // neighbouring seconds would therefore swing between 0 and 197 ft/min, well outside the
    // tolerance of 25.
    for (int s = 0; s < 60; ++s) {
        // Six digits and the terminator fit because s stays below 60, which also keeps the seconds
        // field a valid time.
        char time[8];
        std::snprintf(time, sizeof time, "1200%02d", s);
        igc += b_record(time, 'A', 300 + s / 2, 300);
    }
    const FlightLogRead read = read_igc(igc);
    ASSERT_TRUE(read.ok()) << read.error;
    // Leaves five samples out at each end, checking 5 to 54 of 60. Adding to i rather than
    // subtracting from the unsigned size() avoids wrapping round on a short log.
    for (std::size_t i = 5; i + 5 < read.log.samples.size(); ++i) {
        EXPECT_NEAR(read.log.samples[i].inputs.vsi_fpm, 98.4, 25.0) << "at " << i << " s";
    }
    // Air temperature from the standard atmosphere at the altitude.
    EXPECT_NEAR(read.log.samples[0].inputs.oat_c, standard_temperature_c(300 / 0.3048), 1e-9);
}

TEST(DerivedInputs, VerticalSpeedAndTemperatureWhereACsvHasNone)
{
    std::string csv = "time_s,altitude_ft\n";
    for (int s = 0; s <= 30; ++s) {
        // The slope is exact here, so the tight tolerance holds at the first and last samples too.
        csv += std::to_string(s) + "," + std::to_string(2000 + 10 * s) + "\n";  // 600 ft/min
    }
    const FlightLogRead read = read_csv(csv);
    ASSERT_TRUE(read.ok()) << read.error;
    // One note for each of the two missing inputs.
    EXPECT_EQ(read.log.notes.size(), 2u);
    for (const auto& sample : read.log.samples) {
        EXPECT_NEAR(sample.inputs.vsi_fpm, 600.0, 1e-6) << "at " << sample.time_s << " s";
        EXPECT_NEAR(sample.inputs.oat_c, standard_temperature_c(pressure_altitude_ft(sample.inputs.pressure_hpa)),
                    1e-6);
    }
}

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

// The first two cases set the extension against recognisable content, and content wins. "1,2,3" is
// recognisable as neither format, so .igc decides it, and with no name it falls back to CSV.
// CsvStartingWithA guards against taking a leading A, the letter of an IGC file's first record, as
// proof of IGC.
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
    // remove() on a path that does not exist just returns false, so a test that writes no file can
    // use the fixture too.
    void TearDown() override { std::filesystem::remove(path); }
    // Includes the running test's name so that tests of this fixture do not overwrite each other's
    // file.
    std::string path = ::testing::TempDir() + "flight_log_test_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".igc";
};

TEST_F(FlightLogFileTest, LoadsAFileByItsContent)
{
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before load_flight_log opens it.
    std::ofstream(path, std::ios::binary) << IGC_HEAD << b_record("120000", 'A', 500, 500)
                                          << b_record("120001", 'A', 501, 501);
    const FlightLogRead read = load_flight_log(path);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.log.format, LogFormat::Igc);
    EXPECT_EQ(read.log.samples.size(), 2u);
}

TEST_F(FlightLogFileTest, RefusesAFileOverTheLimitWithoutReadingIt)
{
    std::ofstream(path, std::ios::binary).put('A');
    // One byte over the limit, the smallest size that must be refused.
    std::filesystem::resize_file(path, FLIGHT_LOG_MAX_BYTES + 1);  // sparse: costs no disk
    const FlightLogRead read = load_flight_log(path);
    EXPECT_NE(read.error.find("larger than 256 MB"), std::string::npos) << read.error;
}

TEST_F(FlightLogFileTest, AMissingFileIsAnError)
{
    const FlightLogRead read = load_flight_log(path + ".missing");
    EXPECT_FALSE(read.ok());
    EXPECT_NE(read.error.find("cannot read"), std::string::npos) << read.error;
}

TEST(ExampleFlight, ClimbAndDescentIsAUsableLogOfWhatItsReadmeSays)
{
    const FlightLogRead read = load_flight_log(std::string(ZR50_EXAMPLE_FLIGHTS_DIR) + "/climb-and-descent.csv");
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.log.skipped, 0u) << messages(read.log);
    // Starts below any real altitude so the first sample replaces it. The two rates start at 0, so
    // a log without a climb or a descent fails the checks below.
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
    EXPECT_GT(read.log.samples.back().time_s, 600.0);
}

}  // namespace
