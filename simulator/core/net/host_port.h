// "[HOST][:PORT]": how a live source on the network is named (X-Plane, FlightGear's web server),
// read the same way for both, with the same words for what is wrong.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct HostPort {
    std::string host;  // a dotted IPv4 address or a host name
    uint16_t port = 0;
};

// "" is `defaults`, "sim.local" is sim.local at the default port, ":49010" is the default host at
// 49010. HOST is letters, digits, '.', '-' and '_' (not leading with '.' or '-'), at most 253 of
// them. On false `error` is one line ending in "expected [HOST][:PORT], such as EXAMPLE" and `out`
// is untouched.
bool parse_host_port(
    std::string_view text, const HostPort& defaults, std::string_view example, HostPort& out, std::string& error);
// "127.0.0.1:49000".
std::string host_port_text(const HostPort& host);

// `host` (a dotted address or a name) to an IPv4 address in host byte order, for a socket of
// `socket_type` (SOCK_DGRAM, SOCK_STREAM); false with one line in `error`.
bool resolve_ipv4(const std::string& host, int socket_type, uint32_t& ipv4, std::string& error);
