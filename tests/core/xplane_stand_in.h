// A stand-in X-Plane on 127.0.0.1: a real UDP socket that reads RREF requests and sends RREF
// answers, both written here from the published packet layouts (not with the client's own code):
//     request  "RREF\0", int32 freq, int32 index, char[400] path     (413 bytes, little endian)
//     answer   "RREF" + one byte, then N x {int32 index, float32 value}
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void append_le32(Bytes& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

inline uint32_t le32_at(const Bytes& in, std::size_t offset)
{
    return in[offset] | in[offset + 1] << 8 | in[offset + 2] << 16 | static_cast<uint32_t>(in[offset + 3]) << 24;
}

inline uint32_t float_bits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct Pair {
    int32_t index;
    float value;
};

// An answer packet: "RREF", `fifth`, then the pairs.
inline Bytes rref_answer(const std::vector<Pair>& pairs, uint8_t fifth = ',')
{
    Bytes out{'R', 'R', 'E', 'F', fifth};
    for (const Pair& pair : pairs) {
        append_le32(out, static_cast<uint32_t>(pair.index));
        append_le32(out, float_bits(pair.value));
    }
    return out;
}

// A request as read back from its bytes; `well_formed` says the layout held (size, tag, the path
// NUL-terminated and every byte after it NUL).
struct SeenRequest {
    bool well_formed = false;
    int32_t freq = 0;
    int32_t index = 0;
    std::string path;
};

inline SeenRequest read_request(const Bytes& packet)
{
    SeenRequest seen;
    if (packet.size() != 413 || std::memcmp(packet.data(), "RREF\0", 5) != 0) {
        return seen;
    }
    seen.freq = static_cast<int32_t>(le32_at(packet, 5));
    seen.index = static_cast<int32_t>(le32_at(packet, 9));
    const auto path_begin = packet.begin() + 13;
    const auto nul = std::find(path_begin, packet.end(), 0);
    seen.path.assign(path_begin, nul);
    seen.well_formed = nul != packet.end() && std::all_of(nul, packet.end(), [](uint8_t b) { return b == 0; });
    return seen;
}

class UdpSocket {
public:
    // Bound to 127.0.0.1:`port` (0: a free one); is_bound() says whether that worked.
    explicit UdpSocket(uint16_t port = 0) : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0))
    {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        at.sin_port = htons(port);
        socklen_t length = sizeof at;
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0
                 && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &length) == 0;
        port_ = ntohs(at.sin_port);
    }
    ~UdpSocket() { ::close(fd_); }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    bool is_bound() const { return bound_; }
    uint16_t port() const { return port_; }

    bool send_to(uint16_t port, const Bytes& packet) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        return ::sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to)
               == static_cast<ssize_t>(packet.size());
    }

    // The next packet within `deadline`, and the port it came from; false when none came.
    bool receive(Bytes& packet, uint16_t& from_port, std::chrono::milliseconds deadline = std::chrono::seconds(2))
    {
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(deadline.count())) != 1) {
            return false;
        }
        packet.assign(2048, 0);
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t size = ::recvfrom(fd_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (size < 0) {
            return false;
        }
        packet.resize(static_cast<std::size_t>(size));
        from_port = ntohs(from.sin_port);
        return true;
    }

    // True when nothing arrives within `quiet`.
    bool stays_quiet(std::chrono::milliseconds quiet)
    {
        pollfd waiting{fd_, POLLIN, 0};
        return ::poll(&waiting, 1, static_cast<int>(quiet.count())) == 0;
    }

private:
    int fd_;
    bool bound_ = false;
    uint16_t port_ = 0;
};

// X-Plane's side: takes requests, remembers who asked, answers to that port.
class XplaneStandIn {
public:
    explicit XplaneStandIn(uint16_t port = 0) : socket_(port) {}

    bool is_bound() const { return socket_.is_bound(); }
    uint16_t port() const { return socket_.port(); }
    uint16_t client_port() const { return client_port_; }

    // Reads `count` requests (within the deadline each) and remembers the port they came from.
    std::vector<SeenRequest> requests(std::size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(2))
    {
        std::vector<SeenRequest> seen;
        Bytes packet;
        uint16_t from = 0;
        while (seen.size() < count && socket_.receive(packet, from, deadline)) {
            client_port_ = from;
            seen.push_back(read_request(packet));
        }
        return seen;
    }
    bool stays_quiet(std::chrono::milliseconds quiet) { return socket_.stays_quiet(quiet); }

    bool answer(const std::vector<Pair>& pairs, uint8_t fifth = ',') const
    {
        return socket_.send_to(client_port_, rref_answer(pairs, fifth));
    }
    bool send_raw(const Bytes& packet) const { return socket_.send_to(client_port_, packet); }

private:
    UdpSocket socket_;
    uint16_t client_port_ = 0;
};
