// zr50-run wired to the world: the sentences on a real pseudo-terminal, the
// live feed on UDP from 127.0.0.1, and the paced bridge stopped by a signal. The program runs as
// a child process where a pty or a signal is involved, and in-process through its streams
// elsewhere.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/net/feed.h"
#include "core/sensors/sensor_model.h"
#include "run/script.h"
#include "script_run.h"
#include "support/frame_check.h"
#include "support/pty_reader.h"
#include "support/test_names.h"
#include "support/udp_sender.h"

namespace {

using namespace child_process;

// A `serial: ` line's text back to the bytes the receiver gets.
std::string unescape(const std::string& text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            bytes.push_back(text[i]);
            continue;
        }
        const char c = text[++i];
        if (c == 'r') {
            bytes.push_back('\r');
        } else if (c == 'x' && i + 2 < text.size()) {
            bytes.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            bytes.push_back(c);
        }
    }
    return bytes;
}

// Every `serial: ` line of `out`, as bytes, one after the other.
std::string printed_sentences(const std::string& out)
{
    std::istringstream lines(out);
    std::string bytes;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("serial: ", 0) == 0) {
            bytes += unescape(line.substr(8));
        }
    }
    return bytes;
}

std::size_t count_of(const std::string& text, char c)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

// ---- the serial line on a pseudo-terminal ----------------------------------------------------

constexpr const char* SPLASH = "on\nrun 80\n";
// Main menu, ALTITUDE SETUP, the SP row, five formats on: MICROAIR, framed by STX and ETX.
constexpr const char* TO_MICROAIR =
    "key select\nrun 1\nkey cw\nrun 1\nkey cw\nrun 1\nkey cw\nrun 1\nkey select\nrun 1\n"
    "key cw\nrun 1\nkey cw\nrun 1\nkey cw\nrun 1\nkey cw\nrun 1\nkey select\nrun 1\n"
    "key cw\nrun 1\nkey cw\nrun 1\nkey cw\nrun 1\nkey cw\nrun 1\nkey cw\nrun 1\nkey select\nrun 1\n"
    "expect serial_protocol == 5\n";

struct PtyCase {
    const char* name;
    std::string script;  // after the splash
    char last_byte;      // what ends each sentence of the format
    std::size_t sentences;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const PtyCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string pty_case_name(const ::testing::TestParamInfo<PtyCase>& info)
{
    return camel_name(info.param.name);
}

class SerialPty : public ::testing::TestWithParam<PtyCase> {};

TEST_P(SerialPty, TheReceiverGetsThePrintedSentencesByteForByte)
{
    const PtyCase& c = GetParam();
    Child child({"--serial", "pty"});
    ASSERT_TRUE(child.started());
    const std::string path = child.serial_line_path();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << child.err();
    PtyReader reader(path);
    ASSERT_TRUE(reader.is_open()) << path;

    // The script stays open, so the program (and its pty) waits for more while the test reads.
    child.write(std::string(SPLASH) + "slider pressure 3000\n" + c.script);
    ASSERT_TRUE(reader.read_until([&](const std::string& r) { return count_of(r, c.last_byte) >= c.sentences; }))
        << "got " << reader.received().size() << " bytes";
    child.close_input();
    ASSERT_EQ(child.wait_exit(), zr50run::EXIT_OK) << child.err();

    EXPECT_EQ(reader.received(), printed_sentences(child.out()));
    EXPECT_EQ(count_of(reader.received(), c.last_byte), c.sentences);
    EXPECT_EQ(reader.received().back(), c.last_byte);
}

INSTANTIATE_TEST_SUITE_P(
    Formats,
    SerialPty,
    ::testing::Values(PtyCase{"garmin at ends in cr", "run 40\n", '\r', 41},
                      // 1 sentence ending the splash, 20 while the menus are worked, 10 in MICROAIR.
                      PtyCase{"microair framed by stx and etx", std::string(TO_MICROAIR) + "run 10\n", '\x03', 11}),
    pty_case_name);

TEST(SerialPty, SerialOffStopsTheSendingAsWellAsThePrinting)
{
    Child child({"--serial", "pty"});
    ASSERT_TRUE(child.started());
    PtyReader reader(child.serial_line_path());
    ASSERT_TRUE(reader.is_open());
    child.write(std::string(SPLASH) + "run 4\nserial off\nrun 30\nserial on\nrun 5\n");
    ASSERT_TRUE(reader.read_until([](const std::string& r) { return count_of(r, '\r') >= 10; }));
    child.close_input();
    ASSERT_EQ(child.wait_exit(), zr50run::EXIT_OK) << child.err();
    EXPECT_EQ(count_of(reader.received(), '\r'), 10u);
    EXPECT_EQ(reader.received(), printed_sentences(child.out()));
}

// ---- options refused at the start ------------------------------------------------------------

struct StartCase {
    const char* name;
    std::vector<const char*> args;
    std::string message;  // standard error, whole
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string start_case_name(const ::testing::TestParamInfo<StartCase>& info)
{
    return camel_name(info.param.name);
}

class WireStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(WireStart, RefusesWithOneLineAndRunsNothing)
{
    const StartCase& c = GetParam();
    std::vector<const char*> argv{"zr50-run"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::istringstream in("on\nrun 81\ndump\n");
    std::ostringstream out;
    std::ostringstream err;
    const int status = zr50run::run_main(static_cast<int>(argv.size()), argv.data(), in, out, err);
    firmware_test_reset();
    EXPECT_EQ(status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(err.str(), c.message);
    EXPECT_EQ(out.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Options,
    WireStart,
    ::testing::Values(
        StartCase{"missing device",
                  {"--serial", "/dev/does-not-exist"},
                  "zr50-run: --serial: cannot open /dev/does-not-exist: No such file or directory\n"},
        StartCase{"nine data bits", {"--line", "9600,9X1"}, "zr50-run: --line '9600,9X1': data bits must be 7 or 8\n"},
        StartCase{"bad line with a pty",
                  {"--serial", "pty", "--line", "9600"},
                  "zr50-run: --line '9600': line settings look like 9600,8N1: baud rate, data bits, parity, stop "
                  "bits\n"},
        StartCase{"feed port out of range",
                  {"--feed", "70000"},
                  "zr50-run: --feed: port '70000' is out of range: expected 1 to 65535\n"},
        StartCase{"xplane port zero",
                  {"--xplane", "sim:0"},
                  "zr50-run: --xplane: port '0' is out of range: expected 1 to 65535\n"},
        StartCase{"xplane host with a blank",
                  {"--xplane=my sim"},
                  "zr50-run: --xplane: host 'my sim' is not a host name or IPv4 address: expected [HOST][:PORT], "
                  "such as 127.0.0.1:49000 or sim.local\n"},
        StartCase{"xplane and feed",
                  {"--feed", "5505", "--xplane", ""},
                  "zr50-run: --xplane cannot be used with --feed: the inputs have one source\n"},
        // Given empty, the feed is given all the same: it was once taken for no feed at all.
        StartCase{"empty feed",
                  {"--feed", ""},
                  "zr50-run: --feed: no port given: expected [ADDRESS:]PORT, such as 5505 or 0.0.0.0:5505\n"},
        StartCase{"empty feed and xplane",
                  {"--xplane", "", "--feed="},
                  "zr50-run: --xplane cannot be used with --feed: the inputs have one source\n"},
        StartCase{"flightgear web after xplane",
                  {"--flightgear-web", "", "--xplane", "sim"},
                  "zr50-run: --flightgear-web cannot be used with --xplane: the inputs have one source\n"},
        // The rule comes before any address is read.
        StartCase{"two sources, one address wrong",
                  {"--xplane", "sim:0", "--flightgear-web", ""},
                  "zr50-run: --flightgear-web cannot be used with --xplane: the inputs have one source\n"},
        StartCase{"flightgear web port out of range",
                  {"--flightgear-web", ":99999"},
                  "zr50-run: --flightgear-web: port '99999' is out of range: expected 1 to 65535\n"}),
    start_case_name);

TEST(WireStart, ABusyFeedPortIsRefused)
{
    FeedReceiver taken;
    std::string error;
    ASSERT_TRUE(taken.open(FeedAddress{0x7f000001, 0}, error)) << error;
    const std::string address = taken.bound_address();
    std::vector<const char*> argv{"zr50-run", "--feed", address.c_str()};
    std::istringstream in("on\nrun 81\n");
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(zr50run::run_main(3, argv.data(), in, out, err), zr50run::EXIT_BAD_INPUT);
    firmware_test_reset();
    EXPECT_EQ(err.str(), "zr50-run: --feed: " + address + " is already in use by another program\n");
    EXPECT_EQ(out.str(), "");
}

// ---- the live feed --------------------------------------------------------------------------

uint16_t free_udp_port()
{
    FeedReceiver probe;
    std::string error;
    EXPECT_TRUE(probe.open(FeedAddress{0x7f000001, 0}, error)) << error;
    return probe.bound_port();
}

std::string sample_for(double feet)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f,0,15\n", pressure_at_altitude_hpa(feet));
    return text;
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

struct StopCase {
    const char* name;
    int signal;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string stop_case_name(const ::testing::TestParamInfo<StopCase>& info)
{
    return info.param.name;
}

class Bridge : public ::testing::TestWithParam<StopCase> {};

TEST_P(Bridge, SentencesFollowTheFedPressureUntilASignalEndsItCleanly)
{
    const uint16_t port = free_udp_port();
    Child child({"--paced", "--feed", "127.0.0.1:" + std::to_string(port), "--serial", "pty"});
    ASSERT_TRUE(child.started());
    PtyReader reader(child.serial_line_path());
    ASSERT_TRUE(reader.is_open()) << child.err();
    child.write("on\nrun forever\ndump\n");
    child.close_input();

    UdpSender sender(port);
    for (const double feet : {0.0, 5000.0}) {
        // Sent again and again: the feed takes the newest, and the splash may still be running.
        const bool followed = reader.read_until([&](const std::string& r) {
            sender.send(sample_for(feet));
            return std::abs(newest_altitude(r) - feet) <= 10;
        });
        EXPECT_TRUE(followed) << feet << " ft; newest " << newest_altitude(reader.received());
    }
    const auto before = Clock::now();
    child.signal(GetParam().signal);
    EXPECT_EQ(child.wait_exit(std::chrono::seconds(5)), zr50run::EXIT_OK) << child.err();
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(2));
    EXPECT_EQ(child.out().find("feed="), std::string::npos) << "the line after run forever did not run";
    EXPECT_EQ(child.err().find("zr50-run:"), std::string::npos) << child.err();
}

INSTANTIATE_TEST_SUITE_P(Signals,
                         Bridge,
                         ::testing::Values(StopCase{"Sigterm", SIGTERM}, StopCase{"Sigint", SIGINT}),
                         stop_case_name);

TEST(Bridge, ASignalOutsideRunForeverEndsTheProgramAsItAlwaysDid)
{
    Child child({"--paced"});
    ASSERT_TRUE(child.started());
    child.write("on\nrun 100000\n");
    child.close_input();
    ::usleep(100000);
    child.signal(SIGTERM);
    // wait_exit reads a death by signal as -1: not a pass.
    EXPECT_EQ(child.wait_exit(std::chrono::seconds(5)), -1);
}

TEST(FeedRun, DumpShowsTheFeedLiveLostAndItsRejectedDatagrams)
{
    const uint16_t port = free_udp_port();
    // The feed listens before the pty's line is written, so once the line is there the datagrams
    // wait on the socket; the script, written after them, runs the cycles that take them.
    Child child({"--feed", "127.0.0.1:" + std::to_string(port), "--serial", "pty"});
    ASSERT_TRUE(child.started());
    ASSERT_FALSE(child.serial_line_path().empty()) << child.err();
    UdpSender sender(port);
    ASSERT_TRUE(sender.send("not a sample\n"));
    ASSERT_TRUE(sender.send("1013.25,0\n"));
    ASSERT_TRUE(sender.send(sample_for(1000)));
    child.write("on\nrun 81\nexpect feed == live\nexpect feed_rejected == 2\nexpect pressure_altitude > 950\ndump\n");
    child.close_input();
    EXPECT_EQ(child.wait_exit(), zr50run::EXIT_OK) << child.err();
    EXPECT_NE(child.out().find("\nfeed=live\nfeed_rejected=2\nfeed_kind=flightgear\n"), std::string::npos)
        << child.out();

    // Without --feed the fields read off, 0 and none.
    const ScriptRun plain =
        run_script_text("expect feed == off\nexpect feed_rejected == 0\nexpect feed_kind == none\n");
    EXPECT_EQ(plain.status, zr50run::EXIT_OK) << plain.err;
}

TEST(FeedRun, ASilentFeedIsLostAfterTwoSecondsAndReplayTakesOver)
{
    const uint16_t port = free_udp_port();
    const std::string address = "127.0.0.1:" + std::to_string(port);
    std::vector<const char*> argv{"zr50-run", "--paced", "--feed", address.c_str()};
    // 2.5 s paced with no datagram: lost. A replay then sets the inputs; `replay off` gives them
    // back to the feed, which holds them while lost.
    const std::string script = "on\nrun 50\nexpect feed == lost\nreplay " + std::string(ZR50_EXAMPLE_FLIGHT) +
                               "\nrun 1\nexpect replay_ms == 50\nreplay off\nexpect feed == lost\n"
                               "expect adc_input_pressure != 0\n";
    std::istringstream in(script);
    std::ostringstream out;
    std::ostringstream err;
    const int status = zr50run::run_main(static_cast<int>(argv.size()), argv.data(), in, out, err);
    firmware_test_reset();
    EXPECT_EQ(status, zr50run::EXIT_OK) << err.str();
}

TEST(Bridge, TheExampleScriptSetsItsFormatAndRunsOnUntilStopped)
{
    std::ifstream file(ZR50_BRIDGE_SCRIPT);
    ASSERT_TRUE(file) << ZR50_BRIDGE_SCRIPT;
    std::ostringstream out;
    std::ostringstream err;
    zr50run::RunOptions options;
    options.step_budget = 1000;  // stands in for the signal that ends `run forever`
    const int status = zr50run::run_script(file, out, err, options);
    firmware_test_reset();
    EXPECT_EQ(status, zr50run::EXIT_OK) << err.str();
    EXPECT_NE(out.str().rfind("serial: $MGL"), std::string::npos) << "MAGELLAN sentences at the end";
}

// ---- the fuzzer's options --------------------------------------------------------------------

TEST(FuzzOptions, RunForeverEndsAtTheStepBudgetAndReplayReadsNoFile)
{
    zr50run::RunOptions options;
    options.read_flight_logs = false;
    options.step_budget = 500;
    const ScriptRun run = run_script_text(
        "replay /no/such/log.csv\non\nrun forever\nexpect replay_ms == 25050\n"
        "replay off\nexpect replay_ms == -1\n",
        options);
    EXPECT_EQ(run.status, zr50run::EXIT_OK) << run.err;
}

}  // namespace
