#include "core/net/xplane_client.h"

#include <sys/socket.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <cerrno>
#include <cstring>

#include "core/net/host_port.h"

namespace {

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
    rejected_.clear();
    foreign_total_ = 0;
    unknown_values_ = 0;
    asks_total_ = 0;
    send_failures_ = 0;
    last_poll_packets_ = 0;

    uint32_t ipv4 = 0;
    if (!resolve_ipv4(host.host, SOCK_DGRAM, ipv4, error)) {
        return false;
    }
    // X-Plane answers to the port the requests came from: a free one, on loopback only when
    // X-Plane runs on this machine, on every interface when it runs on another.
    if (!endpoint_.open(is_loopback(ipv4) ? INADDR_LOOPBACK : INADDR_ANY, 0, error)) {
        error = "cannot open a UDP port for X-Plane's answers: " + error;
        return false;
    }

    for (std::size_t i = 0; i < XPLANE_DATAREFS.size(); ++i) {
        // The fixed paths fit their field; a static test holds them to it.
        build_xplane_request(XPLANE_RATE_PER_SECOND, XPLANE_DATAREFS[i].index, XPLANE_DATAREFS[i].path, requests_[i]);
        build_xplane_request(0, XPLANE_DATAREFS[i].index, XPLANE_DATAREFS[i].path, stop_requests_[i]);
    }
    peer_ipv4_ = ipv4;
    peer_port_ = host.port;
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
    endpoint_.close();
    liveness_.close();
    host_text_.clear();
    address_text_.clear();
}

namespace {

// How many of `requests` the socket took.
std::size_t send_all(const UdpEndpoint& endpoint,
                     uint32_t ipv4,
                     uint16_t port,
                     const std::array<XplaneRequest, XPLANE_CHANNELS>& requests) noexcept
{
    std::size_t taken = 0;
    for (const XplaneRequest& request : requests) {
        taken += endpoint.send_to(ipv4, port, request.data(), request.size()) ? 1 : 0;
    }
    return taken;
}

}  // namespace

void XplaneClient::send_requests()
{
    // A request the socket refused (buffer full, no route) goes out again with the next ask.
    send_failures_ += requests_.size() - send_all(endpoint_, peer_ipv4_, peer_port_, requests_);
    ++asks_total_;
}

void XplaneClient::send_stop_requests() const noexcept
{
    send_all(endpoint_, peer_ipv4_, peer_port_, stop_requests_);
}

bool XplaneClient::poll(Clock::time_point now, XplaneSample& sample)
{
    last_poll_packets_ = 0;
    if (!endpoint_.is_open()) {
        liveness_.close();
        return false;
    }
    if (!liveness_.started()) {
        last_ask_ = now;  // open() has just asked
    }

    bool answered = false;
    bool fresh = false;
    last_poll_packets_ = endpoint_.drain(drain_max_, buffer_.data(), buffer_.size(), [&](const UdpDatagram& packet) {
        if (packet.from_ipv4 != peer_ipv4_ || packet.from_port != peer_port_) {
            ++foreign_total_;
            return;
        }
        XplaneReject reject = XplaneReject::TooLong;
        // A packet longer than the buffer is cut to it and flagged.
        if (!packet.truncated && read_xplane_answer(buffer_.data(), packet.size, answer_, reject)) {
            ++answers_total_;
            answered = true;
            take(answer_, fresh);
            return;
        }
        rejected_.count(reject);
    });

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
