// The UDP ground under both live feeds (the plain feed's receiver and the X-Plane client): a
// non-blocking socket bound to an IPv4 address and port, a receive loop bounded per poll, and the
// count of rejected datagrams by kind. Polled at every event point, it never waits for the network
// and allocates nothing per datagram. Qt-free.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// Datagrams refused by a reader, counted by kind (an enum whose values are 0..KINDS-1).
template <class Kind, std::size_t KINDS>
class RejectCounts {
public:
    void count(Kind kind)
    {
        ++total_;
        const auto index = static_cast<std::size_t>(kind);
        if (index < by_kind_.size()) {
            ++by_kind_[index];
        }
    }
    void clear()
    {
        total_ = 0;
        by_kind_ = {};
    }
    uint64_t total() const { return total_; }
    uint64_t of(Kind kind) const
    {
        const auto index = static_cast<std::size_t>(kind);
        return index < by_kind_.size() ? by_kind_[index] : 0;
    }

private:
    uint64_t total_ = 0;
    std::array<uint64_t, KINDS> by_kind_{};
};

// One datagram as the receive loop hands it over.
struct UdpDatagram {
    std::size_t size = 0;    // the bytes in the buffer
    bool truncated = false;  // longer than the buffer: cut to it
    uint32_t from_ipv4 = 0;  // the sender, host byte order
    uint16_t from_port = 0;
};

class UdpEndpoint {
public:
    UdpEndpoint() = default;
    ~UdpEndpoint();
    UdpEndpoint(const UdpEndpoint&) = delete;
    UdpEndpoint& operator=(const UdpEndpoint&) = delete;

    // Binds a non-blocking socket to `ipv4`:`port` (host byte order; port 0 takes a free one);
    // closes any previous one first. On false, `error` is one line naming the address.
    bool open(uint32_t ipv4, uint16_t port, std::string& error);
    void close();
    bool is_open() const { return fd_ >= 0; }
    // The address and port bound; 0 while closed.
    uint32_t bound_ipv4() const { return bound_ipv4_; }
    uint16_t bound_port() const { return bound_port_; }

    // Reads at most `most` waiting datagrams into `buffer`, one after another, handing each to
    // `take(const UdpDatagram&)`; stops early when nothing more waits. Returns how many were read.
    template <class Take>
    std::size_t drain(std::size_t most, uint8_t* buffer, std::size_t capacity, Take take)
    {
        std::size_t read = 0;
        UdpDatagram datagram;
        while (read < most && receive(buffer, capacity, datagram)) {
            ++read;
            take(datagram);
        }
        return read;
    }

    // Sends `size` bytes to `ipv4`:`port`; whether the socket took them whole. Only sendto: safe
    // in a signal handler.
    bool send_to(uint32_t ipv4, uint16_t port, const void* bytes, std::size_t size) const noexcept;

private:
    // One waiting datagram; false when none waits (or a fault the next poll meets again).
    bool receive(uint8_t* buffer, std::size_t capacity, UdpDatagram& datagram);

    int fd_ = -1;
    uint32_t bound_ipv4_ = 0;
    uint16_t bound_port_ = 0;
};

// "127.0.0.1:5505".
std::string ipv4_address_text(uint32_t ipv4, uint16_t port);
