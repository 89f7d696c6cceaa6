// The live feed: a flight simulator (or any program) sends the instrument's three physical
// inputs over UDP, one datagram per sample, as one ASCII line:
//
//     static pressure hPa,vertical speed ft/min (climb positive),outside air temperature C
//     1013.25,0,15.0
//
// The parser is a plain function from bytes to a sample or a reason; the receiver owns a
// non-blocking socket and is polled at every event point. Both are Qt-free and allocate nothing
// per datagram. The sensor model, not this unit, turns samples into converter counts.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/net/udp_endpoint.h"

struct FeedSample {
    double pressure_hpa = 0;
    double vsi_fpm = 0;
    double oat_c = 0;
};

enum class FeedReject : uint8_t {
    TooLong,          // over FEED_DATAGRAM_MAX bytes
    NotThreeNumbers,  // text, missing or extra fields, trailing junk
    NotFinite,        // NaN or infinity
    OutOfRange,       // outside what an aircraft's sensors can see
};
constexpr std::size_t FEED_REJECT_KINDS = 4;

// "too_long", "not_three_numbers", "not_finite", "out_of_range".
const char* feed_reject_name(FeedReject reject);

constexpr std::size_t FEED_DATAGRAM_MAX = 256;

// Inclusive physical ranges. 100 hPa is about 53,000 ft.
constexpr double FEED_PRESSURE_MIN_HPA = 100;
constexpr double FEED_PRESSURE_MAX_HPA = 1200;
constexpr double FEED_VSI_LIMIT_FPM = 20000;
constexpr double FEED_OAT_MIN_C = -90;
constexpr double FEED_OAT_MAX_C = 60;

// Three decimal numbers separated by commas, blanks (space, tab) allowed around each, an optional
// leading '+', exponents allowed; one LF or CRLF may end the line. '.' is the decimal point
// whatever the C locale says. On false, `reject` says why and `sample` is untouched.
bool parse_feed_datagram(const char* data, std::size_t size, FeedSample& sample, FeedReject& reject);

// Where the receiver listens: an IPv4 address and a port, both in host byte order.
struct FeedAddress {
    uint32_t ipv4 = 0x7f000001;  // 127.0.0.1: only this machine, unless another address is named
    uint16_t port = 0;
};

constexpr uint16_t FEED_DEFAULT_PORT = 5505;

// "[ADDRESS:]PORT": "5505" is 127.0.0.1:5505, "0.0.0.0:5505" listens on every interface.
// ADDRESS is a dotted IPv4 address; PORT is 1..65535. On false, `error` is one line saying what
// is wrong and what was expected.
bool parse_feed_address(std::string_view text, FeedAddress& address, std::string& error);
// "127.0.0.1:5505".
std::string feed_address_text(const FeedAddress& address);

enum class FeedState : uint8_t {
    Off,   // not listening
    Live,  // a valid sample within the last FEED_LOST_AFTER (or opened less than that ago)
    Lost,  // listening, but no valid sample for FEED_LOST_AFTER: the caller's inputs hold
};
// "off", "live", "lost".
const char* feed_state_name(FeedState state);

constexpr std::chrono::steady_clock::duration FEED_LOST_AFTER = std::chrono::seconds(2);
// Whether a feed is heard, for every kind of live feed: Live until FEED_LOST_AFTER passes without
// a good sample (the clock starts at the first poll after opening), Lost after that, Off while
// closed; and the good samples a second over the last window of at least one second.
class FeedLiveness {
public:
    using Clock = std::chrono::steady_clock;

    void open();
    void close();
    // One more sample for the rate.
    void count_sample() { ++window_samples_; }
    // The end of a poll at `now`: `heard` whether anything good came in it.
    void update(Clock::time_point now, bool heard);

    bool started() const { return started_; }
    FeedState state() const { return state_; }
    double samples_per_second() const { return rate_; }
    // How long nothing good has come (from the first poll if nothing ever did).
    Clock::duration silent_for(Clock::time_point now) const { return now - last_heard_; }
    // silent_for while Lost; zero otherwise.
    Clock::duration lost_for(Clock::time_point now) const;

private:
    FeedState state_ = FeedState::Off;
    bool started_ = false;
    Clock::time_point last_heard_{};
    Clock::time_point window_start_{};
    uint64_t window_samples_ = 0;
    double rate_ = 0;
};

// A poll reads at most this many datagrams, so a flood cannot stall a cycle; the rest wait for
// the next poll (or are dropped by the kernel when its buffer is full).
constexpr std::size_t FEED_DRAIN_MAX = 2000;

class FeedReceiver {
public:
    using Clock = std::chrono::steady_clock;

    // `drain_max` bounds the datagrams read by one poll (at least 1).
    explicit FeedReceiver(std::size_t drain_max = FEED_DRAIN_MAX);
    ~FeedReceiver();
    FeedReceiver(const FeedReceiver&) = delete;
    FeedReceiver& operator=(const FeedReceiver&) = delete;

    // Binds a non-blocking UDP socket; closes any previous one first and clears the counters.
    // Port 0 takes a free port (bound_address() tells which). On false, `error` is one line.
    bool open(const FeedAddress& address, std::string& error);
    // Parses "[ADDRESS:]PORT" first.
    bool open(std::string_view address, std::string& error);
    void close();

    // Drains up to drain_max waiting datagrams, counts the rejected ones by kind and, when at
    // least one was valid, sets `sample` to the newest and returns true. `now` drives Live/Lost
    // and the rate; the first poll after open starts the silence clock.
    bool poll(Clock::time_point now, FeedSample& sample);

    FeedState state() const { return liveness_.state(); }
    bool is_open() const { return endpoint_.is_open(); }
    // The bound address with its actual port; empty while off.
    const std::string& bound_address() const { return bound_text_; }
    uint16_t bound_port() const { return endpoint_.bound_port(); }

    // Valid samples a second, over the last window of at least one second closed by a poll.
    double samples_per_second() const { return liveness_.samples_per_second(); }
    // How long no valid sample has come, while Lost (counted from the last sample, or from the
    // first poll after open); zero otherwise.
    Clock::duration lost_for(Clock::time_point now) const { return liveness_.lost_for(now); }

    uint64_t samples_total() const { return samples_total_; }
    uint64_t rejected_total() const { return rejected_.total(); }
    uint64_t rejected(FeedReject reject) const { return rejected_.of(reject); }
    // Datagrams read by the last poll, valid or not.
    std::size_t last_poll_datagrams() const { return last_poll_datagrams_; }

private:
    std::size_t drain_max_;
    UdpEndpoint endpoint_;
    std::string bound_text_;
    FeedLiveness liveness_;

    uint64_t samples_total_ = 0;
    RejectCounts<FeedReject, FEED_REJECT_KINDS> rejected_;
    std::size_t last_poll_datagrams_ = 0;

    // One byte more than a valid datagram may hold, so an oversized one is seen as such.
    std::array<uint8_t, FEED_DATAGRAM_MAX + 1> buffer_{};
};
