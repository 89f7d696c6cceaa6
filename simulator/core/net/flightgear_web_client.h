// The FlightGear web client: a WebSocket to FlightGear's property listener (property_listener.h)
// over a non-blocking TCP connection, polled at every event point like the UDP feed's receiver.
// It connects, upgrades, subscribes to the properties and reads their pushes; when the
// connection is refused or closes it tries again every FLIGHTGEAR_RETRY_AFTER, so a FlightGear
// started later or restarted is found again. Every step has a deadline: a connection or a
// WebSocket answer that has not come FLIGHTGEAR_ANSWER_WITHIN after the try began, or a
// subscribed connection silent for FLIGHTGEAR_SILENT_AFTER (a ping goes out after
// FEED_LOST_AFTER of silence, in case the peer only holds still), ends the connection as a
// refused one does, and it is tried again. Liveness and rejects are the UDP feed's
// (FeedLiveness): lost after FEED_LOST_AFTER without a good push. Qt-free, so zr50-run and the
// window use this one client.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "core/net/feed.h"
#include "core/net/property_listener.h"
#include "core/net/websocket.h"

constexpr std::chrono::steady_clock::duration FLIGHTGEAR_RETRY_AFTER = std::chrono::seconds(3);
// A peer that accepts but never answers is lost when the feed would call it lost anyway.
constexpr std::chrono::steady_clock::duration FLIGHTGEAR_ANSWER_WITHIN = FEED_LOST_AFTER;
// A running FlightGear pushes its elapsed time every frame; this long without a byte, even a pong,
// the connection is dead or FlightGear is paused, and a new connection finds out which.
constexpr std::chrono::steady_clock::duration FLIGHTGEAR_SILENT_AFTER = std::chrono::seconds(10);

class FlightgearWebClient {
public:
    using Clock = std::chrono::steady_clock;

    enum class Link : uint8_t {
        Off,         // not opened, or stopped
        Waiting,     // refused or closed: the next try is FLIGHTGEAR_RETRY_AFTER after the last
        Connecting,  // the TCP connection is under way
        Upgrading,   // connected, the WebSocket handshake is under way
        Subscribed,  // the subscriptions are sent; pushes come in
    };

    FlightgearWebClient();
    // Closes the connection.
    ~FlightgearWebClient();
    FlightgearWebClient(const FlightgearWebClient&) = delete;
    FlightgearWebClient& operator=(const FlightgearWebClient&) = delete;

    // Parses "[HOST][:PORT]", resolves HOST (IPv4) and starts connecting. Stops any previous
    // session first and clears the counters. On false (a bad or unknown host), `error` is one
    // line and the client is off; a refused connection is not a failure: it is tried again.
    bool open(std::string_view host, std::string& error);
    bool open(const FlightgearWebHost& host, std::string& error);
    // Closes the connection (a WebSocket close first, when one is open).
    void stop();

    // Moves the connection on, reads what waits (a bounded amount) and, when this poll brought a
    // new value of an input and each of the three has come since the connection opened, sets
    // `sample` to the newest and returns true. `now` drives Live/Lost, the rate and the retries.
    bool poll(Clock::time_point now, FeedSample& sample);

    FeedState state() const { return liveness_.state(); }
    Link link() const { return link_; }
    bool is_open() const { return link_ != Link::Off; }
    // The host as named ("127.0.0.1:5400"); empty while off.
    const std::string& host_text() const { return host_text_; }
    // Why the last connection ended or failed ("connection refused", "closed by FlightGear");
    // empty while none has.
    const std::string& last_error() const { return last_error_; }

    // Accepted pushes a second, over the last window of at least one second closed by a poll.
    double updates_per_second() const { return liveness_.samples_per_second(); }
    Clock::duration lost_for(Clock::time_point now) const { return liveness_.lost_for(now); }

    uint64_t updates_total() const { return properties_.updates_total(); }
    uint64_t samples_total() const { return samples_total_; }
    uint64_t rejected_total() const { return properties_.rejected_total(); }
    uint64_t rejected(PushReject reject) const { return properties_.rejected(reject); }
    // Connections that reached the subscriptions, and tries to connect.
    uint64_t connections_total() const { return connections_total_; }
    uint64_t attempts_total() const { return attempts_total_; }

private:
    void connect_now(Clock::time_point now);
    // Ends the connection; the next try comes FLIGHTGEAR_RETRY_AFTER after the last began.
    void drop(std::string why);
    bool flush();
    void send_frame(WebSocketOpcode opcode, std::string_view payload);
    void finish_connect();
    void read_answer(Clock::time_point now);
    void read_frames(Clock::time_point now, bool& heard);
    // Ends a try or a connection whose step has run past its deadline.
    void check_deadlines(Clock::time_point now);

    FlightgearWebHost host_;
    std::string host_text_;
    uint32_t ipv4_ = 0;  // host byte order
    int fd_ = -1;
    Link link_ = Link::Off;
    Clock::time_point last_attempt_{};
    Clock::time_point heard_at_{};  // the last byte from the server, or the try's start
    bool pinged_ = false;           // a ping went out for the present silence
    std::string last_error_;
    std::string key_;
    std::string answer_;  // the handshake's answer so far
    std::string out_;     // bytes the socket has not taken yet
    WebSocketReader reader_;
    PropertyListenerState properties_;
    FeedLiveness liveness_;
    std::mt19937 random_;
    uint64_t samples_total_ = 0;
    uint64_t connections_total_ = 0;
    uint64_t attempts_total_ = 0;
};

// "connecting", "refused: connection refused, trying again every 3 s", ...: the connection in
// words, for the status lines of every front end.
std::string flightgear_web_link_text(const FlightgearWebClient& client);
