// zr50-run replaying a flight log: the serial altitude and the VSI follow the logged flight, and a
// bad log stops the run with the reader's reason. The program runs in-process through its streams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run/script.h"
#include "script_run.h"
#include "support/test_names.h"

namespace {

constexpr const char* SPLASH = "on\nrun 80\n";

// ---- replay ---------------------------------------------------------------------------------

// The example log, `time_s,altitude_ft,oat_c` a row a second, as (time, altitude) pairs.
std::vector<std::pair<double, double>> example_log()
{
    std::istringstream lines(read_file(ZR50_EXAMPLE_FLIGHT));
    std::vector<std::pair<double, double>> rows;
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        double t = 0;
        double alt = 0;
        if (std::sscanf(line.c_str(), "%lf,%lf", &t, &alt) == 2) {
            rows.emplace_back(t, alt);
        }
    }
    return rows;
}

double altitude_at(const std::vector<std::pair<double, double>>& log, double t)
{
    for (std::size_t i = 1; i < log.size(); ++i) {
        if (log[i].first >= t) {
            const auto& [t0, a0] = log[i - 1];
            const auto& [t1, a1] = log[i];
            return a0 + (a1 - a0) * (t - t0) / (t1 - t0);
        }
    }
    return log.back().second;
}

// The zero of the VSI at rest, through the menu: centre, knob to VSI SETUP, centre, knob to ZERO
// VSI, centre, F1.
constexpr const char* ZERO_VSI =
    "key select\nrun 2\nkey cw\nrun 2\nkey cw\nrun 2\nkey cw\nrun 2\nkey cw\nrun 2\nkey select\nrun 2\n"
    "key cw\nrun 2\nkey select\nrun 2\nkey f1\nrun 2\nexpect vsi_zero_count == 2048\n";

struct Reading {
    long long replay_ms;
    long long vsi_fpm;
    long sentence_altitude;  // of the newest sentence before the dump
};

// Each `dump` of `out` with the altitude of the sentence printed last before it.
std::vector<Reading> readings(const std::string& out)
{
    std::vector<Reading> result;
    std::istringstream lines(out);
    long altitude = 0;
    Reading r{};
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("serial: #AL ", 0) == 0) {
            altitude = std::stol(line.substr(12, 6));
        } else if (line.rfind("vsi_fpm=", 0) == 0) {
            r.vsi_fpm = std::stoll(line.substr(8));
        } else if (line.rfind("replay_ms=", 0) == 0) {
            r.replay_ms = std::stoll(line.substr(10));
            r.sentence_altitude = altitude;
            result.push_back(r);
        }
    }
    return result;
}

TEST(ReplayRun, TheSerialAltitudeAndTheVsiFollowTheLoggedFlight)
{
    std::string script = "dump\nreplay " + std::string(ZR50_EXAMPLE_FLIGHT) + "\n" + SPLASH + ZERO_VSI;
    for (int i = 0; i < 1000; ++i) {
        script += "run 20\ndump\n";
    }
    const ScriptRun run = run_script_text(script);
    ASSERT_EQ(run.status, zr50run::EXIT_OK) << run.err;
    const std::vector<Reading> r = readings(run.out);
    ASSERT_EQ(r.size(), 1001u);
    EXPECT_EQ(r[0].replay_ms, -1) << "no replay yet";

    const auto log = example_log();
    const double end_ms = log.back().first * 1000;
    int climbing = 0;
    int descending = 0;
    for (std::size_t i = 1; i < r.size(); ++i) {
        if (i > 1 && r[i].replay_ms < end_ms) {
            EXPECT_EQ(r[i].replay_ms - r[i - 1].replay_ms, 20 * 50) << "at dump " << i;
        }
        // The sentence's cycle measured the answer before the one replay_ms names.
        const double t = static_cast<double>(r[i].replay_ms - 50) / 1000;
        EXPECT_NEAR(static_cast<double>(r[i].sentence_altitude), altitude_at(log, t), 40.0) << "at " << t << " s";
        // The log's own rate, in ft/min, over the last 20 s and the last 5 s: the instrument's
        // filter takes some seconds to follow a change, so only a steady climb or descent counts.
        const double rate20 = (altitude_at(log, t) - altitude_at(log, t - 20)) * 3;
        const double rate5 = (altitude_at(log, t) - altitude_at(log, t - 5)) * 12;
        const double rate = std::abs(rate20) < std::abs(rate5) ? rate20 : rate5;
        if (t > 60 && rate > 600) {
            EXPECT_GT(r[i].vsi_fpm, 200) << "climbing at " << t << " s";
            climbing += r[i].vsi_fpm > 700 ? 1 : 0;
        } else if (t > 60 && rate < -600) {
            EXPECT_LT(r[i].vsi_fpm, -200) << "descending at " << t << " s";
            descending += r[i].vsi_fpm < -600 ? 1 : 0;
        } else if (t > 5 && t < 28) {
            EXPECT_EQ(r[i].vsi_fpm, 0) << "on the ground at " << t << " s";
        }
    }
    // Most of the 900 ft/min climb and the 800 ft/min descent read close to the logged rate.
    EXPECT_GT(climbing, 250);
    EXPECT_GT(descending, 250);
    EXPECT_EQ(r.back().replay_ms, static_cast<long long>(end_ms)) << "held at the end";
}

TEST(ReplayRun, ReplayOffKeepsTheInputsAndTheSlidersTakeThemBack)
{
    const std::string script = "replay " + std::string(ZR50_EXAMPLE_FLIGHT) + "\n" + SPLASH +
                               "run 4000\nexpect replay_ms == 204050\nreplay off\nexpect replay_ms == -1\n"
                               "expect adc_input_pressure != 0\nrun 40\nexpect pressure_altitude > 2000\n"
                               "slider pressure 3346\nrun 400\nexpect pressure_altitude < 100\n";
    const ScriptRun run = run_script_text(script);
    EXPECT_EQ(run.status, zr50run::EXIT_OK) << run.err;
}

struct BadLogCase {
    const char* name;
    std::string contents;  // empty: no such file
    std::string message;   // after "zr50-run: line 2: "
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const BadLogCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string bad_log_name(const ::testing::TestParamInfo<BadLogCase>& info)
{
    return camel_name(info.param.name);
}

class ReplayBadLog : public ::testing::TestWithParam<BadLogCase> {};

TEST_P(ReplayBadLog, StopsTheRunWithTheReadersReason)
{
    const BadLogCase& c = GetParam();
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zr50-bad-log-" + std::to_string(::getpid()) + ".csv");
    if (!c.contents.empty()) {
        std::ofstream(path, std::ios::binary) << c.contents;
    }
    const ScriptRun run = run_script_text("on\nreplay " + path.string() + "\nrun 81\n");
    std::filesystem::remove(path);
    EXPECT_EQ(run.status, zr50run::EXIT_BAD_INPUT);
    std::string message = "Cannot replay " + path.filename().string() + ": " + c.message;
    const std::size_t at = message.find("PATH");
    if (at != std::string::npos) {
        message.replace(at, 4, path.string());
    }
    EXPECT_EQ(run.err, "zr50-run: line 2: " + message + "\n");
    EXPECT_EQ(run.out, "") << "nothing after the line ran";
}

INSTANTIATE_TEST_SUITE_P(
    Logs,
    ReplayBadLog,
    ::testing::Values(BadLogCase{"missing file", "", "cannot read PATH: No such file or directory"},
                      BadLogCase{"no altitude column",
                                 "time_s,speed\n0,1\n1,2\n",
                                 "CSV header needs one of the columns pressure_hpa, "
                                 "altitude_ft, altitude_m"},
                      BadLogCase{"one fix", "time_s,altitude_ft\n0,100\n", "CSV file has no two usable rows"}),
    bad_log_name);

TEST(ReplayRun, ReadersNotesGoToTheErrorStreamWithoutFailing)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zr50-noted-log-" + std::to_string(::getpid()) + ".csv");
    std::ofstream(path, std::ios::binary)
        << "time_s,pressure_hpa,vsi_fpm,oat_c\n0,1013.25,0,15\nx,1,2,3\n60,1013.25,0,15\n";
    const ScriptRun run = run_script_text("replay " + path.string() + "\nexpect replay_ms == 0\n");
    std::filesystem::remove(path);
    EXPECT_EQ(run.status, zr50run::EXIT_OK);
    EXPECT_EQ(run.err.rfind("zr50-run: line 1: note: '" + path.string() + "': 1 line skipped, first line 3: ", 0), 0u)
        << run.err;
}

}  // namespace
