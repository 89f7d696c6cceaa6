// zr50-run flying along with X-Plane: a stand-in X-Plane on 127.0.0.1 answers the requests of
// --xplane; the paced bridge carries its pressure altitude to a pseudo-terminal until a signal
// ends it with status 0 after the rate-0 requests; dump shows the feed's state and kind.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../core/xplane_stand_in.h"
#include "child_process.h"
#include "core/sensors/sensor_model.h"
#include "measure/altitude.h"
#include "run/script.h"
#include "script_run.h"
#include "support/pty_reader.h"
#include "support/test_names.h"

namespace {

using namespace child_process;

constexpr int32_t ALTITUDE = 1;
constexpr int32_t VSI = 2;
constexpr int32_t OAT = 3;

std::string host_of(const XplaneStandIn& xplane)
{
    return "127.0.0.1:" + std::to_string(xplane.port());
}

void expect_requests_at(XplaneStandIn& xplane, int32_t freq, std::chrono::milliseconds within = std::chrono::seconds(5))
{
    const std::vector<SeenRequest> seen = xplane.requests(3, within);
    ASSERT_EQ(seen.size(), 3u);
    for (const SeenRequest& request : seen) {
        EXPECT_TRUE(request.well_formed);
        EXPECT_EQ(request.freq, freq);
    }
}

// The altitude of the newest whole GARMIN AT sentence in `received`, or a value no flight has.
long newest_altitude(const std::string& received)
{
    const std::size_t end = received.rfind('\r');
    const std::size_t start = end == std::string::npos ? end : received.rfind("#AL ", end);
    if (start == std::string::npos || end - start < 10) {
        return -99999;
    }
    return std::stol(received.substr(start + 4, 6));
}

// Feet between the firmware altitudes of the pressure count for `feet` and its neighbour, plus
// the sentence's rounding to whole feet.
double one_count_step_ft(double feet)
{
    const int32_t count = pressure_count(pressure_at_altitude_hpa(feet)).count;
    const double here = pressure_altitude_ft(static_pressure_from_count(count) / 1000.0);
    const double next = pressure_altitude_ft(static_pressure_from_count(count + 1) / 1000.0);
    return std::fabs(here - next) + 1.0;
}

struct StopCase {
    const char* name;
    int signal;
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

class XplaneBridge : public ::testing::TestWithParam<StopCase> {};

TEST_P(XplaneBridge, SentencesFollowXplanesAltitudeUntilASignalTellsXplaneToStop)
{
    XplaneStandIn xplane;
    ASSERT_TRUE(xplane.is_bound());
    Child child({"--paced", "--xplane", host_of(xplane), "--serial", "pty"});
    ASSERT_TRUE(child.started());
    expect_requests_at(xplane, 20);
    PtyReader reader(child.serial_line_path());
    ASSERT_TRUE(reader.is_open()) << child.err();
    child.write("on\nrun forever\ndump\n");
    child.close_input();

    for (const double feet : {0.0, 5000.0, 12345.0}) {
        // Answered again and again, as X-Plane does: the splash may still be running.
        const bool followed = reader.read_until([&](const std::string& r) {
            xplane.answer({{ALTITUDE, static_cast<float>(feet)}, {VSI, 0.0f}, {OAT, 5.0f}});
            return std::abs(newest_altitude(r) - feet) <= one_count_step_ft(feet);
        });
        EXPECT_TRUE(followed) << feet << " ft; newest " << newest_altitude(reader.received());
    }
    const auto before = Clock::now();
    child.signal(GetParam().signal);
    EXPECT_EQ(child.wait_exit(std::chrono::seconds(5)), zr50run::EXIT_OK) << child.err();
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(2));
    expect_requests_at(xplane, 0);
    EXPECT_EQ(child.out().find("feed="), std::string::npos) << "the line after run forever did not run";
    EXPECT_EQ(child.err().find("zr50-run:"), std::string::npos) << child.err();
}

INSTANTIATE_TEST_SUITE_P(Signals, XplaneBridge,
                         ::testing::Values(StopCase{"Sigterm", SIGTERM}, StopCase{"Sigint", SIGINT}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST(XplaneBridgeEnd, ASignalOutsideRunForeverStillTellsXplaneToStop)
{
    XplaneStandIn xplane;
    ASSERT_TRUE(xplane.is_bound());
    Child child({"--paced", "--xplane", host_of(xplane)});
    ASSERT_TRUE(child.started());
    expect_requests_at(xplane, 20);
    child.write("on\nrun 100000\n");
    child.close_input();
    ::usleep(100000);
    child.signal(SIGTERM);
    // The program ends by the signal as it always did (wait_exit reads that as -1: not a pass).
    EXPECT_EQ(child.wait_exit(std::chrono::seconds(5)), -1);
    expect_requests_at(xplane, 0);
}

TEST(XplaneRun, DumpShowsTheFeedLiveItsKindAndItsRejectedPackets)
{
    XplaneStandIn xplane;
    ASSERT_TRUE(xplane.is_bound());
    Child child({"--xplane", host_of(xplane)});
    ASSERT_TRUE(child.started());
    // Asked, so listening: these wait on its socket until the script's first poll reads them.
    expect_requests_at(xplane, 20);
    ASSERT_TRUE(xplane.send_raw(Bytes{'R', 'R', 'E', 'F', ','}));
    ASSERT_TRUE(xplane.answer({{ALTITUDE, 1000.0f}, {VSI, 0.0f}, {OAT, std::nanf("")}}));
    // ON clears the pressure input, so X-Plane goes on answering, as it does, while the script
    // waits for its altitude.
    child.write("on\nrun 80\nwait pressure_altitude < 1050 within 10000000\nexpect pressure_altitude > 950\n"
                "expect feed == live\nexpect feed_kind == xplane\nexpect feed_rejected == 2\ndump\n");
    child.close_input();
    int status = -1;
    const bool ended = eventually([&] {
        xplane.answer({{ALTITUDE, 1000.0f}, {VSI, 0.0f}, {OAT, 10.0f}});
        status = child.wait_exit(std::chrono::milliseconds(1));
        return status != -1;
    });
    ASSERT_TRUE(ended);
    EXPECT_EQ(status, zr50run::EXIT_OK) << child.err();
    EXPECT_NE(child.out().find("\nfeed=live\nfeed_rejected=2\nfeed_kind=xplane\n"), std::string::npos) << child.out();
    // The script's end ends the program: X-Plane is told.
    expect_requests_at(xplane, 0);
}

TEST(XplaneRun, ASilentXplaneIsLostAndAskedAgainAndAReplayReturnsToIt)
{
    XplaneStandIn xplane;
    ASSERT_TRUE(xplane.is_bound());
    // 3.5 s paced without an answer: lost after 2 s, asked again after 3 s. A replay over it
    // drives; `replay off` gives the inputs back to X-Plane, which holds them while lost.
    const ScriptRun run = run_program({"--paced", "--xplane", host_of(xplane)},
                                      "on\nrun 70\nexpect feed == lost\nexpect feed_kind == xplane\nreplay " +
                                          std::string(ZR50_EXAMPLE_FLIGHT) +
                                          "\nrun 1\nexpect replay_ms == 50\nreplay off\nexpect feed == lost\n"
                                          "expect feed_kind == xplane\nexpect adc_input_pressure != 0\n");
    EXPECT_EQ(run.status, zr50run::EXIT_OK) << run.err;
    expect_requests_at(xplane, 20);
    expect_requests_at(xplane, 20);
    expect_requests_at(xplane, 0);
    EXPECT_TRUE(xplane.stays_quiet(std::chrono::milliseconds(20)));
}

}  // namespace
