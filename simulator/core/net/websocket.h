// The client side of a WebSocket (RFC 6455) as pure functions over bytes: the opening handshake
// (an HTTP Upgrade request and the check of the server's Sec-WebSocket-Accept, which needs SHA-1
// and base64) and the framing (masked text frames out; text, ping, pong and close in, fragmented
// or split across reads). No I/O: the FlightGear web client owns the socket and hands bytes here.
// Qt-free, so zr50-run (built without Qt) and the window share one client.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The 20-byte SHA-1 digest (FIPS 180-4) of `data`.
std::array<uint8_t, 20> sha1_digest(std::string_view data);
// Standard base64 (RFC 4648) with '=' padding.
std::string base64_text(const uint8_t* data, std::size_t size);

// The Sec-WebSocket-Key for 16 random bytes: their base64, 24 characters.
std::string websocket_key(const std::array<uint8_t, 16>& nonce);
// What the server must answer to `key`: base64 of SHA-1 of the key and the protocol's GUID.
std::string websocket_accept(std::string_view key);

// The GET request that asks `host_port` ("127.0.0.1:5400") to upgrade `path` to a WebSocket.
std::string websocket_request(std::string_view host_port, std::string_view path, std::string_view key);

// An answer longer than this without its blank line is not a WebSocket server's.
constexpr std::size_t WEBSOCKET_ANSWER_MAX = 4096;

enum class HandshakeStatus : uint8_t {
    NeedMore,  // the blank line that ends the headers has not come yet
    Accepted,  // 101, Upgrade: websocket, Connection: Upgrade, the right Sec-WebSocket-Accept
    Refused,   // anything else: `error` says what
};
// Reads the server's answer from the start of `received`. On Accepted, `header_size` is the
// bytes up to and including the blank line: what follows is already frames.
HandshakeStatus read_websocket_answer(std::string_view received,
                                      std::string_view key,
                                      std::size_t& header_size,
                                      std::string& error);

enum class WebSocketOpcode : uint8_t {
    Continuation = 0x0,
    Text = 0x1,
    Binary = 0x2,
    Close = 0x8,
    Ping = 0x9,
    Pong = 0xA,
};

// Appends one client frame (FIN set, masked with `mask` as a client must) carrying `payload`.
// Control frames (close, ping, pong) carry at most 125 bytes; a longer payload is cut there.
void append_websocket_frame(std::string& out,
                            WebSocketOpcode opcode,
                            std::string_view payload,
                            const std::array<uint8_t, 4>& mask);

// The largest message taken from the server; a longer one ends the connection.
constexpr std::size_t WEBSOCKET_MESSAGE_MAX = 2048;

// What the server sent, one event at a time.
enum class WebSocketEvent : uint8_t {
    None,    // nothing whole yet: read more
    Text,    // a whole text message (its fragments joined)
    Binary,  // a whole binary message: not what a property listener sends
    Ping,    // answer with a pong carrying `payload`
    Pong,
    Close,  // the server closes: answer with a close, then end the connection
    Error,  // a protocol fault (masked server frame, oversized or bad fragments): end the connection
};

// Frames from the server, fed as they come in reads of any size. Bounded: it holds at most one
// frame beyond a message being assembled, both within WEBSOCKET_MESSAGE_MAX.
class WebSocketReader {
public:
    // Takes received bytes; false, and an Error from next(), when more than one whole frame
    // waits unread (the server broke the bound).
    bool feed(const char* data, std::size_t size);
    // How many bytes feed takes now: never less than one whole frame once next() has returned
    // None, so a reader that reads at most this much never overflows.
    std::size_t room() const { return buffer_.size() - (size_ - consumed_); }
    // The next event. For Text, Binary, Ping, Pong and Close, `payload` holds its bytes until the
    // next call to feed or next. After Error, every call returns Error until reset.
    WebSocketEvent next(std::string_view& payload);
    // Back to a new connection's start.
    void reset();
    // Why the last Error came, for the status line.
    const char* error() const { return error_; }

private:
    WebSocketEvent fail(const char* why);

    // One frame header (2..14 bytes) and one payload of WEBSOCKET_MESSAGE_MAX, twice over, so a
    // read that ends mid-frame always has room for the rest.
    std::array<char, 2 * (WEBSOCKET_MESSAGE_MAX + 14)> buffer_{};
    std::size_t size_ = 0;      // bytes held
    std::size_t consumed_ = 0;  // bytes of frames already returned, dropped at the next feed
    std::array<char, WEBSOCKET_MESSAGE_MAX> message_{};
    std::size_t message_size_ = 0;
    bool in_message_ = false;  // fragments of a message have come, its last has not
    WebSocketOpcode message_opcode_ = WebSocketOpcode::Text;
    const char* error_ = nullptr;
};
