// The FlightGear web client against a stand-in FlightGear web server on 127.0.0.1 (a real
// WebSocket over real TCP). Bytes travel for real and every wait has a deadline; the times given
// to poll for liveness are made up where silence is checked, so no test sleeps for seconds.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/inputs/flightgear_web_input.h"
#include "core/net/flightgear_web_client.h"
#include "support/flightgear_stand_in.h"

namespace {

using namespace std::chrono_literals;
using Clock = FlightgearWebClient::Clock;

// The subscriptions, then the requests for the inputs' present values.
const std::vector<std::string> SUBSCRIPTIONS = {
    R"({"command":"addListener","node":"/environment/pressure-inhg"})",
    R"({"command":"addListener","node":"/velocities/vertical-speed-fps"})",
    R"({"command":"addListener","node":"/environment/temperature-degc"})",
    R"({"command":"addListener","node":"/sim/time/elapsed-sec"})",
    R"({"command":"get","node":"/environment/pressure-inhg"})",
    R"({"command":"get","node":"/velocities/vertical-speed-fps"})",
    R"({"command":"get","node":"/environment/temperature-degc"})",
};

class FlightgearWebClientTest : public ::testing::Test {
protected:
    // A true result from open() means the address was accepted and a try has begun, not that
    // anything is connected: the upgrade and the subscriptions happen in later polls. A fatal
    // failure here keeps the test body from running.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(client.open(flightgear.address(), error)) << error;
    }

    // Polls at real time until `done` holds or 5 s pass; true if it held. A sample is kept.
    template <class Done>
    bool poll_until(Done done)
    {
        // Real time bounds the wait, so a client that stops making progress fails the test instead
        // of hanging it.
        const auto deadline = Clock::now() + 5s;
        while (Clock::now() < deadline) {
            // A new object for each poll, so `sample` changes only when poll() reports a complete
            // one and otherwise keeps the last good values.
            FeedSample fresh;
            if (client.poll(Clock::now(), fresh)) {
                sample = fresh;
                ++samples;
            }
            // Checked after the poll, so at least one poll is made even if the condition held
            // before. A single poll adds at most one to `samples`, so a test may wait for an exact
            // count.
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    bool subscribed()
    {
        return poll_until([&] { return client.link() == FlightgearWebClient::Link::Subscribed; }) &&
               flightgear.wait_for_messages(SUBSCRIPTIONS.size(), Clock::now() + 5s);
    }

    // Declared before the client, so it is destroyed after it: the client goes away while its
    // server still exists.
    FlightgearStandIn flightgear;
    FlightgearWebClient client;
    // The last sample seen by poll_until(). Tests that call client.poll() themselves pass another
    // object, so those polls change neither this nor the count.
    FeedSample sample;
    // Counts over the whole test and is not reset by a second open(), unlike
    // client.samples_total().
    int samples = 0;
};

// Compares whole vectors, so the order of the subscriptions and requests counts as well as their
// text.
TEST_F(FlightgearWebClientTest, UpgradesAndSubscribesByteForByte)
{
    ASSERT_TRUE(subscribed());
    EXPECT_EQ(flightgear.messages(), SUBSCRIPTIONS);
    const std::string request = flightgear.last_request();
    // rfind with position 0 can match only at the very start, so this is a test for a prefix:
    // request line first, Host straight after it.
    EXPECT_EQ(request.rfind("GET /PropertyListener HTTP/1.1\r\nHost: " + flightgear.address() + "\r\n", 0), 0u)
        << request;
    EXPECT_NE(request.find("\r\nSec-WebSocket-Version: 13\r\n"), std::string::npos);
    EXPECT_EQ(client.connections_total(), 1u);
}

TEST_F(FlightgearWebClientTest, ValuesPushedOnSubscribingMakeTheFirstSample)
{
    // The client has not been polled since open(), so it cannot have subscribed yet: these values
    // are in place before the first addListener arrives.
    flightgear.set_value("/environment/pressure-inhg", 29.92);
    flightgear.set_value("/velocities/vertical-speed-fps", 5.0);
    flightgear.set_value("/environment/temperature-degc", -3.5);
    ASSERT_TRUE(poll_until([&] { return samples > 0; }));
    // Inches of mercury become hPa by the factor: 29.92 gives about 1013.21. The vertical speed
    // goes from feet per second to feet per minute, 5.0 * 60 = 300, and the temperature passes
    // unchanged.
    EXPECT_DOUBLE_EQ(sample.pressure_hpa, 29.92 * 33.8638866667);
    EXPECT_DOUBLE_EQ(sample.vsi_fpm, 300.0);
    EXPECT_DOUBLE_EQ(sample.oat_c, -3.5);
    EXPECT_EQ(client.state(), FeedState::Live);
}

TEST_F(FlightgearWebClientTest, AReconnectionToAFlightgearHoldingStillAsksForTheValues)
{
    // FlightGear pushes a property's value at once only to its first listener: a client that
    // connects again while the aircraft holds still hears only the elapsed time unless it asks.
    flightgear.set_value("/environment/pressure-inhg", 25.018825);
    flightgear.set_value("/velocities/vertical-speed-fps", 0.0);
    flightgear.set_value("/environment/temperature-degc", 10.119756);
    // The elapsed time keeps being pushed while the three inputs stand still, which is what a
    // holding aircraft looks like to the client.
    flightgear.tick_every(50ms);
    // The first connection must get its sample before the second is opened; otherwise the
    // properties might not have had their first listener yet and the case would not arise.
    ASSERT_TRUE(poll_until([&] { return samples > 0; }));
    std::string error;
    // Opening again replaces the connection and starts the counts afresh, as the zero
    // samples_total() below confirms.
    ASSERT_TRUE(client.open(flightgear.address(), error)) << error;
    ASSERT_EQ(client.samples_total(), 0u);
    // `samples` is already above zero from the first connection, so the wait must use the client's
    // own count.
    ASSERT_TRUE(poll_until([&] { return client.samples_total() > 0; })) << "the steady values came again";
    EXPECT_DOUBLE_EQ(sample.pressure_hpa, 25.018825 * 33.8638866667);
    EXPECT_DOUBLE_EQ(sample.vsi_fpm, 0.0);
    EXPECT_DOUBLE_EQ(sample.oat_c, 10.119756);
    EXPECT_EQ(flightgear.connections(), 2);
    EXPECT_EQ(client.state(), FeedState::Live);
}

// A sample needs all three inputs but not in a set order: here temperature, vertical speed and
// pressure arrive in turn, and the last one completes it.
TEST_F(FlightgearWebClientTest, PushesInAnyOrderSplitAcrossFramesAndReads)
{
    ASSERT_TRUE(subscribed());
    const std::string oat = FlightgearStandIn::push_json("/environment/temperature-degc", 7.0);
    const std::string vsi = FlightgearStandIn::push_json("/velocities/vertical-speed-fps", -2.0);
    const std::string pressure = FlightgearStandIn::push_json("/environment/pressure-inhg", 25.0);
    // The temperature in three fragments, with a ping among them that must be answered.
    flightgear.send_raw(FlightgearStandIn::frame(oat.substr(0, 10), 0x1, false));
    // Opcode 0x9 is a ping. WebSocket lets control frames come between the fragments of a message,
    // so it must not end or spoil the text being joined.
    flightgear.send_raw(FlightgearStandIn::frame("beat", 0x9));
    flightgear.send_raw(FlightgearStandIn::frame(oat.substr(10, 30), 0x0, false));
    flightgear.send_raw(FlightgearStandIn::frame(oat.substr(40), 0x0, true));
    // The vertical speed as one frame cut across two writes, then the pressure.
    const std::string whole = FlightgearStandIn::frame(vsi);
    // Five bytes are less than the whole frame, so the client may have to keep a partial frame
    // until a later read brings the rest.
    flightgear.send_raw(whole.substr(0, 5));
    flightgear.send_raw(whole.substr(5));
    flightgear.send_text(pressure);
    ASSERT_TRUE(poll_until([&] { return samples > 0; }));
    EXPECT_DOUBLE_EQ(sample.oat_c, 7.0);
    EXPECT_DOUBLE_EQ(sample.vsi_fpm, -120.0);
    EXPECT_DOUBLE_EQ(sample.pressure_hpa, 25.0 * 33.8638866667);
    // Updates count whole messages: the three fragments make one, and the ping makes none.
    EXPECT_EQ(client.updates_total(), 3u);
    EXPECT_EQ(client.rejected_total(), 0u);
    EXPECT_EQ(client.link(), FlightgearWebClient::Link::Subscribed) << "the ping kept the connection";
}

TEST_F(FlightgearWebClientTest, BadJsonAndNonFiniteValuesAreCountedAndSkipped)
{
    ASSERT_TRUE(subscribed());
    // The value is missing and the object is not closed, so this one counts as Malformed.
    flightgear.send_text(R"({"path":"/environment/temperature-degc","value":)");
    // A bare nan is not legal JSON, yet it is counted as NotFinite rather than Malformed. 1e999
    // below joins it because it overflows a double, which makes two.
    flightgear.send_text(R"({"path":"/environment/temperature-degc","value":nan})");
    flightgear.send_text(R"({"path":"/velocities/vertical-speed-fps","value":1e999})");
    flightgear.send_text(R"({"path":"/instrumentation/unknown","value":1})");
    // A good push sent last serves as a marker. Messages stay in order on one connection, so once
    // this update is counted the four bad ones before it have been dealt with.
    flightgear.send_text(FlightgearStandIn::push_json("/sim/time/elapsed-sec", 3.0));
    ASSERT_TRUE(poll_until([&] { return client.updates_total() == 1; }));
    EXPECT_EQ(client.rejected_total(), 4u);
    EXPECT_EQ(client.rejected(PushReject::Malformed), 1u);
    EXPECT_EQ(client.rejected(PushReject::NotFinite), 2u);
    EXPECT_EQ(client.rejected(PushReject::UnknownPath), 1u);
    // The elapsed time is an update but not one of the three inputs, so it cannot make a sample.
    EXPECT_EQ(samples, 0);
}

TEST_F(FlightgearWebClientTest, ElapsedTimeAloneKeepsItLiveWhileTheInputsAreSteady)
{
    ASSERT_TRUE(subscribed());
    FeedSample unused;
    // Taken before the push is sent, so the push is heard at t0 or later and the silence at t0 +
    // 1900 ms cannot exceed 1.9 s.
    const auto t0 = Clock::now();
    flightgear.send_text(FlightgearStandIn::push_json("/sim/time/elapsed-sec", 1.0));
    ASSERT_TRUE(poll_until([&] { return client.updates_total() == 1; }));
    // 1.9 s later without a push it is still live; a push then keeps it live past 2 s.
    client.poll(t0 + 1900ms, unused);
    EXPECT_EQ(client.state(), FeedState::Live);
    flightgear.send_text(FlightgearStandIn::push_json("/sim/time/elapsed-sec", 2.0));
    const auto deadline = Clock::now() + 5s;
    while (client.updates_total() < 2 && Clock::now() < deadline) {
        // Polling with a fixed made-up time stamps the second push as heard at t0 + 1950 ms,
        // however long it really takes to arrive.
        client.poll(t0 + 1950ms, unused);
    }
    // 3500 - 1950 = 1550 ms since the second push, still under 2 s. Counted from the first push it
    // would be about 3.5 s, so this proves that the second one renewed the feed.
    client.poll(t0 + 3500ms, unused);
    EXPECT_EQ(client.state(), FeedState::Live);
    // 4000 - 1950 = 2050 ms, just past the limit.
    client.poll(t0 + 4000ms, unused);
    EXPECT_EQ(client.state(), FeedState::Lost) << "2 s after the last push";
}

TEST_F(FlightgearWebClientTest, StoppedFlightGearIsLostThenLiveAgainWhenItReturns)
{
    flightgear.set_value("/environment/pressure-inhg", 29.92);
    flightgear.set_value("/velocities/vertical-speed-fps", 0.0);
    flightgear.set_value("/environment/temperature-degc", 15.0);
    flightgear.tick_every(50ms);
    ASSERT_TRUE(poll_until([&] { return samples == 1; }));
    EXPECT_EQ(client.state(), FeedState::Live);

    flightgear.stop();
    // The link and the feed state are separate: the link falls to Waiting as soon as the close is
    // noticed, while the state turns Lost only when the pushes have been missing for about 2 s.
    ASSERT_TRUE(poll_until([&] { return client.link() == FlightgearWebClient::Link::Waiting; }));
    EXPECT_EQ(client.last_error(), "closed by FlightGear");
    ASSERT_TRUE(poll_until([&] { return client.state() == FeedState::Lost; })) << "lost within about 2 s";
    EXPECT_NE(flightgear_web_link_text(client).find("trying again every 3 s"), std::string::npos);
    // While it is away, the tries are refused.
    ASSERT_TRUE(poll_until([&] { return client.last_error() == "connection refused"; }));

    // Changed from 15.0 while the server is away, so a sample showing 10.0 can only come from the
    // new connection.
    flightgear.set_value("/environment/temperature-degc", 10.0);
    flightgear.start();
    // The first connection's value requests made a second sample already: wait for the new value.
    ASSERT_TRUE(poll_until([&] { return sample.oat_c == 10.0 && client.state() == FeedState::Live; }))
        << "found again within one retry";
    EXPECT_DOUBLE_EQ(sample.oat_c, 10.0);
    // The refused tries do not count as connections: one before the stop and one after it make
    // two.
    EXPECT_EQ(client.connections_total(), 2u);
    EXPECT_EQ(flightgear.messages().size(), 2 * SUBSCRIPTIONS.size()) << "subscribed again";
}

TEST(FlightgearWebClient, NothingListeningIsRefusedAndTriedAgainEvery3s)
{
    uint16_t port = 0;
    {
        const FlightgearStandIn gone;
        port = gone.port();
    }
    FlightgearWebClient client;
    std::string error;
    // The address may leave out the host and give just ":PORT".
    ASSERT_TRUE(client.open(":" + std::to_string(port), error)) << "a refused connection is not an error: " << error;
    const auto t0 = Clock::now();
    FeedSample unused;
    const auto deadline = t0 + 5s;
    // The refusal arrives in real time, so this loop uses the real clock. The 3 s retry is then
    // checked with made-up times, 500 ms on either side.
    while (client.link() != FlightgearWebClient::Link::Waiting && Clock::now() < deadline) {
        client.poll(Clock::now(), unused);
    }
    ASSERT_EQ(client.link(), FlightgearWebClient::Link::Waiting);
    EXPECT_EQ(client.last_error(), "connection refused");
    EXPECT_EQ(client.attempts_total(), 1u);
    client.poll(t0 + 2500ms, unused);
    EXPECT_EQ(client.attempts_total(), 1u) << "not before 3 s";
    // The state is Lost, not Off: the client is open and still trying.
    EXPECT_EQ(client.state(), FeedState::Lost);
    client.poll(t0 + 3500ms, unused);
    EXPECT_EQ(client.attempts_total(), 2u);
}

// A peer on 127.0.0.1 that takes connections and never says a word: the kernel completes the
// TCP handshake from the listen queue, and nothing is ever read or written.
class SilentPeer {
public:
    SilentPeer()
    {
        // SOCK_CLOEXEC keeps the descriptor out of any program the test process starts.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        // sin_port is still zero, so bind() lets the kernel choose a free port and getsockname()
        // writes it back into `at`. The tests run left to right and stop at the first failure, so
        // no call is made on a socket that was not created.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
            // ADD_FAILURE because gtest's fatal assertions return from the function, which a
            // constructor does not allow.
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
        }
        port_ = ntohs(at.sin_port);
    }
    ~SilentPeer() { ::close(fd_); }
    // Copying is barred because a copy would close the same descriptor a second time.
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

TEST(FlightgearWebClient, APeerThatNeverAnswersTheUpgradeIsLostAndTriedAgain)
{
    const SilentPeer peer;
    FlightgearWebClient client;
    std::string error;
    ASSERT_TRUE(client.open(peer.address(), error)) << error;
    const auto t0 = Clock::now();
    FeedSample unused;
    const auto deadline = t0 + 5s;
    // The kernel accepts the connection by itself, so the client gets as far as sending its
    // request and then waits in Upgrading.
    while (client.link() != FlightgearWebClient::Link::Upgrading && Clock::now() < deadline) {
        client.poll(Clock::now(), unused);
    }
    ASSERT_EQ(client.link(), FlightgearWebClient::Link::Upgrading);
    client.poll(t0 + 1900ms, unused);
    EXPECT_EQ(client.link(), FlightgearWebClient::Link::Upgrading) << "the answer may still come";
    client.poll(t0 + 2100ms, unused);
    EXPECT_EQ(client.link(), FlightgearWebClient::Link::Waiting);
    EXPECT_EQ(client.last_error(), "no WebSocket answer within 2 s");
    EXPECT_EQ(client.state(), FeedState::Lost);
    EXPECT_EQ(client.attempts_total(), 1u);
    // The 3 s are counted from the start of the first try, not from its failure: the drop was
    // noticed at 2100 ms, yet the next try begins at 3100 ms.
    client.poll(t0 + 3100ms, unused);
    EXPECT_EQ(client.attempts_total(), 2u) << "tried again as a refused connection is";
    // The second try gets the same deadline from its own start.
    while (client.link() != FlightgearWebClient::Link::Upgrading && Clock::now() < deadline) {
        // The made-up time stands still at the start of the second try while real time bounds the
        // loop.
        client.poll(t0 + 3100ms, unused);
    }
    // 5200 - 3100 = 2100 ms into the second try, past its own 2 s limit.
    client.poll(t0 + 5200ms, unused);
    EXPECT_EQ(client.link(), FlightgearWebClient::Link::Waiting);
    // TCP connected both times, but a connection counts only once the upgrade is answered.
    EXPECT_EQ(client.connections_total(), 0u);
}

TEST_F(FlightgearWebClientTest, ASubscribedConnectionSilentTooLongIsPingedThenDroppedAndTriedAgain)
{
    ASSERT_TRUE(subscribed());
    const auto t0 = Clock::now();
    FeedSample unused;
    // Two limits are at work: 2 s without a push makes the state Lost, while the connection itself
    // is kept until 10 s pass without a byte.
    client.poll(t0 + 2500ms, unused);
    EXPECT_EQ(client.link(), FlightgearWebClient::Link::Subscribed) << "a quiet FlightGear is asked first";
    EXPECT_EQ(client.state(), FeedState::Lost);
    client.poll(t0 + 9500ms, unused);
    EXPECT_EQ(client.link(), FlightgearWebClient::Link::Subscribed);
    client.poll(t0 + 10500ms, unused);
    EXPECT_EQ(client.link(), FlightgearWebClient::Link::Waiting);
    EXPECT_EQ(client.last_error(), "nothing from FlightGear for 10 s");
    // 13600 - 10500 = 3100 ms after the drop, so the next try is due.
    client.poll(t0 + 13600ms, unused);
    EXPECT_EQ(client.attempts_total(), 2u);
    ASSERT_TRUE(flightgear.wait_for_connections(2, Clock::now() + 5s)) << "connected again";
    EXPECT_TRUE(poll_until([&] { return client.link() == FlightgearWebClient::Link::Subscribed; }));
}

TEST_F(FlightgearWebClientTest, AnyByteFromTheServerKeepsTheConnection)
{
    ASSERT_TRUE(subscribed());
    const auto t0 = Clock::now();
    FeedSample unused;
    // Eight seconds of silence are within the 10 s limit, so the connection is still there to
    // receive the push.
    client.poll(t0 + 8s, unused);
    // Heard at t0 + 8 s: silence counts again from there.
    flightgear.send_text(FlightgearStandIn::push_json("/sim/time/elapsed-sec", 1.0));
    const auto deadline = Clock::now() + 5s;
    while (client.updates_total() == 0 && Clock::now() < deadline) {
        client.poll(t0 + 8s, unused);
    }
    ASSERT_EQ(client.updates_total(), 1u);
    // 17 - 8 = 9 s of silence. Without the push it would be 17 s and the connection would be gone.
    // At 18.1 s the silence is 10.1 s and it is dropped.
    client.poll(t0 + 17s, unused);
    EXPECT_EQ(client.link(), FlightgearWebClient::Link::Subscribed);
    client.poll(t0 + 18100ms, unused);
    EXPECT_EQ(client.link(), FlightgearWebClient::Link::Waiting);
}

// A host that cannot be read fails in open() itself and leaves the client Off, unlike a refused
// connection, for which open() succeeds and tries go on.
TEST(FlightgearWebClient, BadHostIsAnErrorAndLeavesItOff)
{
    FlightgearWebClient client;
    std::string error;
    EXPECT_FALSE(client.open("no such host!:5400", error));
    EXPECT_NE(error.find("expected [HOST][:PORT]"), std::string::npos) << error;
    EXPECT_FALSE(client.is_open());
    EXPECT_EQ(client.state(), FeedState::Off);
}

TEST(FlightgearWebStatus, SaysHostStateRateAndRejects)
{
    // A live feed leaves out its age and the link text, and the rate is rounded: 19.6 shows as 20.
    EXPECT_EQ(flightgear_web_status_text("127.0.0.1:5400", FeedState::Live, 0, "connected", 19.6, 0),
              "FlightGear 127.0.0.1:5400: live, 20 updates/s, 0 rejected");
    // A lost feed shows both. The age is cut to whole seconds, not rounded: 3.7 shows as 3.
    EXPECT_EQ(
        flightgear_web_status_text(
            "127.0.0.1:5400", FeedState::Lost, 3.7, "not connected (connection refused), trying again every 3 s", 0, 2),
        "FlightGear 127.0.0.1:5400: lost 3 s, not connected (connection refused), trying again every 3 s, "
        "0 updates/s, 2 rejected");
}

}  // namespace
