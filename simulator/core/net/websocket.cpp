#include "core/net/websocket.h"

#include <algorithm>
#include <cstring>

#include "core/text/outside_text.h"

namespace {

// RFC 6455, 1.3: the server proves it read the key by hashing it with this fixed GUID.
constexpr std::string_view ACCEPT_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

constexpr std::size_t CONTROL_PAYLOAD_MAX = 125;

uint32_t rotate_left(uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

// One 64-byte block into the running state.
void sha1_block(std::array<uint32_t, 5>& state, const uint8_t* block)
{
    std::array<uint32_t, 80> w{};
    for (std::size_t i = 0; i < 16; ++i) {
        w[i] = static_cast<uint32_t>(block[4 * i]) << 24 | static_cast<uint32_t>(block[4 * i + 1]) << 16 |
               static_cast<uint32_t>(block[4 * i + 2]) << 8 | static_cast<uint32_t>(block[4 * i + 3]);
    }
    for (std::size_t i = 16; i < 80; ++i) {
        w[i] = rotate_left(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (std::size_t i = 0; i < 80; ++i) {
        uint32_t f = 0;
        uint32_t k = 0;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t next = rotate_left(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotate_left(b, 30);
        b = a;
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_words(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Whether the comma-separated `list` holds `token` (any case): "keep-alive, Upgrade".
bool lists_token(std::string_view list, std::string_view token)
{
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (same_words(trimmed(list.substr(0, comma)), token)) {
            return true;
        }
        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    }
    return false;
}

}  // namespace

std::array<uint8_t, 20> sha1_digest(std::string_view data)
{
    std::array<uint32_t, 5> state = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    std::size_t whole = data.size() / 64 * 64;
    for (std::size_t at = 0; at < whole; at += 64) {
        sha1_block(state, bytes + at);
    }
    // The tail, 0x80, zeros, and the length in bits (big-endian) fill one or two last blocks.
    std::array<uint8_t, 128> tail{};
    const std::size_t rest = data.size() - whole;
    std::memcpy(tail.data(), bytes + whole, rest);
    tail[rest] = 0x80;
    const std::size_t tail_size = rest + 1 + 8 <= 64 ? 64 : 128;
    const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
    for (std::size_t i = 0; i < 8; ++i) {
        tail[tail_size - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    for (std::size_t at = 0; at < tail_size; at += 64) {
        sha1_block(state, tail.data() + at);
    }
    std::array<uint8_t, 20> digest{};
    for (std::size_t i = 0; i < 20; ++i) {
        digest[i] = static_cast<uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
    }
    return digest;
}

std::string base64_text(const uint8_t* data, std::size_t size)
{
    static constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((size + 2) / 3 * 4);
    for (std::size_t at = 0; at < size; at += 3) {
        const std::size_t have = std::min<std::size_t>(3, size - at);
        uint32_t group = static_cast<uint32_t>(data[at]) << 16;
        group |= have > 1 ? static_cast<uint32_t>(data[at + 1]) << 8 : 0;
        group |= have > 2 ? static_cast<uint32_t>(data[at + 2]) : 0;
        for (std::size_t i = 0; i < 4; ++i) {
            text += i <= have ? ALPHABET[(group >> (18 - 6 * i)) & 0x3F] : '=';
        }
    }
    return text;
}

std::string websocket_key(const std::array<uint8_t, 16>& nonce)
{
    return base64_text(nonce.data(), nonce.size());
}

std::string websocket_accept(std::string_view key)
{
    std::string joined(key);
    joined += ACCEPT_GUID;
    const std::array<uint8_t, 20> digest = sha1_digest(joined);
    return base64_text(digest.data(), digest.size());
}

std::string websocket_request(std::string_view host_port, std::string_view path, std::string_view key)
{
    std::string request;
    request.append("GET ").append(path).append(" HTTP/1.1\r\n");
    request.append("Host: ").append(host_port).append("\r\n");
    request.append("Upgrade: websocket\r\n");
    request.append("Connection: Upgrade\r\n");
    request.append("Sec-WebSocket-Key: ").append(key).append("\r\n");
    request.append("Sec-WebSocket-Version: 13\r\n\r\n");
    return request;
}

HandshakeStatus read_websocket_answer(std::string_view received,
                                      std::string_view key,
                                      std::size_t& header_size,
                                      std::string& error)
{
    // The bound holds however the answer was split into reads: a blank line past it is too late.
    const std::size_t end = received.find("\r\n\r\n");
    if (end == std::string_view::npos || end + 4 > WEBSOCKET_ANSWER_MAX) {
        if (end != std::string_view::npos || received.size() > WEBSOCKET_ANSWER_MAX) {
            error = "the server's answer has no end of headers within 4096 bytes";
            return HandshakeStatus::Refused;
        }
        return HandshakeStatus::NeedMore;
    }
    std::string_view headers = received.substr(0, end + 2);
    const std::size_t status_end = headers.find("\r\n");
    const std::string_view status = headers.substr(0, status_end);
    headers.remove_prefix(status_end + 2);
    if (status.substr(0, 9) != "HTTP/1.1 " || status.substr(9, 3) != "101") {
        error = "the server did not switch to a WebSocket: ";
        const std::string_view shown = status.substr(0, 80);
        append_escaped(error, shown.data(), shown.size());
        return HandshakeStatus::Refused;
    }
    bool upgrade = false;
    bool connection = false;
    bool accept = false;
    const std::string expected = websocket_accept(key);
    while (!headers.empty()) {
        const std::size_t line_end = headers.find("\r\n");
        const std::string_view line = headers.substr(0, line_end);
        headers.remove_prefix(line_end + 2);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string_view name = trimmed(line.substr(0, colon));
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (same_words(name, "upgrade")) {
            upgrade = same_words(value, "websocket");
        } else if (same_words(name, "connection")) {
            connection = lists_token(value, "upgrade");
        } else if (same_words(name, "sec-websocket-accept")) {
            accept = value == expected;
        }
    }
    if (!upgrade || !connection) {
        error = "the server's answer lacks Upgrade: websocket or Connection: Upgrade";
        return HandshakeStatus::Refused;
    }
    if (!accept) {
        error = "the server's Sec-WebSocket-Accept does not match the key";
        return HandshakeStatus::Refused;
    }
    header_size = end + 4;
    return HandshakeStatus::Accepted;
}

void append_websocket_frame(std::string& out,
                            WebSocketOpcode opcode,
                            std::string_view payload,
                            const std::array<uint8_t, 4>& mask)
{
    if (opcode == WebSocketOpcode::Close || opcode == WebSocketOpcode::Ping || opcode == WebSocketOpcode::Pong) {
        payload = payload.substr(0, CONTROL_PAYLOAD_MAX);
    }
    out += static_cast<char>(0x80 | static_cast<uint8_t>(opcode));
    const std::size_t size = payload.size();
    if (size < 126) {
        out += static_cast<char>(0x80 | size);
    } else if (size <= 0xFFFF) {
        out += static_cast<char>(0x80 | 126);
        out += static_cast<char>(size >> 8);
        out += static_cast<char>(size & 0xFF);
    } else {
        out += static_cast<char>(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8) {
            out += static_cast<char>((static_cast<uint64_t>(size) >> shift) & 0xFF);
        }
    }
    out.append(reinterpret_cast<const char*>(mask.data()), mask.size());
    for (std::size_t i = 0; i < size; ++i) {
        out += static_cast<char>(static_cast<uint8_t>(payload[i]) ^ mask[i % 4]);
    }
}

bool WebSocketReader::feed(const char* data, std::size_t size)
{
    if (error_ != nullptr) {
        return false;
    }
    if (consumed_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + consumed_, size_ - consumed_);
        size_ -= consumed_;
        consumed_ = 0;
    }
    if (size > buffer_.size() - size_) {
        fail("the server sent more than one message's worth unread");
        return false;
    }
    std::memcpy(buffer_.data() + size_, data, size);
    size_ += size;
    return true;
}

WebSocketEvent WebSocketReader::fail(const char* why)
{
    error_ = why;
    return WebSocketEvent::Error;
}

WebSocketEvent WebSocketReader::next(std::string_view& payload)
{
    while (error_ == nullptr) {
        const auto* at = reinterpret_cast<const uint8_t*>(buffer_.data() + consumed_);
        const std::size_t have = size_ - consumed_;
        if (have < 2) {
            return WebSocketEvent::None;
        }
        const bool fin = (at[0] & 0x80) != 0;
        const auto opcode = static_cast<WebSocketOpcode>(at[0] & 0x0F);
        if ((at[0] & 0x70) != 0) {
            return fail("the server set a reserved bit");
        }
        if ((at[1] & 0x80) != 0) {
            return fail("the server masked a frame");
        }
        uint64_t length = at[1] & 0x7F;
        std::size_t header = 2;
        if (length == 126 || length == 127) {
            const std::size_t width = length == 126 ? 2 : 8;
            if (have < 2 + width) {
                return WebSocketEvent::None;
            }
            length = 0;
            for (std::size_t i = 0; i < width; ++i) {
                length = length << 8 | at[2 + i];
            }
            header += width;
        }
        if (length > WEBSOCKET_MESSAGE_MAX) {
            return fail("the server sent a frame over 2048 bytes");
        }
        if (have < header + length) {
            return WebSocketEvent::None;
        }
        const std::string_view body(reinterpret_cast<const char*>(at) + header, static_cast<std::size_t>(length));
        consumed_ += header + static_cast<std::size_t>(length);

        switch (opcode) {
        case WebSocketOpcode::Ping:
        case WebSocketOpcode::Pong:
        case WebSocketOpcode::Close:
            if (!fin || length > CONTROL_PAYLOAD_MAX) {
                return fail("the server sent a fragmented or oversized control frame");
            }
            payload = body;
            return opcode == WebSocketOpcode::Ping   ? WebSocketEvent::Ping
                   : opcode == WebSocketOpcode::Pong ? WebSocketEvent::Pong
                                                     : WebSocketEvent::Close;
        case WebSocketOpcode::Text:
        case WebSocketOpcode::Binary:
            if (in_message_) {
                return fail("the server began a message inside another");
            }
            if (fin) {
                payload = body;
                return opcode == WebSocketOpcode::Text ? WebSocketEvent::Text : WebSocketEvent::Binary;
            }
            in_message_ = true;
            message_opcode_ = opcode;
            message_size_ = 0;
            break;
        case WebSocketOpcode::Continuation:
            if (!in_message_) {
                return fail("the server continued no message");
            }
            break;
        default:
            return fail("the server sent an unknown opcode");
        }
        // A fragment: joined into the message, which must stay within its bound.
        if (body.size() > message_.size() - message_size_) {
            return fail("the server sent a message over 2048 bytes");
        }
        std::memcpy(message_.data() + message_size_, body.data(), body.size());
        message_size_ += body.size();
        if (fin) {
            in_message_ = false;
            payload = std::string_view(message_.data(), message_size_);
            return message_opcode_ == WebSocketOpcode::Text ? WebSocketEvent::Text : WebSocketEvent::Binary;
        }
    }
    return WebSocketEvent::Error;
}

void WebSocketReader::reset()
{
    size_ = 0;
    consumed_ = 0;
    message_size_ = 0;
    in_message_ = false;
    error_ = nullptr;
}
