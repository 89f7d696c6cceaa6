// Opening every input source through the one core opener: what each front end shows when a source
// cannot be opened, word for word, and that nothing is opened then.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/inputs/source_opening.h"

namespace {

struct OpeningCase {
    const char* name;
    // Tries to open the source; the error, or "" when it opened.
    std::function<std::string(const std::string& dir)> open;
    // The expected error; "DIR" stands for the folder of the test's files.
    std::string error;
};

template <class Source>
std::string error_of(const Opening<Source>& opening)
{
    // One of the two, never both nor neither.
    EXPECT_NE(opening.ok(), !opening.error.empty()) << opening.error;
    return opening.error;
}

std::string write_file(const std::string& dir, const std::string& name, const std::string& contents)
{
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

class SourceOpening : public ::testing::TestWithParam<OpeningCase> {
protected:
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    const std::string dir =
        (std::filesystem::temp_directory_path() / ("zr50-opening-" + std::to_string(::getpid()))).string();
};

TEST_P(SourceOpening, SaysWhyInOneLine)
{
    std::string expected = GetParam().error;
    for (std::size_t at = expected.find("DIR"); at != std::string::npos; at = expected.find("DIR", at)) {
        expected.replace(at, 3, dir);
    }
    EXPECT_EQ(GetParam().open(dir), expected);
}

const std::string CLIMB = "time_s,altitude_ft\n0,100\n10,200\n";
const std::string PROFILE = "hold 400 ft 1 s\nramp to 1000 ft at 600 fpm\n";

INSTANTIATE_TEST_SUITE_P(
    Sources,
    SourceOpening,
    ::testing::Values(
        OpeningCase{"replay_file_missing",
                    [](const std::string& dir) { return error_of(open_replay_file(dir + "/absent.igc")); },
                    "Cannot replay absent.igc: cannot read DIR/absent.igc: No such file or directory"},
        OpeningCase{"replay_file_without_altitude",
                    [](const std::string& dir) {
                        return error_of(open_replay_file(write_file(dir, "speeds.csv", "time_s,speed\n0,1\n1,2\n")));
                    },
                    "Cannot replay speeds.csv: CSV header needs one of the columns pressure_hpa, altitude_ft, "
                    "altitude_m"},
        OpeningCase{"replay_bytes_one_row",
                    [](const std::string&) { return error_of(open_replay("time_s,altitude_ft\n0,100\n", "one.csv")); },
                    "Cannot replay one.csv: CSV file has no two usable rows"},
        OpeningCase{"replay_file_usable",
                    [](const std::string& dir) { return error_of(open_replay_file(write_file(dir, "c.csv", CLIMB))); },
                    ""},
        OpeningCase{"replay_too_large",
                    [](const std::string&) { return replay_refusal(256.0 * 1024 * 1024 + 1, "big.igc"); },
                    "Cannot replay big.igc: big.igc is larger than 256 MB"},
        OpeningCase{"replay_size_unknown", [](const std::string&) { return replay_refusal(NAN, "big.igc"); }, ""},
        OpeningCase{"profile_file_missing",
                    [](const std::string& dir) { return error_of(open_profile_file(dir + "/absent.profile")); },
                    "Cannot run profile absent.profile: cannot read DIR/absent.profile: No such file or directory"},
        OpeningCase{"profile_bad_line",
                    [](const std::string&) {
                        return error_of(open_profile("hold 400 ft 20 s\nhold 2000 yd 20 s\n", "bad.profile"));
                    },
                    "Cannot run profile bad.profile: line 2: unknown altitude unit 'yd' (ft or m); expected hold "
                    "ALTITUDE ft|m DURATION s|min"},
        OpeningCase{"profile_bytes_too_large",
                    [](const std::string&) {
                        return error_of(open_profile(std::string(1024 * 1024 + 1, '\n'), "big.profile"));
                    },
                    "Cannot run profile big.profile: big.profile is larger than 1024 kB"},
        OpeningCase{
            "profile_file_usable",
            [](const std::string& dir) { return error_of(open_profile_file(write_file(dir, "p.profile", PROFILE))); },
            ""},
        OpeningCase{"ramp", [](const std::string&) { return error_of(open_ramp(2000.0, 500.0)); }, ""},
        OpeningCase{"feed_no_port",
                    [](const std::string&) { return error_of(open_feed("127.0.0.1:")); },
                    "Cannot start the live feed: port '' is not a number: expected [ADDRESS:]PORT, such as 5505 or "
                    "0.0.0.0:5505"},
        OpeningCase{"feed_any_port", [](const std::string&) { return error_of(open_feed(FeedAddress{})); }, ""},
        OpeningCase{"xplane_port_zero",
                    [](const std::string&) { return error_of(open_xplane("127.0.0.1:0")); },
                    "Cannot start X-Plane: port '0' is out of range: expected 1 to 65535"},
        OpeningCase{"xplane_bad_host",
                    [](const std::string&) { return error_of(open_xplane("-sim")); },
                    "Cannot start X-Plane: host '-sim' is not a host name or IPv4 address: expected [HOST][:PORT], "
                    "such as 127.0.0.1:49000 or sim.local"},
        OpeningCase{"flightgear_web_port_word",
                    [](const std::string&) { return error_of(open_flightgear_web(":web")); },
                    "Cannot follow FlightGear: port 'web' is not a number: expected [HOST][:PORT], such as "
                    "127.0.0.1:5400 or sim.local"},
        OpeningCase{"flightgear_push_port_word",
                    [](const std::string&) { return error_of(open_flightgear_push(":web")); },
                    "Cannot follow FlightGear: port 'web' is not a number: expected [HOST][:PORT], such as "
                    "127.0.0.1:5400 or sim.local"}),
    [](const ::testing::TestParamInfo<OpeningCase>& info) { return std::string(info.param.name); });

}  // namespace
