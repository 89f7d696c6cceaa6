// Sends datagrams to 127.0.0.1:port, as a flight simulator would.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

class UdpSender {
public:
    explicit UdpSender(uint16_t port) : fd_(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        to_.sin_family = AF_INET;
        to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to_.sin_port = htons(port);
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
    ~UdpSender() { ::close(fd_); }
    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;

    // False when the sender's own buffer was full (non-blocking).
    bool send(const char* data, std::size_t size)
    {
        return ::sendto(fd_, data, size, 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_)
               == static_cast<ssize_t>(size);
    }
    bool send(const std::string& text) { return send(text.data(), text.size()); }

private:
    int fd_;
    sockaddr_in to_{};
};
