/*
 * Plays FlightGear's property listener over WebSocket on the loopback address, for one client at a
 * time. A background thread accepts a connection, answers the upgrade request, then alternates
 * between sending queued frames and reading the client's commands. Calls from other threads do not
 * write to the socket: they change the values or the queue under mutex_, and the serving thread
 * sends what it finds there. changed_ wakes those waiting for messages, connections or the end of
 * a connection. Property values outlive a connection, while subscriptions end with it.
 */
#include "support/flightgear_stand_in.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// The server's proof of the client's key (RFC 6455, 4.2.2), from OpenSSL.
std::string accept_for(const std::string& key)
{
    // The key is joined as the text the client sent, without decoding its Base64 first; RFC 6455
    // fixes the string that follows it.
    const std::string joined = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
    SHA1(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest.data());
    // A 20-byte digest becomes 28 Base64 characters, and EVP_EncodeBlock adds a terminating zero
    // that the returned size leaves out.
    std::array<unsigned char, 64> text{};
    const int size = EVP_EncodeBlock(text.data(), digest.data(), static_cast<int>(digest.size()));
    return std::string(reinterpret_cast<const char*>(text.data()), static_cast<std::size_t>(size));
}

// The value of header `name` (written as the client writes it), or empty.
std::string header_value(const std::string& request, const std::string& name)
{
    // Requiring the line break in front keeps the name from matching inside another header's name
    // or value.
    const std::size_t at = request.find("\r\n" + name + ": ");
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = at + 2 + name.size() + 2;
    return request.substr(start, request.find("\r\n", start) - start);
}

}  // namespace

// Listening comes before the thread starts, so address() already gives the bound port when the
// constructor returns.
FlightgearStandIn::FlightgearStandIn(uint16_t port)
{
    listen_on(port);
    running_ = true;
    thread_ = std::thread([this] { serve(); });
}

// stop() ends the current connection first; quit_ then lets serve() leave its loop, without which
// join() would wait forever.
FlightgearStandIn::~FlightgearStandIn()
{
    stop();
    quit_ = true;
    thread_.join();
}

std::string FlightgearStandIn::address() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

// With port 0 the system picks a free port, and getsockname reads it back into port_. start()
// passes that port in again, so a client finds the restarted server at the same address.
void FlightgearStandIn::listen_on(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(port);
    socklen_t length = sizeof at;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) < 0 || ::listen(fd, 4) < 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) < 0) {
        std::perror("flightgear stand-in: cannot listen");
        ::close(fd);
        return;
    }
    port_ = ntohs(at.sin_port);
    listen_fd_ = fd;
}

// Clearing running_ makes the connection loop return, and the wait lasts until serve() reports the
// client closed, at most five seconds. The exchange with -1 lets a second call, such as the
// destructor's after a test's own stop(), find nothing to close.
void FlightgearStandIn::stop()
{
    running_ = false;
    // The serving thread sees it within a few milliseconds and closes the client's connection.
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(5), [this] { return !serving_; });
    const int fd = listen_fd_.exchange(-1);
    if (fd >= 0) {
        ::close(fd);
    }
}

void FlightgearStandIn::start()
{
    if (listen_fd_ < 0) {
        listen_on(port_);
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // A restart counts as a new FlightGear, so the next listener on each node is again the
        // first and gets its value at once. values_ and elapsed_ carry over.
        watched_.clear();
    }
    running_ = true;
}

void FlightgearStandIn::set_value(const std::string& path, double value)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    values_[path] = value;
    // The value is stored even with no listener, ready for a later get or first addListener. A
    // path subscribed twice still gets one push.
    if (std::find(listened_.begin(), listened_.end(), path) != listened_.end()) {
        outgoing_.push_back(frame(push_json(path, value)));
    }
}

void FlightgearStandIn::tick_every(std::chrono::milliseconds period)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    tick_ = period;
}

// The bytes go out exactly as given, so a test can send broken or partial frames. They need an
// upgraded connection: upgrade() empties the queue, dropping what was queued before it.
void FlightgearStandIn::send_raw(const std::string& bytes)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    outgoing_.push_back(bytes);
}

void FlightgearStandIn::send_text(const std::string& text)
{
    send_raw(frame(text));
}

std::string FlightgearStandIn::last_request() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return request_;
}

std::vector<std::string> FlightgearStandIn::messages() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

bool FlightgearStandIn::wait_for_messages(std::size_t count, Clock::time_point deadline) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_until(lock, deadline, [&] { return messages_.size() >= count; });
}

// Counts completed upgrades over all connections, so a reconnect raises the number and a refused
// request does not.
bool FlightgearStandIn::wait_for_connections(int count, Clock::time_point deadline) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_until(lock, deadline, [&] { return connections_.load() >= count; });
}

// Server frames carry no mask. Lengths below 126 fit the second byte; longer ones put 126 there
// and the length in two bytes, high first: 300 becomes 126, 1, 44. The payload must therefore stay
// below 65536 bytes.
std::string FlightgearStandIn::frame(const std::string& payload, uint8_t opcode, bool fin)
{
    std::string out;
    out += static_cast<char>((fin ? 0x80 : 0x00) | opcode);
    if (payload.size() < 126) {
        out += static_cast<char>(payload.size());
    } else {
        out += static_cast<char>(126);
        out += static_cast<char>(payload.size() >> 8);
        out += static_cast<char>(payload.size() & 0xFF);
    }
    return out + payload;
}

std::string FlightgearStandIn::push_json(const std::string& path, double value, double ts)
{
    // FlightGear's JSON writer: whole numbers bare, tiny or huge ones with an exponent, the rest
    // with six decimals.
    const auto number = [](double v) {
        std::array<char, 64> text{};
        const char* format = "%f";
        // Whole numbers are tested first, so 0 is written as 0 rather than as a tiny number, and
        // 2e9 as 2000000000; 2.5 becomes 2.500000 and 2.5e-7 becomes 2.500000e-07.
        if (v == std::floor(v) && std::fabs(v) < 1e15) {
            format = "%.0f";
        } else if (std::fabs(v) < 1e-6 || std::fabs(v) > 1e9) {
            format = "%e";
        }
        std::snprintf(text.data(), text.size(), format, v);
        return std::string(text.data());
    };
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is the name.
    const std::string name = path.substr(path.rfind('/') + 1);
    return R"({"path":")" + path + R"(","name":")" + name + R"(","value":)" + number(value) +
           R"(,"type":"double","index":0,"ts":)" + number(ts) + R"(,"nChildren":0})";
}

void FlightgearStandIn::serve()
{
    while (!quit_) {
        const int listener = listen_fd_.load();
        if (!running_ || listener < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        pollfd watch{listener, POLLIN, 0};
        // The short timeout brings the loop back to check quit_ and running_ even when no client
        // comes.
        if (::poll(&watch, 1, 20) <= 0) {
            continue;
        }
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            serving_ = true;
        }
        serve_client(fd);
        ::close(fd);
        // serving_ falls only after the close, so stop() does not take the connection as ended too
        // early. watched_ is kept: a client that reconnects without a start() in between gets no
        // immediate value for nodes already watched.
        const std::lock_guard<std::mutex> lock(mutex_);
        serving_ = false;
        listened_.clear();
        changed_.notify_all();
    }
}

bool FlightgearStandIn::upgrade(int fd)
{
    std::string request;
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (request.find("\r\n\r\n") == std::string::npos) {
        if (!running_ || Clock::now() > deadline || request.size() > 8192) {
            return false;
        }
        pollfd watch{fd, POLLIN, 0};
        if (::poll(&watch, 1, 10) <= 0) {
            continue;
        }
        std::array<char, 1024> chunk{};
        const ssize_t size = ::recv(fd, chunk.data(), chunk.size(), 0);
        if (size <= 0) {
            return false;
        }
        request.append(chunk.data(), static_cast<std::size_t>(size));
    }
    {
        // The request is kept even if it is refused below, so last_request() can show it. Clearing
        // the queue keeps frames meant for an earlier client from reaching this one.
        const std::lock_guard<std::mutex> lock(mutex_);
        request_ = request;
        outgoing_.clear();
    }
    const std::string key = header_value(request, "Sec-WebSocket-Key");
    if (request.rfind("GET /PropertyListener HTTP/1.1\r\n", 0) != 0 || key.empty()) {
        send_now(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        return false;
    }
    send_now(fd,
             "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Accept: " +
                 accept_for(key) + "\r\n\r\n");
    const std::lock_guard<std::mutex> lock(mutex_);
    ++connections_;
    changed_.notify_all();
    return true;
}

void FlightgearStandIn::serve_client(int fd)
{
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (!upgrade(fd)) {
        return;
    }
    std::string in;
    auto next_tick = Clock::now();
    while (running_ && !quit_) {
        std::deque<std::string> sending;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            // Taking the whole queue at once lets the sends and pauses below run without the lock,
            // so set_value() and the waiting calls are not held up.
            sending.swap(outgoing_);
            const auto now = Clock::now();
            if (tick_.count() > 0 && now >= next_tick) {
                // Counting from now rather than from the missed due time avoids a burst of ticks
                // after a delay. elapsed_ grows by the nominal period, 0.05 for 50 ms, whether or
                // not anyone listens.
                next_tick = now + tick_;
                elapsed_ += std::chrono::duration<double>(tick_).count();
                const std::string path = "/sim/time/elapsed-sec";
                if (std::find(listened_.begin(), listened_.end(), path) != listened_.end()) {
                    sending.push_back(frame(push_json(path, elapsed_, elapsed_)));
                }
            }
        }
        for (const std::string& bytes : sending) {
            send_now(fd, bytes);
            // Separate writes, a moment apart, so the client reads them separately.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        pollfd watch{fd, POLLIN, 0};
        if (::poll(&watch, 1, 5) <= 0) {
            continue;
        }
        std::array<char, 2048> chunk{};
        const ssize_t size = ::recv(fd, chunk.data(), chunk.size(), 0);
        if (size <= 0) {
            return;
        }
        in.append(chunk.data(), static_cast<std::size_t>(size));
        if (!read_frames(in, fd)) {
            return;
        }
    }
}

// Takes every whole frame off the front of `in` and leaves a partial one for the next read. True
// means carry on, also when more bytes are needed; false means close the connection.
bool FlightgearStandIn::read_frames(std::string& in, int fd)
{
    while (in.size() >= 2) {
        const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(in[i]); };
        const uint8_t opcode = byte(0) & 0x0F;
        if ((byte(1) & 0x80) == 0) {
            return false;  // a client must mask every frame
        }
        std::size_t length = byte(1) & 0x7F;
        std::size_t header = 2;
        if (length == 126) {
            if (in.size() < 4) {
                return true;
            }
            length = static_cast<std::size_t>(byte(2)) << 8 | byte(3);
            header = 4;
        } else if (length == 127) {
            return false;  // no subscription is that long
        }
        if (in.size() < header + 4 + length) {
            return true;
        }
        std::string payload = in.substr(header + 4, length);
        for (std::size_t i = 0; i < payload.size(); ++i) {
            // The four mask bytes sit right after the header and repeat over the payload: byte 5
            // uses mask byte 1.
            payload[i] = static_cast<char>(payload[i] ^ in[header + i % 4]);
        }
        in.erase(0, header + 4 + length);
        if (opcode == 0x8) {
            // Echoes the close frame with its two-byte status code but without the reason text; an
            // empty payload is echoed empty.
            send_now(fd, frame(payload.substr(0, 2), 0x8));
            return false;
        }
        if (opcode != 0x1) {
            continue;
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(payload);
        const auto node_of = [&](const std::string& command, std::string& path) {
            // The match is on exact text, so key order and the absence of spaces matter. Other
            // text is still recorded in messages_ but gets no answer.
            const std::string marker = R"({"command":")" + command + R"(","node":")";
            if (payload.rfind(marker, 0) != 0) {
                return false;
            }
            path = payload.substr(marker.size(), payload.find('"', marker.size()) - marker.size());
            return true;
        };
        std::string path;
        bool answer = false;
        if (node_of("addListener", path)) {
            listened_.push_back(path);
            // As FlightGear does: only the first listener since it started gets the value at once.
            answer = std::find(watched_.begin(), watched_.end(), path) == watched_.end();
            if (answer) {
                watched_.push_back(path);
            }
        } else if (node_of("get", path)) {
            answer = true;
        }
        const auto value = values_.find(path);
        // A node without a value gets no reply, though addListener has already marked it watched;
        // its listener hears of it at the next set_value().
        if (answer && value != values_.end()) {
            outgoing_.push_back(frame(push_json(path, value->second, elapsed_)));
        }
        changed_.notify_all();
    }
    return true;
}

void FlightgearStandIn::send_now(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished
        // client into an error return instead of a SIGPIPE that would end the test program.
        const ssize_t size = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (size <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(size);
    }
}
