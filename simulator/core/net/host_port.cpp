#include "core/net/host_port.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/text/outside_text.h"

namespace {

constexpr std::size_t HOST_MAX = 253;  // the longest DNS name

bool is_host_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

}  // namespace

bool parse_host_port(
    std::string_view text, const HostPort& defaults, std::string_view example, HostPort& out, std::string& error)
{
    const std::string expected = "expected [HOST][:PORT], such as " + std::string(example);
    HostPort parsed = defaults;
    std::string_view name = text;
    const std::size_t colon = text.rfind(':');
    if (colon != std::string_view::npos) {
        name = text.substr(0, colon);
        if (!read_port(text.substr(colon + 1), expected, parsed.port, error)) {
            return false;
        }
    }
    if (!name.empty()) {
        const bool valid = name.size() <= HOST_MAX && std::all_of(name.begin(), name.end(), is_host_char) &&
                           name.front() != '.' && name.front() != '-';
        if (!valid) {
            error = "host " + quote_text(name) + " is not a host name or IPv4 address: " + expected;
            return false;
        }
        parsed.host = std::string(name);
    }
    out = parsed;
    return true;
}

std::string host_port_text(const HostPort& host)
{
    return host.host + ':' + std::to_string(host.port);
}

bool resolve_ipv4(const std::string& host, int socket_type, uint32_t& ipv4, std::string& error)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = socket_type;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (status != 0 || found == nullptr) {
        error = "cannot find the IPv4 address of " + host + ": " +
                (status == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(status));
        if (found != nullptr) {
            ::freeaddrinfo(found);
        }
        return false;
    }
    ipv4 = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return true;
}
