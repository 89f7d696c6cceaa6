// X-Plane's UDP dataref output, as plain functions from bytes to records and back: no I/O here.
//
// Any program may ask X-Plane (on its UDP port, 49000 by default) to send chosen datarefs at a
// chosen rate. The client sends one RREF request per dataref; X-Plane then answers, at that rate,
// to the address and port the request came from, with RREF packets carrying (index, value) pairs.
// Every number on the wire is little endian (X-Plane runs on little-endian machines only and
// sends its memory as it is); values are IEEE 754 single precision whatever the dataref's type.
//
// Request, 413 bytes:
//     offset  size  field
//      0       5    "RREF\0"      tag, NUL-terminated
//      5       4    int32 freq    answers a second; 0 stops this dataref
//      9       4    int32 index   the client's own number for the dataref, echoed in every answer
//     13     400    char path[]   dataref path, NUL-terminated and NUL-padded to 400 bytes
//
// Answer, 5 + 8 x N bytes (N >= 1):
//      0       4    "RREF"        tag
//      4       1    one byte      ',' in current versions; others have sent 'O' or NUL: not checked
//      5 + 8i  4    int32 index   as asked
//      9 + 8i  4    float32 value
// X-Plane may put the values of several datarefs asked at the same rate into one answer, or send
// them in several; the order of the pairs is not promised.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::size_t XPLANE_TAG_SIZE = 5;
constexpr std::size_t XPLANE_PATH_FIELD = 400;
constexpr std::size_t XPLANE_REQUEST_SIZE = XPLANE_TAG_SIZE + 4 + 4 + XPLANE_PATH_FIELD;  // 413
constexpr std::size_t XPLANE_PAIR_SIZE = 8;
// The client asks three datarefs; room for many more, so an answer carrying extra pairs (a
// future version, or another client's indices) is still read and its unknown pairs skipped.
constexpr std::size_t XPLANE_ANSWER_PAIRS_MAX = 64;
constexpr std::size_t XPLANE_ANSWER_MAX = XPLANE_TAG_SIZE + XPLANE_PAIR_SIZE * XPLANE_ANSWER_PAIRS_MAX;  // 517

using XplaneRequest = std::array<uint8_t, XPLANE_REQUEST_SIZE>;

// One RREF request. False (and `request` untouched) for a path that is empty, holds a NUL, or
// leaves no room for its terminating NUL in the 400-byte field.
bool build_xplane_request(int32_t rate_per_second, int32_t index, std::string_view dataref, XplaneRequest& request);

struct XplaneValue {
    int32_t index = 0;
    float value = 0;
};

struct XplaneAnswer {
    std::array<XplaneValue, XPLANE_ANSWER_PAIRS_MAX> values{};
    std::size_t count = 0;  // pairs in `values`, in the packet's order
};

// Why a packet is not taken; checked in this order. A packet is taken whole or not at all.
enum class XplaneReject : uint8_t {
    TooLong,      // over XPLANE_ANSWER_MAX bytes
    TooShort,     // less than the tag and one pair (13 bytes)
    NotRref,      // another tag (X-Plane's DATA, BECN... or anything else)
    PartialPair,  // the bytes after the tag are not whole 8-byte pairs
    NotFinite,    // a value is NaN or infinite
};
constexpr std::size_t XPLANE_REJECT_KINDS = 5;

// "too_long", "too_short", "not_rref", "partial_pair", "not_finite".
const char* xplane_reject_name(XplaneReject reject);

// Reads one RREF answer. On false, `reject` says why and `answer` is untouched.
bool read_xplane_answer(const uint8_t* data, std::size_t size, XplaneAnswer& answer, XplaneReject& reject);

// What the instrument takes from X-Plane: its three inputs.
enum class XplaneChannel : uint8_t {
    PressureAltitude,  // ft against 1013.25 hPa: becomes static pressure through the standard atmosphere
    VerticalSpeed,     // ft/min, climb positive
    OutsideAirTemp,    // degrees C
};
constexpr std::size_t XPLANE_CHANNELS = 3;

struct XplaneDataref {
    XplaneChannel channel;
    int32_t index;  // what the client asks it under; 0 is left out so a zeroed pair is never taken
    const char* path;
};

inline constexpr std::array<XplaneDataref, XPLANE_CHANNELS> XPLANE_DATAREFS = {{
    {XplaneChannel::PressureAltitude, 1, "sim/flightmodel2/position/pressure_altitude"},
    {XplaneChannel::VerticalSpeed, 2, "sim/cockpit2/gauges/indicators/vvi_fpm_pilot"},
    {XplaneChannel::OutsideAirTemp, 3, "sim/cockpit2/temperature/outside_air_temp_degc"},
}};

// Answers a second asked for each dataref: one per instrument cycle.
constexpr int32_t XPLANE_RATE_PER_SECOND = 20;

// The dataref asked under `index`, or nullptr.
const XplaneDataref* xplane_dataref_for_index(int32_t index);

// Where X-Plane listens, as the user names it.
constexpr uint16_t XPLANE_DEFAULT_PORT = 49000;
constexpr const char* XPLANE_DEFAULT_HOST = "127.0.0.1";

struct XplaneHost {
    std::string host = XPLANE_DEFAULT_HOST;  // dotted IPv4 address or a host name
    uint16_t port = XPLANE_DEFAULT_PORT;
};

// "[HOST][:PORT]": "" is 127.0.0.1:49000, "sim.local" is sim.local:49000, ":49010" is
// 127.0.0.1:49010. HOST is letters, digits, '.', '-' and '_' (a name or a dotted address);
// PORT is 1..65535. On false, `error` is one line saying what is wrong and what was expected.
bool parse_xplane_host(std::string_view text, XplaneHost& host, std::string& error);
// "127.0.0.1:49000".
std::string xplane_host_text(const XplaneHost& host);
