#include "core/net/udp_endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string bind_error(int cause, const std::string& where)
{
    switch (cause) {
    case EADDRINUSE:
        return where + " is already in use by another program";
    case EADDRNOTAVAIL:
        return where + ": the address is not one of this machine's";
    case EACCES:
        return where + ": no permission to listen on that port";
    default:
        return "cannot listen on " + where + ": " + std::strerror(cause);
    }
}

}  // namespace

std::string ipv4_address_text(uint32_t ipv4, uint16_t port)
{
    std::array<char, 24> text{};
    std::snprintf(text.data(),
                  text.size(),
                  "%u.%u.%u.%u:%u",
                  (ipv4 >> 24) & 0xffu,
                  (ipv4 >> 16) & 0xffu,
                  (ipv4 >> 8) & 0xffu,
                  ipv4 & 0xffu,
                  static_cast<unsigned>(port));
    return text.data();
}

UdpEndpoint::~UdpEndpoint()
{
    close();
}

bool UdpEndpoint::open(uint32_t ipv4, uint16_t port, std::string& error)
{
    close();
    // Non-blocking: a poll must never wait for the network. The receive buffer keeps the
    // system's default (some hundred kB): a few hundred datagrams, more than a cycle needs.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("cannot make a UDP socket: ") + std::strerror(errno);
        return false;
    }
    sockaddr_in bind_to{};
    bind_to.sin_family = AF_INET;
    bind_to.sin_addr.s_addr = htonl(ipv4);
    bind_to.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&bind_to), sizeof bind_to) < 0) {
        error = bind_error(errno, ipv4_address_text(ipv4, port));
        ::close(fd);
        return false;
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) < 0) {
        error = std::string("cannot read the bound address: ") + std::strerror(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    bound_ipv4_ = ntohl(bound.sin_addr.s_addr);
    bound_port_ = ntohs(bound.sin_port);
    return true;
}

void UdpEndpoint::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
    bound_ipv4_ = 0;
    bound_port_ = 0;
}

bool UdpEndpoint::receive(uint8_t* buffer, std::size_t capacity, UdpDatagram& datagram)
{
    if (fd_ < 0) {
        return false;
    }
    for (;;) {
        sockaddr_in from{};
        iovec part{buffer, capacity};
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
            return false;  // EAGAIN: nothing more waiting
        }
        datagram.size = static_cast<std::size_t>(size);
        datagram.truncated = (message.msg_flags & MSG_TRUNC) != 0;
        datagram.from_ipv4 = from.sin_family == AF_INET ? ntohl(from.sin_addr.s_addr) : 0;
        datagram.from_port = from.sin_family == AF_INET ? ntohs(from.sin_port) : 0;
        return true;
    }
}

bool UdpEndpoint::send_to(uint32_t ipv4, uint16_t port, const void* bytes, std::size_t size) const noexcept
{
    if (fd_ < 0) {
        return false;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(ipv4);
    to.sin_port = htons(port);
    const ssize_t sent = ::sendto(fd_, bytes, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent == static_cast<ssize_t>(size);
}
