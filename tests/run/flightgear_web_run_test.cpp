// zr50-run following FlightGear's web server (--flightgear-web): a stand-in FlightGear web
// server on 127.0.0.1 takes the subscriptions and pushes the properties; the script sees the
// altitude, the feed live, its kind and its refused pushes, and a FlightGear that quits and
// comes back is lost, then live again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "child_process.h"
#include "core/net/property_listener.h"
#include "core/sensors/sensor_model.h"
#include "script_run.h"
#include "support/flightgear_stand_in.h"

namespace {

using namespace child_process;
using namespace std::chrono_literals;

// FlightGear at a steady `feet`: the values its properties hold, in their own units.
void hold_at(FlightgearStandIn& flightgear, double feet)
{
    flightgear.set_value("/environment/pressure-inhg", pressure_at_altitude_hpa(feet) / 33.8638866667);
    flightgear.set_value("/velocities/vertical-speed-fps", 0.0);
    flightgear.set_value("/environment/temperature-degc", 5.0);
}

// Reads the child's output line by line up to the end of the next dump (its blank line), past the
// sentences of the cycles run before it; false after 20 s.
bool read_to_dump(Child& child, std::string& dump)
{
    dump.clear();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::string line;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!child.answer(1, line, 1s)) {
            continue;
        }
        if (line.rfind("serial: ", 0) == 0) {
            continue;
        }
        dump += line;
        if (line == "\n" && dump.find("power=") != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(FlightgearWebRun, DumpShowsTheAltitudeTheFeedLiveItsKindAndItsRefusedPushes)
{
    FlightgearStandIn flightgear;
    hold_at(flightgear, 1000);
    flightgear.tick_every(50ms);
    Child child({"--flightgear-web", flightgear.address()});
    ASSERT_TRUE(child.started());
    // zr50-run reads FlightGear at its event points: the script's cycles open the WebSocket.
    child.write(
        "on\nrun 80\nwait pressure_altitude < 1050 within 10000000\nexpect pressure_altitude > 950\n"
        "expect feed == live\nexpect feed_kind == flightgear_web\nwait feed_rejected == 1 within 10000000\n"
        "dump\n");
    ASSERT_TRUE(flightgear.wait_for_messages(FLIGHTGEAR_OPENING_MESSAGES, FlightgearStandIn::Clock::now() + 10s))
        << child.err();
    EXPECT_EQ(flightgear.messages(), flightgear_opening_messages());
    flightgear.send_text(R"({"path":"/environment/temperature-degc","value":"hot"})");
    child.close_input();
    EXPECT_EQ(child.wait_exit(std::chrono::seconds(20)), zr50run::EXIT_OK) << child.err();
    EXPECT_NE(child.out().find("\nfeed=live\nfeed_rejected=1\nfeed_kind=flightgear_web\n"), std::string::npos)
        << child.out();
}

TEST(FlightgearWebRun, AFlightgearThatQuitsIsLostThenLiveAgainWhenItReturns)
{
    FlightgearStandIn flightgear;
    hold_at(flightgear, 2000);
    flightgear.tick_every(50ms);
    Child child({"--paced", "--flightgear-web", flightgear.address()}, Output::Pipe);
    ASSERT_TRUE(child.started());
    std::string answer;

    child.write("on\nrun 80\nrun 10\nexpect feed == live\ndump\n");
    ASSERT_TRUE(read_to_dump(child, answer)) << answer << child.err();
    EXPECT_EQ(dump_value(answer, "feed"), "live");

    flightgear.stop();
    child.write("wait feed == lost within 5000\nexpect feed_kind == flightgear_web\ndump\n");
    ASSERT_TRUE(read_to_dump(child, answer)) << answer << child.err();
    EXPECT_EQ(dump_value(answer, "feed"), "lost");

    hold_at(flightgear, 3000);
    flightgear.start();
    child.write("wait feed == live within 10000\nwait pressure_altitude > 2950 within 10000\ndump\n");
    ASSERT_TRUE(read_to_dump(child, answer)) << answer << child.err();
    EXPECT_EQ(dump_value(answer, "feed"), "live");
    EXPECT_GE(flightgear.connections(), 2);
    child.close_input();
    EXPECT_EQ(child.wait_exit(std::chrono::seconds(10)), zr50run::EXIT_OK) << child.err();
}

TEST(FlightgearWebRun, OneLiveFeedOnlyAndABadHostIsRefusedAtStart)
{
    const ScriptRun both = run_program({"--feed", "0", "--flightgear-web", ""}, "");
    EXPECT_EQ(both.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_NE(both.err.find("--flightgear-web cannot be used with --feed"), std::string::npos) << both.err;
    const ScriptRun bad = run_program({"--flightgear-web", "sim:99999"}, "");
    EXPECT_EQ(bad.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_NE(bad.err.find("--flightgear-web: port '99999' is out of range: expected 1 to 65535"), std::string::npos) << bad.err;
}

}  // namespace
