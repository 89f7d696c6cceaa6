#include "core/inputs/source_kind.h"

namespace {

struct KindName {
    SourceKind kind;
    const char* name;
};

// "flightgear" is the UDP feed's from before FlightGear's web server was a source; scripts that
// wait for `feed_kind == flightgear` keep meaning the feed.
constexpr std::array<KindName, 6> KIND_NAMES = {{
    {SourceKind::Replay, "replay"},
    {SourceKind::Profile, "profile"},
    {SourceKind::Ramp, "ramp"},
    {SourceKind::Feed, "flightgear"},
    {SourceKind::Xplane, "xplane"},
    {SourceKind::FlightgearWeb, "flightgear_web"},
}};

}  // namespace

const char* source_kind_name(SourceKind kind)
{
    for (const KindName& entry : KIND_NAMES) {
        if (entry.kind == kind) {
            return entry.name;
        }
    }
    return "";
}

std::optional<SourceKind> source_kind_from_name(std::string_view name)
{
    for (const KindName& entry : KIND_NAMES) {
        if (entry.name == name) {
            return entry.kind;
        }
    }
    return std::nullopt;
}
