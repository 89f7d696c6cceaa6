// Opening the instrument's input sources, for every front end: each opener gives the source, or one
// line saying why not ("Cannot replay climb.igc: ..."), worded the same wherever it is shown (the
// window's strip or dialog, the page's status line, a script's "line N: " error). Front ends only
// hand the source to InputSources and show the line.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/inputs/feed_input.h"
#include "core/inputs/flightgear_push_input.h"
#include "core/inputs/flightgear_web_input.h"
#include "core/inputs/profile_source.h"
#include "core/inputs/ramp.h"
#include "core/inputs/replay.h"
#include "core/inputs/source_kind.h"
#include "core/inputs/xplane_input.h"

// The source, or why it could not be opened: exactly one of the two. `reason` is the why alone,
// for a front end that names the source its own way (a command line's "--feed: WHY").
template <class Source>
struct Opening {
    std::unique_ptr<Source> source;
    std::string error;
    std::string reason = {};
    bool ok() const { return source != nullptr; }
};

// The same opening held as a more general source (an X-Plane input as a LiveFeed), for a front end
// that keeps any of them.
template <class Base, class Source>
Opening<Base> opening_as(Opening<Source>&& opening)
{
    return {std::move(opening.source), std::move(opening.error), std::move(opening.reason)};
}

// The failure lines, for a front end that refuses before opening (a file too large to read, an
// address it already follows): "Cannot replay NAME: WHY" and the like.
std::string replay_error(std::string_view file_name, std::string_view why);
std::string profile_error(std::string_view file_name, std::string_view why);
std::string feed_error(std::string_view why);
std::string xplane_error(std::string_view why);
std::string flightgear_error(std::string_view why);
std::string ramp_error(std::string_view why);

// A flight log (IGC or CSV) from its bytes; `file_name` names it in the error and tells the
// format when the bytes do not.
Opening<Replay> open_replay(std::string_view bytes, std::string_view file_name);
// From a file: the error names the file by its name, the reader's reason by its path.
Opening<Replay> open_replay_file(const std::string& path);
// Why a flight log of `size_bytes` is refused unread (too large), or empty when it may be read.
std::string replay_refusal(double size_bytes, std::string_view file_name);

// A check-point profile from where the inputs stand now (profile_from_present_inputs).
Opening<ProfileSource> open_profile(std::string_view bytes, std::string_view file_name);
Opening<ProfileSource> open_profile_file(const std::string& path);
std::string profile_refusal(double size_bytes, std::string_view file_name);

// A ramp from where the inputs stand now (ramp_from_present_inputs), telling of itself in the
// units it was asked in; it always opens.
Opening<Ramp> open_ramp(double to_ft,
                        double rate_fpm,
                        SensorUnit altitude_unit = SensorUnit::Feet,
                        SensorUnit rate_unit = SensorUnit::FeetPerMinute);

// The UDP feed listening on "[ADDRESS:]PORT".
Opening<FeedInput> open_feed(std::string_view address);
Opening<FeedInput> open_feed(const FeedAddress& address);
// X-Plane asked at "[HOST][:PORT]".
Opening<XplaneInput> open_xplane(std::string_view host);
// FlightGear's web server followed at "[HOST][:PORT]": by the core's own client, or (the page)
// through pushes the front end hands in.
Opening<FlightgearWebInput> open_flightgear_web(std::string_view host);
Opening<FlightgearPushInput> open_flightgear_push(std::string_view host);

// A source of any kind from text, by its kind's row (source_kind.h): what every front end's one
// start goes through.
Opening<DrivingSource> open_source(SourceKind kind, const SourceText& text);
