// Every message that shows bytes from outside (a file, a script, a peer on the network, a command
// line) shows them printable: a byte that is no printable ASCII comes out as \xHH (CR as \r), so
// no message can clear a terminal, hide what follows or end its line early. Each builder is fed
// each hostile piece where the message quotes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/formats/flight_log.h"
#include "core/formats/profile.h"
#include "core/inputs/source_opening.h"
#include "core/instrument/instrument_memory.h"
#include "core/instrument/serial_line.h"
#include "core/net/feed.h"
#include "core/net/property_listener.h"
#include "core/net/websocket.h"
#include "core/net/xplane_packets.h"
#include "core/pictures/frame_image.h"
#include "core/pictures/png_codec.h"
#include "core/report/sentence_decoder.h"
#include "core/script/script_reader.h"
#include "core/script/script_verdicts.h"
#include "core/text/outside_text.h"

namespace {

// Crosses a table of awkward byte strings with a table of functions that each provoke one message,
// and checks every resulting message byte by byte. Each builder places the bytes in an input meant
// to be refused or not matched, and returns the text that the code under test produced. all_cases
// pairs the two tables by pointer, and the parameterised test runs once per pair, so a new row in
// either table is covered without further code. A separate test at the end pins the exact escaped
// spelling, which the byte check alone would not notice.
struct Hostile {
    const char* name;
    std::string bytes;
};

// The Nul entry gives its length because a string built from the bare literal would stop at the
// null and hold only "a".
const std::vector<Hostile> HOSTILE = {
    {"ClearScreen", "\x1b[2J"},
    {"Nul", std::string("a\0b", 3)},
    {"CarriageReturn", "ok\rFAIL"},
    {"LineFeed", "one\ntwo"},
    {"Delete", "x\x7fy"},
    {"BadUtf8", "\xff\xfe"},
    {"CutUtf8", "\xc3"},
    {"Bell", "\a"},
};

// Bytes that must be what a script or file says, with `bytes` where the message quotes them.
using Builder = std::function<std::string(const std::string& bytes)>;

// The name becomes part of a test name, so it must be unique in its table and use only letters,
// digits and underscores.
struct MessageBuilder {
    const char* name;
    Builder build;
};

// True only if the line was read as a command; otherwise the reader's message is in error. A
// command keeps views into the line, so a caller that uses the command afterwards must keep the
// string alive. Callers that want only the error can pass a temporary.
bool take_line(const std::string& line, ScriptCommand& command, std::string& error)
{
    static constexpr ScriptDialect dialect{ScriptProgram::Runner, nullptr};
    return read_script_line(line, dialect, command, error) == ScriptLineKind::Command;
}

// A PNG whose first chunk after the signature is of type `type` (4 bytes) with a wrong CRC.
std::string png_with_chunk_type(const std::string& bytes)
{
    // A chunk type is exactly four bytes, so short pieces are filled up from "IHDR" and long ones
    // are cut. The single bell byte becomes the bell and "IHD", while "one\ntwo" becomes "one\n",
    // which still holds its line feed.
    std::string type = (bytes + "IHDR").substr(0, 4);
    std::string png = "\x89PNG\r\n\x1a\n";
    // Four bytes of zero length, the type, no data, then four zero bytes where the CRC belongs.
    // The explicit counts are needed because the literals consist of nulls.
    png += std::string("\0\0\0\0", 4) + type + std::string("\0\0\0\0", 4);
    return png;
}

const std::vector<MessageBuilder> BUILDERS = {
    {"WebSocketStatusLine",
     [](const std::string& bytes) {
         std::size_t header_size = 0;
         std::string error;
         // A 200 answer is no switch of protocols, so the handshake is refused and the status line
         // with the bytes is quoted.
         read_websocket_answer("HTTP/1.1 200 " + bytes + "\r\n\r\n", "key", header_size, error);
         return error;
     }},
    {"PngChunkType",
     [](const std::string& bytes) {
         PngImage image;
         std::string error;
         png_decode(png_with_chunk_type(bytes), image, error);
         return error;
     }},
    {"PngFrame",
     [](const std::string& bytes) {
         LcdFrame frame;
         std::string error;
         frame_from_png(png_with_chunk_type(bytes), frame, error);
         return error;
     }},
    {"PbmFrame",
     [](const std::string& bytes) {
         LcdFrame frame;
         std::string error;
         // The header is complete, with the size on its second line, so the bytes stand where the
         // pixels should begin.
         frame_from_pbm("P1\n114 64\n" + bytes, frame, error);
         return error;
     }},
    {"ScriptUnknownCommand",
     [](const std::string& bytes) {
         ScriptCommand command;
         std::string error;
         // The leading x makes the word start with an ordinary letter, so the bytes are quoted as
         // part of an unknown command.
         take_line("x" + bytes, command, error);
         return error;
     }},
    {"ScriptUnknownField",
     [](const std::string& bytes) {
         ScriptCommand command;
         std::string error;
         take_line("expect f" + bytes + " == 1", command, error);
         return error;
     }},
    {"ScriptBadPattern",
     [](const std::string& bytes) {
         ScriptCommand command;
         std::string error;
         // The group is opened and not closed, so the pattern is invalid whatever bytes follow.
         take_line("expect text (" + bytes, command, error);
         return error;
     }},
    {"ExpectTextFailure",
     [](const std::string& bytes) {
         ScriptCommand command;
         std::string error;
         // A pattern of the bytes and a letter the blank LCD never shows.
         const std::string line = "expect text Q" + bytes;  // the command keeps views into it
         if (!take_line(line, command, error)) {
             // A line the reader refuses gives its error instead, and that text then goes through
             // the same byte check.
             return "not read: " + error;
         }
         return expect_text_failure(command);
     }},
    {"WaitTextFailure",
     [](const std::string& bytes) {
         ScriptCommand command;
         std::string error;
         // The line is a named variable because wait_text_failure reads the command after
         // take_line has returned; a temporary would be gone by then and its views would dangle.
         const std::string line = "wait text Q" + bytes + " within 3";  // the command keeps views into it
         if (!take_line(line, command, error)) {
             return "not read: " + error;
         }
         return wait_text_failure(command);
     }},
    {"ExpectSelectedFailure",
     [](const std::string& bytes) {
         ScriptCommand command;
         std::string error;
         const std::string line = "expect selected Q" + bytes;  // the command keeps views into it
         if (!take_line(line, command, error)) {
             return "not read: " + error;
         }
         return expect_selected_failure(command);
     }},
    {"ExpectSerialBeforeAnySentence",
     [](const std::string& bytes) {
         // Nothing has been noted in this watch, so the message is the one for a pattern that no
         // sentence has yet been compared with.
         SentenceWatch none;
         return expect_serial_failure(bytes, none);
     }},
    {"ExpectSerialOtherSentence",
     [](const std::string& bytes) {
         SentenceWatch watch;
         // The sentence goes in as a C string, so the Nul piece ends it after "#AL a". The pattern
         // on the next line is a std::string and keeps all its bytes.
         watch.note(("#AL " + bytes).c_str());
         return expect_serial_failure("#AL +00000T+25E4\\r" + bytes, watch);
     }},
    {"WaitSerialFailure",
     [](const std::string& bytes) {
         SentenceWatch watch;
         watch.note(bytes.c_str());
         return wait_serial_failure(bytes, 3, watch);
     }},
    {"FlightgearHost",
     [](const std::string& bytes) {
         FlightgearWebHost host;
         std::string error;
         // The trailing x spoils the port number, so the address is refused even where the host
         // part might be accepted.
         parse_flightgear_web_host(bytes + ":5400x", host, error);
         return error;
     }},
    {"FlightgearHostName",
     [](const std::string& bytes) {
         FlightgearWebHost host;
         std::string error;
         parse_flightgear_web_host(bytes, host, error);
         return error;
     }},
    {"FeedAddress",
     [](const std::string& bytes) {
         FeedAddress address;
         std::string error;
         parse_feed_address(bytes + ":55", address, error);
         return error;
     }},
    {"XplaneHost",
     [](const std::string& bytes) {
         XplaneHost host;
         std::string error;
         // Here the bytes take the place of the port, behind a plain host name.
         parse_xplane_host("h:" + bytes, host, error);
         return error;
     }},
    {"Port",
     [](const std::string& bytes) {
         uint16_t port = 0;
         std::string error;
         read_port(bytes, "expected a port", port, error);
         return error;
     }},
    {"LineSettings",
     [](const std::string& bytes) {
         LineSettings settings;
         std::string error;
         // The speed before the comma is well formed, so the bytes are what the parser stumbles
         // over.
         parse_line_settings("9600," + bytes, settings, error);
         return error;
     }},
    {"ReplayOpening", [](const std::string& bytes) { return replay_error(bytes + ".csv", "no two usable rows"); }},
    {"ProfileOpening", [](const std::string& bytes) { return profile_error(bytes + ".txt", "no steps"); }},
    {"CsvCell",
     [](const std::string& bytes) {
         // The bytes appear as a whole cell in the first row and behind an x in the second, which
         // cannot be read as a number. A piece holding a line break also splits its row.
         const FlightLogRead read = read_csv("time_s,pressure_hpa\n0," + bytes + "\n1,x" + bytes + "\n");
         std::string all = read.error;
         // A bad row may be reported in the error or in a skip message, so both are joined and
         // checked as one text.
         for (const std::string& skip : read.log.skip_messages) {
             all += skip;
         }
         return all;
     }},
    {"IgcRecord",
     [](const std::string& bytes) {
         // The bytes follow the B that opens a fix record, where the time of day belongs, so the
         // record is malformed.
         const FlightLogRead read = read_igc("AXXX\nB" + bytes + "1234560000000N00000000EA0000000000\n");
         std::string all = read.error;
         for (const std::string& skip : read.log.skip_messages) {
             all += skip;
         }
         return all;
     }},
    {"ProfileStep", [](const std::string& bytes) { return read_profile("hold " + bytes + " ft for 10 s\n").error; }},
    {"ProfileWord", [](const std::string& bytes) { return read_profile("x" + bytes + "\n").error; }},
    {"DecodedSentence", [](const std::string& bytes) { return decode_sentence(bytes + "\r").error; }},
    {"DecodedSentenceBody", [](const std::string& bytes) { return decode_sentence("#AL " + bytes + "\r").error; }},
    {"MemoryFirstLine",
     [](const std::string& bytes) {
         const InstrumentMemoryRead read = read_instrument_memory(bytes + "\nmore\n");
         // The note and the foreign text are joined so that the check covers both.
         return read.note + read.foreign;
     }},
};

struct Case {
    const MessageBuilder* builder;
    const Hostile* hostile;
};

std::vector<Case> all_cases()
{
    std::vector<Case> cases;
    for (const MessageBuilder& builder : BUILDERS) {
        for (const Hostile& hostile : HOSTILE) {
            // Pointers into the two tables stay valid because both are const and keep their
            // elements in place for the whole run.
            cases.push_back({&builder, &hostile});
        }
    }
    return cases;
}

class MessageEscaping : public ::testing::TestWithParam<Case> {};

TEST_P(MessageEscaping, LetsNoByteThroughThatIsNotPrintableAscii)
{
    const Case& c = GetParam();
    const std::string message = c.builder->build(c.hostile->bytes);
    // An empty message would pass the loop below without a single comparison, so it has to fail
    // here.
    ASSERT_FALSE(message.empty()) << "the input was refused with no message, or taken";
    for (std::size_t i = 0; i < message.size(); ++i) {
        // Plain char may be signed, and 0xFF would then read as -1 and be printed wrongly in the
        // failure text. The accepted range is 0x20 to 0x7E, which leaves out the delete byte 0x7F.
        const auto byte = static_cast<unsigned char>(message[i]);
        ASSERT_TRUE(byte >= 0x20 && byte < 0x7F)
            << "byte " << i << " is 0x" << std::hex << int{byte} << " in: " << shown_as_written(message);
    }
}

INSTANTIATE_TEST_SUITE_P(Builders,
                         MessageEscaping,
                         ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Gives names such as PngFrame_Nul, so a failing pair can be read
                             // from the test name and picked with a filter.
                             return std::string(info.param.builder->name) + "_" + info.param.hostile->name;
                         });

TEST(MessageEscaping, ShowsAControlByteAsItsHexAndKeepsWhatWasWritten)
{
    // shown_as_written leaves an existing backslash single, so a pattern reads as it was typed;
    // only the escape byte and the carriage return change.
    EXPECT_EQ(shown_as_written("^#AL \\+0\x1b[2J\r"), "^#AL \\+0\\x1b[2J\\r");
    std::string escaped;
    // append_escaped doubles the backslash, so a literal one cannot be mistaken for the start of
    // an escape. The count of 5 covers a, the backslash, b, 0x7F and 0xFF.
    append_escaped(escaped, "a\\b\x7f\xff", 5);
    EXPECT_EQ(escaped, "a\\\\b\\x7f\\xff");
    std::size_t header_size = 0;
    std::string error;
    // The quoted status line stops before its own line ending, so no \r appears at the end of the
    // message.
    ASSERT_EQ(read_websocket_answer("HTTP/1.1 404 \x1b[2JGone\r\n\r\n", "key", header_size, error),
              HandshakeStatus::Refused);
    EXPECT_EQ(error, "the server did not switch to a WebSocket: HTTP/1.1 404 \\x1b[2JGone");
}

}  // namespace
