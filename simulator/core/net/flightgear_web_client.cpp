#include "core/net/flightgear_web_client.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/net/host_port.h"

namespace {

// A poll reads at most this much, so a flood cannot stall a cycle; the rest waits in the kernel.
constexpr std::size_t READ_PER_POLL_MAX = 64 * 1024;
constexpr std::size_t READ_CHUNK = 1024;

std::string lowered(const char* text)
{
    std::string words(text);
    if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z') {
        words[0] = static_cast<char>(words[0] - 'A' + 'a');
    }
    return words;
}

}  // namespace

FlightgearWebClient::FlightgearWebClient() : random_(std::random_device{}()) {}

FlightgearWebClient::~FlightgearWebClient()
{
    stop();
}

bool FlightgearWebClient::open(std::string_view host, std::string& error)
{
    FlightgearWebHost parsed;
    if (!parse_flightgear_web_host(host, parsed, error)) {
        stop();
        return false;
    }
    return open(parsed, error);
}

bool FlightgearWebClient::open(const FlightgearWebHost& host, std::string& error)
{
    stop();
    properties_.clear();
    samples_total_ = 0;
    connections_total_ = 0;
    attempts_total_ = 0;
    last_error_.clear();
    uint32_t ipv4 = 0;
    if (!resolve_ipv4(host.host, SOCK_STREAM, ipv4, error)) {
        return false;
    }
    host_ = host;
    host_text_ = flightgear_web_host_text(host);
    ipv4_ = ipv4;
    liveness_.open();
    connect_now(Clock::now());
    return true;
}

void FlightgearWebClient::stop()
{
    if (link_ == Link::Subscribed) {
        send_frame(WebSocketOpcode::Close, std::string_view("\x03\xe8", 2));  // 1000: normal closure
        flush();
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
    link_ = Link::Off;
    host_text_.clear();
    liveness_.close();
}

void FlightgearWebClient::connect_now(Clock::time_point now)
{
    last_attempt_ = now;
    heard_at_ = now;
    pinged_ = false;
    ++attempts_total_;
    answer_.clear();
    out_.clear();
    reader_.reset();
    properties_.forget_values();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        drop(std::string("cannot make a TCP socket: ") + std::strerror(errno));
        return;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(ipv4_);
    to.sin_port = htons(host_.port);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
        link_ = Link::Connecting;
        finish_connect();
    } else if (errno == EINPROGRESS) {
        link_ = Link::Connecting;
    } else {
        drop(lowered(std::strerror(errno)));
    }
}

void FlightgearWebClient::drop(std::string why)
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
    link_ = Link::Waiting;
    last_error_ = std::move(why);
}

bool FlightgearWebClient::flush()
{
    while (!out_.empty() && fd_ >= 0) {
        const ssize_t sent = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return true;
            }
            drop(lowered(std::strerror(errno)));
            return false;
        }
        out_.erase(0, static_cast<std::size_t>(sent));
    }
    return fd_ >= 0;
}

void FlightgearWebClient::send_frame(WebSocketOpcode opcode, std::string_view payload)
{
    std::array<uint8_t, 4> mask{};
    const uint32_t bits = random_();
    for (std::size_t i = 0; i < mask.size(); ++i) {
        mask[i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    append_websocket_frame(out_, opcode, payload, mask);
}

void FlightgearWebClient::finish_connect()
{
    std::array<uint8_t, 16> nonce{};
    for (uint8_t& byte : nonce) {
        byte = static_cast<uint8_t>(random_());
    }
    key_ = websocket_key(nonce);
    out_ = websocket_request(host_text_, FLIGHTGEAR_LISTENER_PATH, key_);
    link_ = Link::Upgrading;
    flush();
}

void FlightgearWebClient::read_answer(Clock::time_point now)
{
    std::array<char, READ_CHUNK> chunk{};
    while (link_ == Link::Upgrading) {
        const ssize_t size = ::recv(fd_, chunk.data(), chunk.size(), 0);
        if (size < 0 && errno == EINTR) {
            continue;
        }
        if (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        if (size <= 0) {
            drop(size == 0 ? "closed by FlightGear before the WebSocket opened" : lowered(std::strerror(errno)));
            return;
        }
        heard_at_ = now;
        answer_.append(chunk.data(), static_cast<std::size_t>(size));
        std::size_t header_size = 0;
        std::string why;
        const HandshakeStatus status = read_websocket_answer(answer_, key_, header_size, why);
        if (status == HandshakeStatus::Refused) {
            drop(why);
            return;
        }
        if (status == HandshakeStatus::Accepted) {
            link_ = Link::Subscribed;
            ++connections_total_;
            for (const std::string& message : flightgear_opening_messages()) {
                send_frame(WebSocketOpcode::Text, message);
            }
            // Frames that came with the answer's last read.
            reader_.feed(answer_.data() + header_size, answer_.size() - header_size);
            answer_.clear();
            flush();
        }
    }
}

void FlightgearWebClient::read_frames(Clock::time_point now, bool& heard)
{
    std::size_t read_total = 0;
    bool more = true;
    while (fd_ >= 0) {
        std::string_view payload;
        const WebSocketEvent event = reader_.next(payload);
        switch (event) {
        case WebSocketEvent::Text:
        case WebSocketEvent::Binary:
            if (properties_.take(payload)) {
                heard = true;
                liveness_.count_sample();
            }
            continue;
        case WebSocketEvent::Ping:
            send_frame(WebSocketOpcode::Pong, payload);
            flush();
            continue;
        case WebSocketEvent::Pong:
            continue;
        case WebSocketEvent::Close:
            send_frame(WebSocketOpcode::Close, payload.substr(0, 2));
            flush();
            drop("closed by FlightGear");
            return;
        case WebSocketEvent::Error:
            drop(reader_.error());
            return;
        case WebSocketEvent::None:
            break;
        }
        if (!more || read_total >= READ_PER_POLL_MAX) {
            return;
        }
        std::array<char, READ_CHUNK> chunk{};
        const ssize_t size = ::recv(fd_, chunk.data(), std::min(chunk.size(), reader_.room()), 0);
        if (size < 0 && errno == EINTR) {
            continue;
        }
        if (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            more = false;
            continue;
        }
        if (size <= 0) {
            drop(size == 0 ? "closed by FlightGear" : lowered(std::strerror(errno)));
            return;
        }
        heard_at_ = now;
        pinged_ = false;
        read_total += static_cast<std::size_t>(size);
        reader_.feed(chunk.data(), static_cast<std::size_t>(size));
    }
}

bool FlightgearWebClient::poll(Clock::time_point now, FeedSample& sample)
{
    if (link_ == Link::Off) {
        return false;
    }
    if (link_ == Link::Waiting && now - last_attempt_ >= FLIGHTGEAR_RETRY_AFTER) {
        connect_now(now);
    }
    if (link_ == Link::Connecting) {
        pollfd watch{fd_, POLLOUT, 0};
        if (::poll(&watch, 1, 0) > 0) {
            int fault = 0;
            socklen_t length = sizeof fault;
            ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &fault, &length);
            if (fault != 0) {
                drop(lowered(std::strerror(fault)));
            } else {
                finish_connect();
            }
        }
    }
    if (link_ == Link::Upgrading || link_ == Link::Subscribed) {
        flush();
    }
    if (link_ == Link::Upgrading) {
        read_answer(now);
    }
    bool heard = false;
    if (link_ == Link::Subscribed) {
        read_frames(now, heard);
    }
    check_deadlines(now);
    liveness_.update(now, heard);
    if (!properties_.take_sample(sample)) {
        return false;
    }
    ++samples_total_;
    return true;
}

void FlightgearWebClient::check_deadlines(Clock::time_point now)
{
    const auto seconds = [](Clock::duration d) {
        return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(d).count()) + " s";
    };
    // The whole handshake counts from the try's start, so a peer that answers a byte at a time
    // is cut off too.
    if ((link_ == Link::Connecting || link_ == Link::Upgrading) && now - last_attempt_ >= FLIGHTGEAR_ANSWER_WITHIN) {
        drop(std::string(link_ == Link::Connecting ? "no answer to the connection" : "no WebSocket answer") +
             " within " + seconds(FLIGHTGEAR_ANSWER_WITHIN));
        return;
    }
    if (link_ != Link::Subscribed) {
        return;
    }
    const Clock::duration silent = now - heard_at_;
    if (silent >= FLIGHTGEAR_SILENT_AFTER) {
        drop("nothing from FlightGear for " + seconds(FLIGHTGEAR_SILENT_AFTER));
    } else if (silent >= FEED_LOST_AFTER && !pinged_) {
        pinged_ = true;
        send_frame(WebSocketOpcode::Ping, "zr50");
        flush();
    }
}

std::string flightgear_web_link_text(const FlightgearWebClient& client)
{
    switch (client.link()) {
    case FlightgearWebClient::Link::Off:
        return "off";
    case FlightgearWebClient::Link::Waiting:
        return "not connected (" + client.last_error() + "), trying again every 3 s";
    case FlightgearWebClient::Link::Connecting:
        return "connecting";
    case FlightgearWebClient::Link::Upgrading:
        return "opening the WebSocket";
    case FlightgearWebClient::Link::Subscribed:
        return "connected";
    }
    return "off";
}
