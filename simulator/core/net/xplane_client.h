// The X-Plane client: asks X-Plane for the three datarefs the instrument needs (xplane_packets.h)
// and reads its answers on the live feed's UDP endpoint (udp_endpoint.h), polled at every event
// point like the feed's receiver. It asks again while X-Plane stays silent (started later, or restarted: X-Plane
// forgets its subscribers), says the feed is lost after FEED_LOST_AFTER without answers, and
// tells X-Plane to stop sending when it is stopped or destroyed. Qt-free.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/net/feed.h"
#include "core/net/udp_endpoint.h"
#include "core/net/xplane_packets.h"

// X-Plane's values, as it sends them (single precision, widened).
struct XplaneSample {
    double pressure_altitude_ft = 0;
    double vsi_fpm = 0;
    double oat_c = 0;
};

// While no answer comes for this long, the requests go out again (and again after as long).
constexpr std::chrono::steady_clock::duration XPLANE_ASK_AGAIN_AFTER = std::chrono::seconds(3);

class XplaneClient {
public:
    using Clock = std::chrono::steady_clock;

    // `drain_max` bounds the packets read by one poll (at least 1).
    explicit XplaneClient(std::size_t drain_max = FEED_DRAIN_MAX);
    // Tells X-Plane to stop, as stop() does.
    ~XplaneClient();
    XplaneClient(const XplaneClient&) = delete;
    XplaneClient& operator=(const XplaneClient&) = delete;

    // Parses "[HOST][:PORT]", resolves HOST (IPv4), opens the socket and sends the requests at
    // once. Stops any previous session first and clears the counters. On false, `error` is one
    // line and the client is off.
    bool open(std::string_view host, std::string& error);
    bool open(const XplaneHost& host, std::string& error);
    // Asks X-Plane to stop sending (rate 0 for each dataref) and closes the socket. Safe to call
    // when off; the front ends call it on their way out, also after SIGINT or SIGTERM.
    void stop();
    // Only the rate-0 requests, from requests built at open: no allocation, nothing but sendto,
    // so a signal handler may call it before the program ends by the signal. Nothing when off.
    void send_stop_requests() const noexcept;

    // Drains up to drain_max waiting packets. Only answers from the address and port asked are
    // read; the rest are counted as foreign. Returns true when this poll brought a new value and
    // each of the three has come at least once; `sample` then holds the newest of each. `now`
    // drives Live/Lost, asking again and the rate; the first poll after open starts the clocks.
    bool poll(Clock::time_point now, XplaneSample& sample);

    FeedState state() const { return liveness_.state(); }
    bool is_open() const { return endpoint_.is_open(); }
    // The host as named ("127.0.0.1:49000", "sim.local:49000") and as resolved; empty while off.
    const std::string& host_text() const { return host_text_; }
    const std::string& address_text() const { return address_text_; }
    // The client's own port, which X-Plane answers to; 0 while off.
    uint16_t local_port() const { return endpoint_.bound_port(); }

    // Pressure altitude values a second (one per X-Plane frame, however the values are packed),
    // over the last window of at least one second closed by a poll.
    double samples_per_second() const { return liveness_.samples_per_second(); }
    // How long no answer has come, while Lost; zero otherwise.
    Clock::duration lost_for(Clock::time_point now) const { return liveness_.lost_for(now); }

    uint64_t samples_total() const { return samples_total_; }
    // Answers taken (well-formed RREF packets from X-Plane's address).
    uint64_t answers_total() const { return answers_total_; }
    uint64_t rejected_total() const { return rejected_.total(); }
    uint64_t rejected(XplaneReject reject) const { return rejected_.of(reject); }
    // Packets from any other address or port: not read.
    uint64_t foreign_total() const { return foreign_total_; }
    // Pairs of a taken answer under an index not asked: skipped.
    uint64_t unknown_values() const { return unknown_values_; }
    // Times the three requests went out (the first at open), and requests the socket refused.
    uint64_t asks_total() const { return asks_total_; }
    uint64_t send_failures() const { return send_failures_; }
    // Packets read by the last poll, whatever they were.
    std::size_t last_poll_packets() const { return last_poll_packets_; }

private:
    // Sends one request per dataref at X-Plane's rate.
    void send_requests();
    void take(const XplaneAnswer& answer, bool& fresh);
    void close_socket();

    std::size_t drain_max_;
    UdpEndpoint endpoint_;
    uint32_t peer_ipv4_ = 0;  // host byte order
    uint16_t peer_port_ = 0;
    std::string host_text_;
    std::string address_text_;
    FeedLiveness liveness_;
    Clock::time_point last_ask_{};

    std::array<double, XPLANE_CHANNELS> values_{};
    std::array<bool, XPLANE_CHANNELS> have_{};

    uint64_t samples_total_ = 0;
    uint64_t answers_total_ = 0;
    RejectCounts<XplaneReject, XPLANE_REJECT_KINDS> rejected_;
    uint64_t foreign_total_ = 0;
    uint64_t unknown_values_ = 0;
    uint64_t asks_total_ = 0;
    uint64_t send_failures_ = 0;
    std::size_t last_poll_packets_ = 0;

    std::array<XplaneRequest, XPLANE_CHANNELS> requests_{};
    std::array<XplaneRequest, XPLANE_CHANNELS> stop_requests_{};
    XplaneAnswer answer_{};
    // One byte more than an answer may hold, so an oversized one is seen as such.
    std::array<uint8_t, XPLANE_ANSWER_MAX + 1> buffer_{};
};
