// A stand-in for FlightGear's web server (--httpd) on 127.0.0.1: a real TCP listener on its own
// thread that upgrades GET /PropertyListener to a WebSocket (its Sec-WebSocket-Accept made with
// OpenSSL's SHA-1 and base64, not with the client's own code), reads the client's masked text
// frames, and answers as FlightGear 2020.3 does: the current value on the first addListener of a
// property since the server started (FlightGear watches a property once for all its clients, so
// a later client, or a reconnection, gets nothing until the value changes), the current value on
// get, and one unmasked text frame per change. A test may also send any bytes it likes (split
// frames, fragments, bad JSON), stop the server (FlightGear quits) and start it again on the same
// port (a new FlightGear, which has watched nothing yet).
// Qt-free and GoogleTest-free, so the core, runner and window tests share it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FlightgearStandIn {
public:
    using Clock = std::chrono::steady_clock;

    // Listens on 127.0.0.1:`port` (0 takes a free port) and serves one client at a time.
    explicit FlightgearStandIn(uint16_t port = 0);
    ~FlightgearStandIn();
    FlightgearStandIn(const FlightgearStandIn&) = delete;
    FlightgearStandIn& operator=(const FlightgearStandIn&) = delete;

    uint16_t port() const { return port_; }
    // "127.0.0.1:PORT".
    std::string address() const;

    // FlightGear quits: the client's connection and the listener close.
    void stop();
    // FlightGear starts again on the same port.
    void start();

    // A property's value: pushed at once to a client listening to it, on the property's first
    // addListener since the server started, and on get.
    void set_value(const std::string& path, double value);
    // Pushes /sim/time/elapsed-sec every `period` (zero: no more), as a running simulation does.
    void tick_every(std::chrono::milliseconds period);
    // Sends `bytes` as they are, in one write, once a client is upgraded.
    void send_raw(const std::string& bytes);
    // One unmasked text frame.
    void send_text(const std::string& text);

    // The upgrade request of the last connection, as received.
    std::string last_request() const;
    // The text messages received from the client (unmasked), across connections.
    std::vector<std::string> messages() const;
    // Connections upgraded so far.
    int connections() const { return connections_.load(); }
    // Waits until `count` messages have come, or `deadline` passes; true if they came.
    bool wait_for_messages(std::size_t count, Clock::time_point deadline) const;
    bool wait_for_connections(int count, Clock::time_point deadline) const;

    // One server-to-client text frame (unmasked) of `text`; `fin` false and `opcode` 0 make fragments.
    static std::string frame(const std::string& payload, uint8_t opcode = 0x1, bool fin = true);
    // A property push as FlightGear writes it: its members in FlightGear's order and the number
    // as FlightGear prints it ("0", "25.018825", "1.000000e-07"); `ts` is the elapsed time.
    static std::string push_json(const std::string& path, double value, double ts = 12.5);

private:
    void listen_on(uint16_t port);
    void serve();
    void serve_client(int fd);
    bool upgrade(int fd);
    // Unmasks whole frames at the start of `in`; false on a close or a broken frame.
    bool read_frames(std::string& in, int fd);
    void send_now(int fd, const std::string& bytes);

    std::atomic<int> listen_fd_{-1};
    uint16_t port_ = 0;
    std::atomic<bool> quit_{false};
    std::atomic<bool> running_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool serving_ = false;  // a client's connection is open
    std::string request_;
    std::vector<std::string> messages_;
    std::deque<std::string> outgoing_;
    std::map<std::string, double> values_;
    std::vector<std::string> listened_;  // by this connection
    std::vector<std::string> watched_;   // by any connection since the server started
    std::chrono::milliseconds tick_{0};
    double elapsed_ = 0;
};
