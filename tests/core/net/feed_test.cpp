// The live feed: the datagram parser, the address, and the receiver on real UDP over 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <new>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/net/feed.h"
#include "support/udp_sender.h"

// Counts operator new while a test asks, to show that polling allocates nothing.
namespace {
// Switched on only around the poll calls of the flood test. The operators below serve the whole
// test program, so without this switch the allocations of gtest and of the tests' own strings
// would be counted too.
std::atomic<bool> counting_allocations{false};
std::atomic<long> allocations{0};
}  // namespace

// Replaces the global operator new for the whole test program. The standard library's default
// array form forwards to this one, so arrays are counted as well. Memory comes from malloc, which
// is why both operator delete forms below must hand it to free.
void* operator new(std::size_t size)
{
    if (counting_allocations.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    // malloc(0) may return null, which would look like exhausted memory and throw, so a request
    // for zero bytes asks for one.
    if (void* p = std::malloc(size > 0 ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

// GCC sees malloc behind a `new` it has inlined and this free, and takes them for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept
{
    std::free(p);
}

// The sized form, which the compiler may call when it knows the object's size. It has to be
// replaced along with the plain form so that both release malloc memory; free needs no size.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// ---- parser ----------------------------------------------------------------------------------

struct DatagramCase {
    // Becomes part of the gtest test name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    // A std::string rather than a C string, because the length matters: one case holds a NUL byte
    // in the middle.
    std::string bytes;
    bool valid;
    FeedSample sample;  // when valid
    FeedReject reject;  // when not
};

// The TooLong here is a filler; for a valid case it only settles which value `reject` starts from
// and is not compared.
DatagramCase good(const char* name, std::string bytes, FeedSample sample)
{
    return {name, std::move(bytes), true, sample, FeedReject::TooLong};
}

// The sample stays at its defaults and is not read: a rejected case is checked against the
// caller's untouched sample instead.
DatagramCase bad(const char* name, std::string bytes, FeedReject reject)
{
    return {name, std::move(bytes), false, {}, reject};
}

// `text` padded with blanks before its line feed to exactly `size` bytes.
std::string padded(const std::string& text, std::size_t size)
{
    // For the 12 characters of "1013.25,0,15" and a size of 256, this adds 243 blanks to reach
    // 255, and the line feed makes 256. The size must be larger than the text, or resize would cut
    // it.
    std::string out = text;
    out.resize(size - 1, ' ');
    return out + "\n";
}

std::vector<DatagramCase> datagram_cases()
{
    using R = FeedReject;
    // The rows come in pairs around each limit: 1200 hPa is accepted and 1200.01 is not, 256 bytes
    // pass and 257 do not. The length is judged before the content, so 257 letters are TooLong
    // rather than NotThreeNumbers. A written "inf" or "nan" is NotFinite, but 1e999, a number too
    // large for a double, is OutOfRange. One line feed or CR LF may end the line; a second line
    // feed or a lone carriage return is an error.
    return {
        good("Plain", "1013.25,0,15.0", {1013.25, 0, 15}),
        good("LineFeedEnd", "1013.25,0,15.0\n", {1013.25, 0, 15}),
        good("CrLfEnd", "850.5,-500,2.5\r\n", {850.5, -500, 2.5}),
        good("BlanksAroundNumbers", " 1013.25 ,\t-500\t,  15.0 \n", {1013.25, -500, 15}),
        good("LeadingPlus", "+1013.25,+750,+15", {1013.25, 750, 15}),
        good("Exponents", "1.01325e3,2E2,-1.5e1", {1013.25, 200, -15}),
        good("LowestBounds", "100,-20000,-90", {100, -20000, -90}),
        good("HighestBounds", "1200,20000,60", {1200, 20000, 60}),
        good("Exactly256Bytes", padded("1013.25,0,15", 256), {1013.25, 0, 15}),
        bad("Empty", "", R::NotThreeNumbers),
        bad("OnlyALineEnd", "\n", R::NotThreeNumbers),
        bad("Text", "hello", R::NotThreeNumbers),
        bad("TwoFields", "1013.25,0", R::NotThreeNumbers),
        bad("FourFields", "1013.25,0,15,1", R::NotThreeNumbers),
        bad("CommaAsDecimalPoint", "1013,25,0,15", R::NotThreeNumbers),
        bad("EmptyField", "1013.25,,15", R::NotThreeNumbers),
        bad("TrailingComma", "1013.25,0,15,", R::NotThreeNumbers),
        bad("TrailingJunk", "1013.25,0,15.0x", R::NotThreeNumbers),
        bad("TwoLineEnds", "1013.25,0,15\n\n", R::NotThreeNumbers),
        bad("LoneCarriageReturnEnd", "1013.25,0,15\r", R::NotThreeNumbers),
        bad("BlankInsideANumber", "10 13,0,15", R::NotThreeNumbers),
        bad("PlusThenMinus", "1013,+-5,15", R::NotThreeNumbers),
        bad("LonePlus", "1013,+,15", R::NotThreeNumbers),
        bad("HexNumber", "0x3f5,0,15", R::NotThreeNumbers),
        bad("EmbeddedNul", std::string("1013.25\0,0,15", 13), R::NotThreeNumbers),
        bad("NanPressure", "nan,0,15", R::NotFinite),
        bad("InfinityVsi", "1013.25,inf,15", R::NotFinite),
        bad("NegativeInfinityOat", "1013.25,0,-infinity", R::NotFinite),
        bad("ExponentBeyondADouble", "1e999,0,15", R::OutOfRange),
        bad("PressureJustBelow", "99.99,0,15", R::OutOfRange),
        bad("PressureJustAbove", "1200.01,0,15", R::OutOfRange),
        bad("ClimbJustBeyond", "1013,20000.5,15", R::OutOfRange),
        bad("DescentJustBeyond", "1013,-20000.5,15", R::OutOfRange),
        bad("OatJustBelow", "1013,0,-90.1", R::OutOfRange),
        bad("OatJustAbove", "1013,0,60.1", R::OutOfRange),
        bad("Valid257Bytes", padded("1013.25,0,15", 257), R::TooLong),
        bad("Junk257Bytes", std::string(257, 'x'), R::TooLong),
    };
}

class FeedDatagram : public ::testing::TestWithParam<DatagramCase> {};

TEST_P(FeedDatagram, ParsesOrRejectsWithItsKind)
{
    const DatagramCase& c = GetParam();
    // Three distinct values, so that a parser that writes a field before it has accepted the whole
    // datagram is caught.
    const FeedSample untouched{1.0, 2.0, 3.0};
    FeedSample sample = untouched;
    // Starts at a kind other than the expected one: OutOfRange when TooLong is expected, TooLong
    // otherwise. A parser that returned false without setting the kind would therefore fail the
    // name check below.
    FeedReject reject = c.reject == FeedReject::TooLong ? FeedReject::OutOfRange : FeedReject::TooLong;
    const bool parsed = parse_feed_datagram(c.bytes.data(), c.bytes.size(), sample, reject);
    ASSERT_EQ(parsed, c.valid);
    if (c.valid) {
        EXPECT_DOUBLE_EQ(sample.pressure_hpa, c.sample.pressure_hpa);
        EXPECT_DOUBLE_EQ(sample.vsi_fpm, c.sample.vsi_fpm);
        EXPECT_DOUBLE_EQ(sample.oat_c, c.sample.oat_c);
    } else {
        // Compares names so that a failure prints readable words. One side is made a std::string
        // because two C strings would be compared by pointer.
        EXPECT_EQ(feed_reject_name(reject), std::string(feed_reject_name(c.reject)));
        // Exact equality is right here, since these values must not have been written at all; the
        // parsed values above allow for rounding.
        EXPECT_EQ(sample.pressure_hpa, untouched.pressure_hpa) << "a rejected datagram leaves the sample";
        EXPECT_EQ(sample.vsi_fpm, untouched.vsi_fpm);
        EXPECT_EQ(sample.oat_c, untouched.oat_c);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FeedDatagram, ::testing::ValuesIn(datagram_cases()),
                         [](const ::testing::TestParamInfo<DatagramCase>& info) { return std::string(info.param.name); });

// ---- address ---------------------------------------------------------------------------------

struct AddressCase {
    const char* name;
    const char* text;
    const char* expected;  // the parsed address as text, or a part of the error
    bool valid;
};

class FeedAddressText : public ::testing::TestWithParam<AddressCase> {};

// For a valid text the parsed address is written out again and compared whole, which also shows
// the default address filled in. For a bad one only a part of the message is looked for, so its
// other words may change without breaking the table.
TEST_P(FeedAddressText, ParsesOrSaysWhatIsWrongOnOneLine)
{
    const AddressCase& c = GetParam();
    FeedAddress address;
    std::string error;
    const bool parsed = parse_feed_address(c.text, address, error);
    ASSERT_EQ(parsed, c.valid) << error;
    if (c.valid) {
        EXPECT_EQ(feed_address_text(address), c.expected);
        return;
    }
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    // The message must stay on one line even when the input holds a line feed; the table's last
    // row expects that byte as the four characters \x0a.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    FeedAddressText,
    ::testing::Values(AddressCase{"PortAloneMeansThisMachineOnly", "5505", "127.0.0.1:5505", true},
                      AddressCase{"EveryInterface", "0.0.0.0:5505", "0.0.0.0:5505", true},
                      AddressCase{"NamedAddressLowestPort", "192.168.1.20:1", "192.168.1.20:1", true},
                      AddressCase{"HighestPort", "65535", "127.0.0.1:65535", true},
                      AddressCase{"Nothing", "", "no port given", false},
                      AddressCase{"PortZero", "0", "out of range", false},
                      AddressCase{"PortAboveRange", "65536", "out of range", false},
                      AddressCase{"PortFarBeyondAnyInteger", "99999999999999999999999", "out of range", false},
                      AddressCase{"NegativePort", "-1", "not a number", false},
                      AddressCase{"PortWithJunk", "5505x", "not a number", false},
                      AddressCase{"NoPortAfterColon", "127.0.0.1:", "not a number", false},
                      AddressCase{"NoAddressBeforeColon", ":5505", "no address", false},
                      AddressCase{"HostName", "localhost:5505", "not an IPv4 address", false},
                      AddressCase{"OctetAbove255", "256.0.0.1:5505", "not an IPv4 address", false},
                      AddressCase{"FiveOctets", "1.2.3.4.5:5505", "not an IPv4 address", false},
                      AddressCase{"ControlCharactersStayOffTheLine", "bad\naddress:5505", "bad\\x0aaddress", false}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

// ---- receiver on real UDP --------------------------------------------------------------------

using Sender = UdpSender;

// Gives each test its own receiver on a free loopback port and a sender aimed at it. The datagrams
// really travel, but the time passed to poll is made up from t0, so seconds of silence are tested
// without waiting for them.
class FeedReceiverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FeedAddress any_port;  // 127.0.0.1, port 0: the system picks a free one
        std::string error;
        ASSERT_TRUE(receiver.open(any_port, error)) << error;
        // The port actually bound, not the 0 that was asked for; the sender can only be made once
        // it is known. If an assertion fails here, gtest skips the test body, so no test runs with
        // a null sender.
        ASSERT_NE(receiver.bound_port(), 0);
        sender = std::make_unique<Sender>(receiver.bound_port());
    }

    // Polls at the simulated time `now` until `done` holds; the wall-clock deadline only stops
    // a broken test from hanging. Returns whether any of these polls yielded a sample.
    bool poll_until(Clock::time_point now, const std::function<bool()>& done)
    {
        // The condition is checked before the first poll, so if it already holds nothing is polled
        // and the result is false.
        bool yielded = false;
        const auto deadline = Clock::now() + seconds(5);
        while (!done()) {
            if (Clock::now() > deadline) {
                ADD_FAILURE() << "the feed did not get there within 5 s";
                break;
            }
            // The poll stands to the left of the ||, so it runs on every round. The other way
            // round, the first sample would short-circuit it, nothing more would be read, and a
            // wait for a second sample would run into the deadline.
            yielded = receiver.poll(now, sample) || yielded;
            std::this_thread::yield();
        }
        return yielded;
    }

    // An arbitrary start, unrelated to the real time; tests add to it to move the receiver's
    // clock.
    const Clock::time_point t0 = Clock::time_point() + seconds(1000);
    FeedReceiver receiver;
    std::unique_ptr<Sender> sender;
    // Kept across polls, so a test can check that a poll yielding nothing leaves the previous
    // sample in place.
    FeedSample sample;
};

TEST_F(FeedReceiverTest, AValidSampleComesOutAtThePollAfterItArrives)
{
    EXPECT_EQ(receiver.bound_address(), "127.0.0.1:" + std::to_string(receiver.bound_port()));
    EXPECT_EQ(receiver.state(), FeedState::Live);
    ASSERT_TRUE(sender->send("850.5,-640,-12.5\r\n"));
    // Waiting on the counter and then checking the result shows that the poll that counted the
    // sample also returned true.
    EXPECT_TRUE(poll_until(t0, [&] { return receiver.samples_total() == 1; }));
    EXPECT_DOUBLE_EQ(sample.pressure_hpa, 850.5);
    EXPECT_DOUBLE_EQ(sample.vsi_fpm, -640);
    EXPECT_DOUBLE_EQ(sample.oat_c, -12.5);
    EXPECT_EQ(receiver.state(), FeedState::Live);
    EXPECT_EQ(receiver.rejected_total(), 0u);
}

TEST_F(FeedReceiverTest, OfSeveralWaitingSamplesTheNewestWins)
{
    ASSERT_TRUE(sender->send("1000,100,10"));
    ASSERT_TRUE(sender->send("990,200,9"));
    ASSERT_TRUE(sender->send("980,300,8"));
    // The three may be read in one poll or in several; either way the last one sent has to be what
    // remains in `sample`.
    poll_until(t0, [&] { return receiver.samples_total() == 3; });
    EXPECT_DOUBLE_EQ(sample.pressure_hpa, 980);
    EXPECT_DOUBLE_EQ(sample.vsi_fpm, 300);
    EXPECT_DOUBLE_EQ(sample.oat_c, 8);
}

TEST_F(FeedReceiverTest, EachBadDatagramIsCountedByKindAndChangesNothing)
{
    ASSERT_TRUE(sender->send("1013.25,0,15"));
    // One valid sample at t0 gives the bad datagrams something to disturb and fixes the moment
    // from which silence is measured.
    poll_until(t0, [&] { return receiver.samples_total() == 1; });

    const std::string too_long_for_the_buffer(1000, '1');
    // A valid sample apart from one blank too many, so it is refused for its length alone.
    const std::string one_byte_too_long = padded("1013.25,0,15", 257);
    for (const std::string& bytes : {too_long_for_the_buffer, one_byte_too_long, std::string("abc"),
                                     std::string("1013,nan,15"), std::string("5000,0,15")}) {
        ASSERT_TRUE(sender->send(bytes));
    }
    // All polls that read the bad datagrams run 2 s after the valid sample. If a rejected datagram
    // counted as a sign of life, the state would still be Live at the end.
    const Clock::time_point later = t0 + seconds(2);
    const bool yielded = poll_until(later, [&] { return receiver.rejected_total() == 5; });

    EXPECT_FALSE(yielded);
    EXPECT_EQ(receiver.rejected(FeedReject::TooLong), 2u);
    EXPECT_EQ(receiver.rejected(FeedReject::NotThreeNumbers), 1u);
    EXPECT_EQ(receiver.rejected(FeedReject::NotFinite), 1u);
    EXPECT_EQ(receiver.rejected(FeedReject::OutOfRange), 1u);
    EXPECT_EQ(receiver.samples_total(), 1u);
    EXPECT_DOUBLE_EQ(sample.pressure_hpa, 1013.25);
    EXPECT_EQ(receiver.state(), FeedState::Lost) << "bad datagrams do not keep the feed alive";
}

TEST_F(FeedReceiverTest, TwoSecondsOfSilenceMakeItLostAndASampleBringsItBack)
{
    ASSERT_TRUE(sender->send("1013.25,0,15"));
    poll_until(t0, [&] { return receiver.samples_total() == 1; });
    ASSERT_EQ(receiver.state(), FeedState::Live);

    // One millisecond short of the limit the feed is still Live and lost_for is zero; at exactly 2
    // s it becomes Lost.
    EXPECT_FALSE(receiver.poll(t0 + milliseconds(1999), sample));
    EXPECT_EQ(receiver.state(), FeedState::Live);
    EXPECT_EQ(receiver.lost_for(t0 + milliseconds(1999)), Clock::duration::zero());

    EXPECT_FALSE(receiver.poll(t0 + seconds(2), sample));
    EXPECT_EQ(receiver.state(), FeedState::Lost);
    EXPECT_FALSE(receiver.poll(t0 + seconds(7), sample));
    // The lost time runs from the last sample at t0, not from the moment the state changed at t0 +
    // 2 s: 7 s, not 5.
    EXPECT_EQ(receiver.lost_for(t0 + seconds(7)), seconds(7));
    EXPECT_DOUBLE_EQ(sample.pressure_hpa, 1013.25) << "the last sample holds";

    ASSERT_TRUE(sender->send("900,0,5"));
    const Clock::time_point back = t0 + seconds(8);
    EXPECT_TRUE(poll_until(back, [&] { return receiver.samples_total() == 2; }));
    EXPECT_EQ(receiver.state(), FeedState::Live);
    EXPECT_EQ(receiver.lost_for(back), Clock::duration::zero());
    EXPECT_DOUBLE_EQ(sample.pressure_hpa, 900);
}

TEST_F(FeedReceiverTest, OpenedWithNothingComingItIsLostAfterTwoSeconds)
{
    // No sample ever comes, so this first poll is where the silence starts: open is given no time,
    // and 3 s later lost_for gives 3 s.
    EXPECT_FALSE(receiver.poll(t0, sample));
    EXPECT_EQ(receiver.state(), FeedState::Live);
    EXPECT_FALSE(receiver.poll(t0 + seconds(3), sample));
    EXPECT_EQ(receiver.state(), FeedState::Lost);
    EXPECT_EQ(receiver.lost_for(t0 + seconds(3)), seconds(3));
}

TEST_F(FeedReceiverTest, SamplesPerSecondCountsValidSamplesOverTheLastSecond)
{
    // Starts the one-second window at t0. The ten samples read at 500 ms and the ten at 1000 ms
    // then make 20 in one second; the junk line is not a valid sample and must not add to the
    // rate.
    receiver.poll(t0, sample);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(sender->send("1013,0,15"));
    }
    ASSERT_TRUE(sender->send("junk"));
    poll_until(t0 + milliseconds(500), [&] { return receiver.samples_total() == 10; });
    EXPECT_EQ(receiver.samples_per_second(), 0.0) << "no second has passed yet";
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(sender->send("1013,0,15"));
    }
    poll_until(t0 + milliseconds(1000), [&] { return receiver.samples_total() == 20; });
    EXPECT_DOUBLE_EQ(receiver.samples_per_second(), 20.0);

    // Two seconds on with nothing received, this poll has to bring the rate down by itself; no
    // datagram is needed to trigger it.
    receiver.poll(t0 + milliseconds(3000), sample);
    EXPECT_DOUBLE_EQ(receiver.samples_per_second(), 0.0) << "silence brings the rate down";
}

TEST(FeedReceiverBound, APollReadsNoMoreThanItsBound)
{
    // A bound of 16 datagrams per poll in place of the default. All 40 are sent before the first
    // poll, so they are read as 16, 16 and 8 if all are waiting.
    FeedReceiver receiver(16);
    std::string error;
    ASSERT_TRUE(receiver.open(FeedAddress{}, error)) << error;
    Sender sender(receiver.bound_port());
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(sender.send("1013,0,15"));
    }
    FeedSample sample;
    int polls_with_data = 0;
    const auto deadline = Clock::now() + seconds(5);
    while (receiver.samples_total() < 40 && Clock::now() < deadline) {
        // The time stands still, as liveness plays no part here.
        receiver.poll(Clock::time_point(), sample);
        EXPECT_LE(receiver.last_poll_datagrams(), 16u);
        // Only polls that read something are counted, since empty ones would prove nothing about
        // the bound. The check below asks for at least three, as late arrivals may spread the
        // reading over more.
        polls_with_data += receiver.last_poll_datagrams() > 0 ? 1 : 0;
    }
    EXPECT_EQ(receiver.samples_total(), 40u);
    EXPECT_GE(polls_with_data, 3) << "40 datagrams need three polls of 16";
}

// The kernel keeps what its receive buffer holds (a few hundred small datagrams) and drops the
// rest of a burst; what matters is that each poll does bounded work and allocates nothing.
TEST_F(FeedReceiverTest, AFloodOf100000DatagramsIsDrainedWithBoundedWorkAndNoAllocation)
{
    constexpr int total = 100000;
    constexpr int batch = 1000;
    std::vector<std::string> lines;
    for (int i = 0; i < batch; ++i) {
        // Pressures of 200 to 1199 hPa, all inside the accepted 100 to 1200, so a rejection at the
        // end would mean a datagram was damaged or misread. Building the lines beforehand also
        // keeps this work out of the sending loop.
        lines.push_back(std::to_string(200 + i) + ",0,15\n");
    }
    std::size_t most_in_one_poll = 0;
    Clock::time_point now = t0;
    allocations = 0;
    for (int sent = 0; sent < total; sent += batch) {
        for (const std::string& line : lines) {
            sender->send(line);  // a full sender buffer drops it, as the network would
        }
        // 100 batches at 50 ms make 5 s of simulated time, with steps far below the 2 s after
        // which the feed is lost.
        now += milliseconds(50);
        // Counting covers the poll alone; sending and the bookkeeping around it are left out.
        counting_allocations = true;
        receiver.poll(now, sample);
        counting_allocations = false;
        most_in_one_poll = std::max(most_in_one_poll, receiver.last_poll_datagrams());
    }
    EXPECT_EQ(allocations.load(), 0) << "polling allocates nothing, however much comes in";
    EXPECT_LE(most_in_one_poll, FEED_DRAIN_MAX);
    EXPECT_GT(receiver.samples_total(), 0u);
    EXPECT_LE(receiver.samples_total(), static_cast<uint64_t>(total));
    EXPECT_EQ(receiver.rejected_total(), 0u);
    EXPECT_EQ(receiver.state(), FeedState::Live);
    // How many samples get through depends on the kernel's buffer, so the number goes into the
    // test report instead of being checked exactly.
    RecordProperty("samples_received", std::to_string(receiver.samples_total()));

    // Drained: a sample sent now is the one the next polls yield.
    do {
        // Leftovers of the flood may still wait in the socket. Polling until a poll reads nothing
        // clears them, so they cannot come ahead of the sample sent next.
        receiver.poll(now, sample);
    } while (receiver.last_poll_datagrams() > 0);
    ASSERT_TRUE(sender->send("1111,1,1"));
    poll_until(now, [&] { return sample.pressure_hpa == 1111; });
    // The flood's lines all carry a vertical speed of 0, so a 1 can only come from the new sample.
    EXPECT_DOUBLE_EQ(sample.vsi_fpm, 1);
}

TEST_F(FeedReceiverTest, ASecondReceiverOnABusyPortGetsAClearError)
{
    FeedReceiver second;
    std::string error;
    FeedAddress same;
    same.port = receiver.bound_port();
    EXPECT_FALSE(second.open(same, error));
    EXPECT_EQ(error, receiver.bound_address() + " is already in use by another program");
    EXPECT_EQ(second.state(), FeedState::Off);
    EXPECT_FALSE(second.is_open());

    ASSERT_TRUE(sender->send("1013,0,15"));
    // The failed open must not disturb the receiver that already owns the port.
    EXPECT_TRUE(poll_until(t0, [&] { return receiver.samples_total() == 1; })) << "the first one still listens";
}

TEST_F(FeedReceiverTest, CloseStopsListeningAndFreesThePort)
{
    // Read before close, because the port is needed again below to show that it was freed.
    const uint16_t port = receiver.bound_port();
    receiver.close();
    EXPECT_EQ(receiver.state(), FeedState::Off);
    EXPECT_EQ(receiver.bound_address(), "");
    // Polling a closed receiver is allowed: it yields nothing and the state stays Off instead of
    // turning to Lost.
    EXPECT_FALSE(receiver.poll(t0, sample));
    EXPECT_EQ(receiver.state(), FeedState::Off);

    FeedReceiver again;
    std::string error;
    EXPECT_TRUE(again.open("127.0.0.1:" + std::to_string(port), error)) << error;
    EXPECT_EQ(again.bound_port(), port);
}

// Port 0 is refused when given as text, although the fixture opens a FeedAddress with port 0 to
// get a free port. The refusal must leave the receiver closed.
TEST(FeedReceiverOpen, ABadAddressTextListensOnNothing)
{
    FeedReceiver receiver;
    std::string error;
    EXPECT_FALSE(receiver.open("0", error));
    EXPECT_NE(error.find("out of range"), std::string::npos) << error;
    EXPECT_FALSE(receiver.is_open());
    EXPECT_EQ(receiver.state(), FeedState::Off);
}

}  // namespace
