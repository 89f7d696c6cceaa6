// The WebSocket client's pure parts: SHA-1 and base64 against their published vectors and
// OpenSSL, the handshake's request and the check of the server's answer, frames out byte for
// byte, and frames in however they are cut.
#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "core/net/websocket.h"
#include "support/test_names.h"

namespace {

std::string hex(const std::array<uint8_t, 20>& digest)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : digest) {
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 0xF];
    }
    return text;
}

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (const int value : values) {
        out += static_cast<char>(value);
    }
    return out;
}

TEST(Sha1, MatchesThePublishedVectors)
{
    // FIPS 180 examples: empty, one block, two blocks (the padding spills), a million 'a'.
    EXPECT_EQ(hex(sha1_digest("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(hex(sha1_digest("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(hex(sha1_digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(hex(sha1_digest(std::string(1000000, 'a'))), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Sha1, AgreesWithOpenSslForEveryLengthAroundTheBlockEdges)
{
    std::mt19937 random(7);
    for (std::size_t size = 0; size < 200; ++size) {
        std::string data(size, '\0');
        for (char& c : data) {
            c = static_cast<char>(random());
        }
        std::array<uint8_t, 20> expected{};
        SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), expected.data());
        ASSERT_EQ(hex(sha1_digest(data)), hex(expected)) << "length " << size;
    }
}

TEST(Base64, MatchesTheRfcVectorsWithPadding)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\xfd", "//79"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64_text(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()), encoded) << plain;
    }
}

TEST(WebSocketHandshake, AcceptOfTheRfcSampleKey)
{
    // RFC 6455, 1.3.
    EXPECT_EQ(websocket_accept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    std::array<uint8_t, 16> nonce{};
    const std::string sample = "the sample nonce";
    std::copy(sample.begin(), sample.end(), nonce.begin());
    EXPECT_EQ(websocket_key(nonce), "dGhlIHNhbXBsZSBub25jZQ==");
}

TEST(WebSocketHandshake, RequestAsksForTheUpgradeOfThePath)
{
    EXPECT_EQ(websocket_request("127.0.0.1:5400", "/PropertyListener", "dGhlIHNhbXBsZSBub25jZQ=="),
              "GET /PropertyListener HTTP/1.1\r\n"
              "Host: 127.0.0.1:5400\r\n"
              "Upgrade: websocket\r\n"
              "Connection: Upgrade\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
              "Sec-WebSocket-Version: 13\r\n\r\n");
}

struct AnswerCase {
    const char* name;
    std::string answer;
    HandshakeStatus status;
};

const std::string KEY = "dGhlIHNhbXBsZSBub25jZQ==";
const std::string GOOD_ACCEPT = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

class WebSocketAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(WebSocketAnswer, IsReadAsExpected)
{
    std::size_t header_size = 0;
    std::string error;
    EXPECT_EQ(read_websocket_answer(GetParam().answer, KEY, header_size, error), GetParam().status) << error;
    if (GetParam().status == HandshakeStatus::Refused) {
        EXPECT_FALSE(error.empty());
    }
    if (GetParam().status == HandshakeStatus::Accepted) {
        EXPECT_EQ(GetParam().answer.substr(header_size), "\x81\x02hi");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    WebSocketAnswer,
    ::testing::Values(
        AnswerCase{"accepted_with_a_frame_behind",
                   "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Accept: " +
                       GOOD_ACCEPT + "\r\n\r\n\x81\x02hi",
                   HandshakeStatus::Accepted},
        AnswerCase{"header_names_in_any_case_and_a_token_list",
                   "HTTP/1.1 101 OK\r\nupgrade: WebSocket\r\nCONNECTION: keep-alive, upgrade\r\n"
                   "sec-websocket-accept:  " +
                       GOOD_ACCEPT + " \r\n\r\n\x81\x02hi",
                   HandshakeStatus::Accepted},
        AnswerCase{"headers_not_ended",
                   "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n",
                   HandshakeStatus::NeedMore},
        AnswerCase{"not_found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", HandshakeStatus::Refused},
        AnswerCase{"wrong_accept",
                   "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Accept: AAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n\r\n",
                   HandshakeStatus::Refused},
        AnswerCase{"no_upgrade_header",
                   "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " + GOOD_ACCEPT +
                       "\r\n\r\n",
                   HandshakeStatus::Refused},
        AnswerCase{"endless_headers", "HTTP/1.1 101 X\r\n" + std::string(5000, 'x'), HandshakeStatus::Refused},
        // Come in one read, a good answer whose blank line lies past the bound is still too long.
        AnswerCase{"headers_ended_past_the_bound",
                   "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nX-Pad: " +
                       std::string(4096, 'x') + "\r\nSec-WebSocket-Accept: " + GOOD_ACCEPT + "\r\n\r\n\x81\x02hi",
                   HandshakeStatus::Refused}),
    [](const auto& info) { return camel_name(info.param.name); });

TEST(WebSocketFrames, ClientTextIsMaskedAsTheRfcExample)
{
    // RFC 6455, 5.7: a masked "Hello".
    std::string out;
    append_websocket_frame(out, WebSocketOpcode::Text, "Hello", {0x37, 0xfa, 0x21, 0x3d});
    EXPECT_EQ(out, bytes({0x81, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58}));
}

TEST(WebSocketFrames, LengthsOver125TakeTheTwoByteForm)
{
    std::string out;
    append_websocket_frame(out, WebSocketOpcode::Text, std::string(300, 'a'), {0, 0, 0, 0});
    ASSERT_EQ(out.size(), 4u + 4u + 300u);
    EXPECT_EQ(out.substr(0, 4), bytes({0x81, 0xFE, 0x01, 0x2C}));
}

TEST(WebSocketFrames, ControlPayloadsStopAt125Bytes)
{
    std::string out;
    append_websocket_frame(out, WebSocketOpcode::Pong, std::string(200, 'p'), {1, 2, 3, 4});
    EXPECT_EQ(out.substr(0, 2), bytes({0x8A, 0x80 | 125}));
    EXPECT_EQ(out.size(), 2u + 4u + 125u);
}

// Every event of `stream` fed in pieces of `piece` bytes, as "kind:payload" words.
std::vector<std::string> events_of(const std::string& stream, std::size_t piece)
{
    WebSocketReader reader;
    std::vector<std::string> seen;
    for (std::size_t at = 0; at <= stream.size(); at += piece) {
        const std::string part = stream.substr(at, piece);
        EXPECT_TRUE(reader.feed(part.data(), part.size()));
        std::string_view payload;
        for (WebSocketEvent event = reader.next(payload); event != WebSocketEvent::None; event = reader.next(payload)) {
            const char* kind = event == WebSocketEvent::Text    ? "text"
                               : event == WebSocketEvent::Ping  ? "ping"
                               : event == WebSocketEvent::Pong  ? "pong"
                               : event == WebSocketEvent::Close ? "close"
                               : event == WebSocketEvent::Error ? "error"
                                                                : "binary";
            seen.push_back(std::string(kind) + ":" + std::string(payload));
            if (event == WebSocketEvent::Error) {
                return seen;
            }
        }
    }
    return seen;
}

TEST(WebSocketReader, FragmentsWithAPingBetweenJoinInAnyCut)
{
    const std::string stream = bytes({0x01, 0x03}) + "Hel" + bytes({0x89, 0x01}) + "!" + bytes({0x80, 0x02}) + "lo" +
                               bytes({0x81, 0x7E, 0x00, 0x80}) + std::string(128, 'z') +
                               bytes({0x88, 0x02, 0x03, 0xE8});
    const std::vector<std::string> expected = {
        "ping:!", "text:Hello", "text:" + std::string(128, 'z'), "close:" + bytes({0x03, 0xE8})};
    for (const std::size_t piece : {1u, 2u, 3u, 7u, 64u, 1000u}) {
        EXPECT_EQ(events_of(stream, piece), expected) << "pieces of " << piece;
    }
}

TEST(WebSocketReader, RefusesWhatAServerMayNotSend)
{
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"masked", bytes({0x81, 0x82, 1, 2, 3, 4, 'a', 'b'})},
        {"oversized", bytes({0x81, 0x7F, 0, 0, 0, 0, 0, 0, 0x10, 0})},
        {"stray continuation", bytes({0x80, 0x01}) + "x"},
        {"message inside a message", bytes({0x01, 0x01}) + "a" + bytes({0x81, 0x01}) + "b"},
        {"fragmented ping", bytes({0x09, 0x00})},
        {"reserved bit", bytes({0xC1, 0x00})},
        {"fragments over the bound",
         bytes({0x01, 0x7E, 0x07, 0xD0}) + std::string(2000, 'a') + bytes({0x80, 0x7E, 0x00, 0x64}) +
             std::string(100, 'b')},
    };
    for (const auto& [name, stream] : cases) {
        const std::vector<std::string> seen = events_of(stream, stream.size());
        ASSERT_FALSE(seen.empty()) << name;
        EXPECT_EQ(seen.back().substr(0, 6), "error:") << name;
    }
}

TEST(WebSocketReader, RoomAlwaysHoldsTheRestOfAFrame)
{
    WebSocketReader reader;
    const std::string frame = bytes({0x81, 0x7E, 0x08, 0x00}) + std::string(2048, 'm');
    std::size_t texts = 0;
    // Three frames fed in reads as large as room() allows: never refused, every message whole.
    std::string stream = frame + frame + frame;
    while (!stream.empty()) {
        const std::size_t take = std::min(reader.room(), stream.size());
        ASSERT_GT(take, 0u);
        ASSERT_TRUE(reader.feed(stream.data(), take));
        stream.erase(0, take);
        std::string_view payload;
        while (reader.next(payload) == WebSocketEvent::Text) {
            EXPECT_EQ(payload.size(), 2048u);
            ++texts;
        }
    }
    EXPECT_EQ(texts, 3u);
}

}  // namespace
