#include "core/xplane_client.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// `host` (a dotted address or a name) to an IPv4 address in host byte order.
bool resolve_ipv4(const std::string& host, uint32_t& ipv4, std::string& error)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (status != 0 || found == nullptr) {
        error = "cannot find the IPv4 address of " + host + ": "
                + (status == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(status));
        if (found != nullptr) {
            ::freeaddrinfo(found);
        }
        return false;
    }
    ipv4 = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return true;
}

bool is_loopback(uint32_t ipv4)
{
    return (ipv4 >> 24) == 127;
}

}  // namespace

XplaneClient::XplaneClient(std::size_t drain_max) : drain_max_(drain_max > 0 ? drain_max : 1) {}

XplaneClient::~XplaneClient()
{
    stop();
}

bool XplaneClient::open(std::string_view host, std::string& error)
{
    XplaneHost parsed;
    if (!parse_xplane_host(host, parsed, error)) {
        stop();
        return false;
    }
    return open(parsed, error);
}

bool XplaneClient::open(const XplaneHost& host, std::string& error)
{
    stop();
    values_ = {};
    have_ = {};
    samples_total_ = 0;
    answers_total_ = 0;
    rejected_total_ = 0;
    rejected_ = {};
    foreign_total_ = 0;
    unknown_values_ = 0;
    asks_total_ = 0;
    send_failures_ = 0;
    last_poll_packets_ = 0;

    uint32_t ipv4 = 0;
    if (!resolve_ipv4(host.host, ipv4, error)) {
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("cannot make a UDP socket: ") + std::strerror(errno);
        return false;
    }
    // X-Plane answers to the port the requests came from: a free one, on loopback only when
    // X-Plane runs on this machine, on every interface when it runs on another.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(is_loopback(ipv4) ? INADDR_LOOPBACK : INADDR_ANY);
    local.sin_port = 0;
    socklen_t length = sizeof local;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) < 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) < 0) {
        error = std::string("cannot open a UDP port for X-Plane's answers: ") + std::strerror(errno);
        ::close(fd);
        return false;
    }

    for (std::size_t i = 0; i < XPLANE_DATAREFS.size(); ++i) {
        // The fixed paths fit their field; a static test holds them to it.
        build_xplane_request(XPLANE_RATE_PER_SECOND, XPLANE_DATAREFS[i].index, XPLANE_DATAREFS[i].path, requests_[i]);
        build_xplane_request(0, XPLANE_DATAREFS[i].index, XPLANE_DATAREFS[i].path, stop_requests_[i]);
    }
    fd_ = fd;
    peer_ipv4_ = ipv4;
    peer_port_ = host.port;
    local_port_ = ntohs(local.sin_port);
    host_text_ = xplane_host_text(host);
    address_text_ = feed_address_text({ipv4, host.port});
    liveness_.open();
    send_requests();
    return true;
}

void XplaneClient::stop()
{
    send_stop_requests();
    close_socket();
}

void XplaneClient::close_socket()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
    liveness_.close();
    host_text_.clear();
    address_text_.clear();
    local_port_ = 0;
}

namespace {

// How many of `requests` the socket took.
std::size_t send_all(int fd, uint32_t ipv4, uint16_t port,
                     const std::array<XplaneRequest, XPLANE_CHANNELS>& requests) noexcept
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(ipv4);
    to.sin_port = htons(port);
    std::size_t taken = 0;
    for (const XplaneRequest& request : requests) {
        const ssize_t sent =
            ::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        taken += sent == static_cast<ssize_t>(request.size()) ? 1 : 0;
    }
    return taken;
}

}  // namespace

void XplaneClient::send_requests()
{
    // A request the socket refused (buffer full, no route) goes out again with the next ask.
    send_failures_ += requests_.size() - send_all(fd_, peer_ipv4_, peer_port_, requests_);
    ++asks_total_;
}

void XplaneClient::send_stop_requests() const noexcept
{
    if (fd_ >= 0) {
        send_all(fd_, peer_ipv4_, peer_port_, stop_requests_);
    }
}

bool XplaneClient::poll(Clock::time_point now, XplaneSample& sample)
{
    last_poll_packets_ = 0;
    if (fd_ < 0) {
        liveness_.close();
        return false;
    }
    if (!liveness_.started()) {
        last_ask_ = now;  // open() has just asked
    }

    bool answered = false;
    bool fresh = false;
    for (std::size_t i = 0; i < drain_max_; ++i) {
        sockaddr_in from{};
        iovec part{buffer_.data(), buffer_.size()};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        const ssize_t size = ::recvmsg(fd_, &message, 0);
        if (size < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;  // EAGAIN: nothing more waiting
        }
        ++last_poll_packets_;
        if (from.sin_family != AF_INET || ntohl(from.sin_addr.s_addr) != peer_ipv4_ || ntohs(from.sin_port) != peer_port_) {
            ++foreign_total_;
            continue;
        }
        XplaneReject reject = XplaneReject::TooLong;
        // A packet longer than the buffer is cut to it and flagged.
        const bool truncated = (message.msg_flags & MSG_TRUNC) != 0;
        if (!truncated && read_xplane_answer(buffer_.data(), static_cast<std::size_t>(size), answer_, reject)) {
            ++answers_total_;
            answered = true;
            take(answer_, fresh);
            continue;
        }
        ++rejected_total_;
        ++rejected_[static_cast<std::size_t>(reject)];
    }

    liveness_.update(now, answered);
    if (liveness_.silent_for(now) >= XPLANE_ASK_AGAIN_AFTER && now - last_ask_ >= XPLANE_ASK_AGAIN_AFTER) {
        send_requests();
        last_ask_ = now;
    }

    const bool complete = have_[0] && have_[1] && have_[2];
    if (!fresh || !complete) {
        return false;
    }
    sample = {values_[static_cast<std::size_t>(XplaneChannel::PressureAltitude)],
              values_[static_cast<std::size_t>(XplaneChannel::VerticalSpeed)],
              values_[static_cast<std::size_t>(XplaneChannel::OutsideAirTemp)]};
    return true;
}

void XplaneClient::take(const XplaneAnswer& answer, bool& fresh)
{
    for (std::size_t i = 0; i < answer.count; ++i) {
        const XplaneDataref* dataref = xplane_dataref_for_index(answer.values[i].index);
        if (dataref == nullptr) {
            ++unknown_values_;
            continue;
        }
        const auto channel = static_cast<std::size_t>(dataref->channel);
        values_[channel] = answer.values[i].value;
        have_[channel] = true;
        fresh = true;
        if (dataref->channel == XplaneChannel::PressureAltitude) {
            ++samples_total_;
            liveness_.count_sample();
        }
    }
}

uint64_t XplaneClient::rejected(XplaneReject reject) const
{
    const auto index = static_cast<std::size_t>(reject);
    return index < rejected_.size() ? rejected_[index] : 0;
}
