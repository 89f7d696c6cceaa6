// The kinds of input source and the one name each goes by wherever a front end or a script says
// it: dump's feed_kind, the page's played kinds, the window's "Following the replay".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

enum class SourceKind : uint8_t {
    Replay,         // a flight log played back
    Profile,        // a check-point profile
    Ramp,           // an altitude ramp on the bench
    Feed,           // the UDP feed, FlightGear's generic protocol whoever sends it
    Xplane,         // X-Plane asked over UDP
    FlightgearWeb,  // FlightGear's web server followed over a WebSocket
};

// The played kinds, in the order the page numbers them.
constexpr std::array<SourceKind, 3> PLAYED_SOURCE_KINDS = {SourceKind::Replay, SourceKind::Profile, SourceKind::Ramp};
constexpr std::array<SourceKind, 3> LIVE_SOURCE_KINDS = {
    SourceKind::Feed, SourceKind::Xplane, SourceKind::FlightgearWeb};

// "replay", "profile", "ramp", "flightgear", "xplane", "flightgear_web" (a C string, for the Qt and
// script front ends alike).
const char* source_kind_name(SourceKind kind);
std::optional<SourceKind> source_kind_from_name(std::string_view name);
