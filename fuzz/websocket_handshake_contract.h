// What reading any bytes as the server's answer to the WebSocket opening must give: more wanted
// only while no end of headers has come within the bound; an acceptance only of a 101 carrying the
// key's Sec-WebSocket-Accept, with the headers' size up to the blank line, which bytes after it
// do not change; a refusal as one printable line. The fuzz target aborts on a difference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/net/websocket.h"
#include "reader_contract.h"

namespace websocket_handshake_contract {

// The key of RFC 6455's example; its accept is "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=".
constexpr std::string_view KEY = "dGhlIHNhbXBsZSBub25jZQ==";

inline bool holds(const uint8_t* data, std::size_t size, bool& taken, std::string& why)
{
    const std::string_view received(reinterpret_cast<const char*>(data), size);
    std::size_t header_size = 0;
    std::string error;
    const HandshakeStatus status = read_websocket_answer(received, KEY, header_size, error);
    const std::size_t end = received.find("\r\n\r\n");
    taken = status == HandshakeStatus::Accepted;
    switch (status) {
    case HandshakeStatus::NeedMore:
        if (end != std::string_view::npos || size > WEBSOCKET_ANSWER_MAX) {
            why = "more wanted after the end of headers or past the bound";
            return false;
        }
        return true;
    case HandshakeStatus::Refused:
        if (!reader_contract::printable_line(error)) {
            why = "the refusal is not one printable line: " + error;
            return false;
        }
        break;
    case HandshakeStatus::Accepted:
        if (end == std::string_view::npos || header_size != end + 4 || header_size > WEBSOCKET_ANSWER_MAX ||
            received.substr(0, 12) != "HTTP/1.1 101" ||
            received.substr(0, header_size).find(websocket_accept(KEY)) == std::string_view::npos) {
            why = "accepted without a 101, the key's accept or the headers' end";
            return false;
        }
        break;
    }
    // A final answer stays what it is whatever comes after it.
    const std::string longer = std::string(received) + "\r\nX";
    std::size_t longer_size = 0;
    std::string longer_error;
    if (read_websocket_answer(longer, KEY, longer_size, longer_error) != status ||
        (taken && longer_size != header_size)) {
        why = "bytes after a final answer changed it";
        return false;
    }
    return true;
}

}  // namespace websocket_handshake_contract
