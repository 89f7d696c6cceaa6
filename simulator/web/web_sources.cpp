// What drives the page's inputs besides its sliders: replays and check-point profiles from the
// files the worker reads, and FlightGear's web server, whose WebSocket the worker owns while the
// core reads what it carries; and what the strip says of them.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/formats/flight_log.h"
#include "core/formats/profile.h"
#include "core/inputs/flightgear_push_input.h"
#include "core/inputs/input_sources.h"
#include "core/inputs/profile_source.h"
#include "core/inputs/replay.h"
#include "core/inputs/source_kind.h"
#include "core/inputs/source_opening.h"
#include "core/text/outside_text.h"
#include "web_glue.h"

namespace {

using web::REPLAY_ACTIVE;
using web::REPLAY_DURATION_MS;
using web::REPLAY_ENDED;
using web::REPLAY_FIELDS;
using web::REPLAY_KIND;
using web::REPLAY_NEXT_MS;
using web::REPLAY_OAT_COUNT;
using web::REPLAY_OAT_HELD;
using web::REPLAY_PRESSURE_COUNT;
using web::REPLAY_PRESSURE_HELD;
using web::REPLAY_VSI_COUNT;
using web::REPLAY_VSI_HELD;
using web::result;
using web::sources;

std::array<int32_t, REPLAY_FIELDS> replay_state{};

// Flight times fit in 32 bits for 24 days; a longer log shows its end as that.
int32_t clamp_ms(int64_t ms)
{
    return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

// What plays and drives the inputs (a replay or a profile), or nullptr.
const PlayedSource* driving_played()
{
    return sources.driver() == InputSources::Driver::Played ? sources.played() : nullptr;
}

int played_kind(const PlayedSource& played)
{
    for (std::size_t i = 0; i < PLAYED_SOURCE_KINDS.size(); ++i) {
        if (PLAYED_SOURCE_KINDS[i] == played.kind()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The page's one start: a source of `kind` from what the worker hands in (a file's bytes and
// name, or an address whose connection the worker carries), opened by its kind's row under the
// owner's rule. 1, and it drives from the next measurement pass on; or 0 with the opener's line in
// zr50_result(), and nothing changes.
int start_source(SourceKind kind, const SourceText& text)
{
    SourceStart started = sources.start(kind, text);
    const bool ok = started.ok();
    result = std::move(started.error);
    return ok ? 1 : 0;
}

// A file's bytes as the worker hands them in; no bytes read as an empty file.
SourceText file_text(const char* bytes, int length, const char* name)
{
    const std::string_view contents =
        bytes != nullptr && length > 0 ? std::string_view(bytes, static_cast<std::size_t>(length)) : std::string_view();
    return SourceText{name != nullptr ? name : "", contents};
}

}  // namespace

extern "C" {

// A flight log's bytes become the input source from the next measurement pass on, as zr50-run's
// `replay FILE`. Returns 1; or 0 with "Cannot replay NAME: REASON" in zr50_result(), and nothing
// changes (a running replay goes on).
EMSCRIPTEN_KEEPALIVE int zr50_replay_start(const char* bytes, int length, const char* name)
{
    return start_source(SourceKind::Replay, file_text(bytes, length, name));
}

// Gives the inputs back to the sliders, which keep the last replayed counts until moved. Only a
// replay: a profile has its own stop.
EMSCRIPTEN_KEEPALIVE void zr50_replay_stop()
{
    sources.stop(SourceKind::Replay);
}

// What hovering over the strip tells of what plays and drives, as the window's strip tooltip: the
// replay's file and the reader's notes, or the profile's file, and a live feed that stands by; into
// zr50_result(), 0 when nothing plays.
EMSCRIPTEN_KEEPALIVE int zr50_played_tooltip()
{
    const PlayedSource* played = driving_played();
    result = played != nullptr ? played_tooltip_text(*played, sources.feed()) : std::string();
    return static_cast<int>(result.size());
}

// Why a file the page could not read cannot be replayed or run, as the openers word it, into
// zr50_result().
EMSCRIPTEN_KEEPALIVE int zr50_replay_error(const char* name, const char* why)
{
    result = replay_error(name != nullptr ? name : "", why != nullptr ? why : "");
    return static_cast<int>(result.size());
}

EMSCRIPTEN_KEEPALIVE int zr50_profile_error(const char* name, const char* why)
{
    result = profile_error(name != nullptr ? name : "", why != nullptr ? why : "");
    return static_cast<int>(result.size());
}

// REPLAY_FIELDS numbers of what plays (a replay or a profile): active, the time of the next
// measurement pass and the whole length (ms), ended, the three held flags, the three counts it
// set, and its kind.
EMSCRIPTEN_KEEPALIVE const int32_t* zr50_replay_state()
{
    replay_state.fill(0);
    if (const PlayedSource* played = driving_played()) {
        const SensorReading& reading = played->last_reading();
        replay_state[REPLAY_ACTIVE] = 1;
        replay_state[REPLAY_NEXT_MS] = clamp_ms(played->next_ms());
        replay_state[REPLAY_DURATION_MS] = clamp_ms(played->duration_ms());
        replay_state[REPLAY_ENDED] = played->ended() ? 1 : 0;
        replay_state[REPLAY_PRESSURE_HELD] = reading.pressure_held ? 1 : 0;
        replay_state[REPLAY_VSI_HELD] = reading.vsi_held ? 1 : 0;
        replay_state[REPLAY_OAT_HELD] = reading.oat_held ? 1 : 0;
        replay_state[REPLAY_PRESSURE_COUNT] = reading.counts.pressure;
        replay_state[REPLAY_VSI_COUNT] = reading.counts.vsi;
        replay_state[REPLAY_OAT_COUNT] = reading.counts.oat;
        replay_state[REPLAY_KIND] = played_kind(*played);
    }
    return replay_state.data();
}

// A file the page has not read yet, by its size: 0 when it may be read, or the length of why it is
// refused unread ("Cannot replay NAME: NAME is larger than 256 MB") in zr50_result().
EMSCRIPTEN_KEEPALIVE int zr50_replay_refused(double size, const char* name)
{
    const std::string file_name = name != nullptr ? name : "";
    result = replay_refusal(size, file_name);
    return static_cast<int>(result.size());
}

EMSCRIPTEN_KEEPALIVE int zr50_profile_refused(double size, const char* name)
{
    const std::string file_name = name != nullptr ? name : "";
    result = profile_refusal(size, file_name);
    return static_cast<int>(result.size());
}

// A flight time as the strip shows it, "0:12:34", into zr50_result().
EMSCRIPTEN_KEEPALIVE int zr50_flight_time_text(double ms)
{
    constexpr double LONGEST_MS = 1e15;  // beyond any flight, and still exact in a double
    const double held = std::isfinite(ms) ? std::clamp(ms, 0.0, LONGEST_MS) : 0.0;
    result = clock_text(static_cast<int64_t>(held), ClockForm::Elapsed);
    return static_cast<int>(result.size());
}

// A check-point profile's text becomes the input source from the next measurement pass on, from
// where the inputs stand now, as zr50-run's `profile FILE`. Returns 1; or 0 with "Cannot run
// profile NAME: REASON" in zr50_result(), and nothing changes.
EMSCRIPTEN_KEEPALIVE int zr50_profile_start(const char* bytes, int length, const char* name)
{
    return start_source(SourceKind::Profile, file_text(bytes, length, name));
}

// The inputs keep the profile's last values until a slider or a set point moves them.
EMSCRIPTEN_KEEPALIVE void zr50_profile_stop()
{
    sources.stop(SourceKind::Profile);
}

// What the strip says of the source that plays and drives, as the window's strip does (a replay's
// "0:12:34 / 2:05:10, replay ended", a profile's "step 3/9 · hold 2000 ft · 0:12 left"), into
// zr50_result(); 0 when none drives. Then ", paused" when `paused` is not 0, and the inputs it
// holds at the converters' ends.
EMSCRIPTEN_KEEPALIVE int zr50_played_status(int paused)
{
    const PlayedSource* played = driving_played();
    result = played != nullptr ? played_strip_text(*played, paused != 0) : std::string();
    return static_cast<int>(result.size());
}

// Follows FlightGear at "[HOST][:PORT]" as the live feed, ending a replay or profile. Returns 1
// with the host as HOST:PORT in zr50_result(), for the worker to connect to; or 0 with the
// message there, and nothing changes.
EMSCRIPTEN_KEEPALIVE int zr50_fg_start(const char* host)
{
    if (start_source(SourceKind::FlightgearWeb, SourceText{host != nullptr ? host : "", std::nullopt, true}) == 0) {
        return 0;
    }
    result = sources.feed()->address();
    return 1;
}

// One text frame from FlightGear, as it came.
EMSCRIPTEN_KEEPALIVE void zr50_fg_push(const char* bytes, int length)
{
    if (auto* feed = dynamic_cast<FlightgearPushInput*>(sources.feed());
        feed != nullptr && bytes != nullptr && length >= 0) {
        feed->take_push(std::string_view(bytes, static_cast<std::size_t>(length)));
    }
}

// The WebSocket opened (1) or ended (0, `why` says how).
EMSCRIPTEN_KEEPALIVE void zr50_fg_link(int connected, const char* why)
{
    if (auto* feed = dynamic_cast<FlightgearPushInput*>(sources.feed()); feed != nullptr) {
        feed->set_link(connected != 0, why != nullptr ? why : "");
    }
}

// The strip's line into zr50_result(); 0 while FlightGear is not followed.
EMSCRIPTEN_KEEPALIVE int zr50_fg_status()
{
    const LiveFeed* feed = sources.feed();
    result = feed != nullptr ? feed->strip_text(LiveFeed::Clock::now()) : std::string();
    return static_cast<int>(result.size());
}

// The subscriptions and value requests to send once the WebSocket opens, one text frame a line,
// into zr50_result().
EMSCRIPTEN_KEEPALIVE int zr50_fg_subscriptions()
{
    result.clear();
    for (const std::string& message : flightgear_opening_messages()) {
        result.append(message).push_back('\n');
    }
    return static_cast<int>(result.size());
}

EMSCRIPTEN_KEEPALIVE void zr50_fg_stop()
{
    sources.stop(SourceKind::FlightgearWeb);
}

}  // extern "C"
