/*
 * Describes the kinds of input source in one constant table and answers questions about them from
 * it. A row joins a kind's script name, command-line option, help and window texts to the function
 * that opens it and, for a live kind, the one that reads its address. The openers wrap the
 * concrete ones, so that callers get an Opening<DrivingSource> whichever kind they ask for. Lookup
 * by kind indexes the table directly, which the static assertions below it make sound at build
 * time; lookup by name or option walks it. In the browser build other openers stand behind the
 * same rows.
 */
#include "core/inputs/source_kind.h"

#include <algorithm>

#include "core/formats/step_words.h"
#include "core/inputs/source_opening.h"
#include "core/net/feed.h"
#include "core/net/property_listener.h"
#include "core/net/xplane_packets.h"
#include "core/sensors/sensor_units.h"

namespace {

constexpr std::string_view RAMP_USAGE = "to N ft|m at R fpm|m/s";

Opening<DrivingSource> open_replay_text(const SourceText& text)
{
    // With bytes given, the log is read from them and the text only goes along to the opener;
    // without them the text is the path of the file to read. Profiles are opened the same way.
    return opening_as<DrivingSource>(text.bytes ? open_replay(*text.bytes, text.text)
                                                : open_replay_file(std::string(text.text)));
}

Opening<DrivingSource> open_profile_text(const SourceText& text)
{
    return opening_as<DrivingSource>(text.bytes ? open_profile(*text.bytes, text.text)
                                                : open_profile_file(std::string(text.text)));
}

// "to 5000 ft at 500 fpm", in the words of the bench's grammar; the strip speaks its units.
Opening<DrivingSource> open_ramp_text(const SourceText& text)
{
    const TextWords words = split_words(text.text);
    StepWords read(words, RAMP_USAGE);
    double to = 0.0;
    double rate = 0.0;
    SensorUnit altitude_unit = SensorUnit::Feet;
    SensorUnit rate_unit = SensorUnit::FeetPerMinute;
    // A failed opening carries no source, but both the opener's full line and the bare reason, as
    // SourceStart passes them on.
    if (!read.ramp(0, to, altitude_unit, rate, rate_unit)) {
        return {nullptr, ramp_error(read.why()), read.why()};
    }
    // The ramp itself works in feet and feet per minute, so both numbers are converted here. The
    // units go along only for display: "to 1000 m at 5 m/s" runs to about 3281 ft at 984 fpm and
    // still reads in metres.
    return opening_as<DrivingSource>(
        open_ramp(to_base(to, altitude_unit), to_base(rate, rate_unit), altitude_unit, rate_unit));
}

#ifndef __EMSCRIPTEN__
Opening<DrivingSource> open_feed_text(const SourceText& text)
{
    return opening_as<DrivingSource>(open_feed(text.text));
}

Opening<DrivingSource> open_xplane_text(const SourceText& text)
{
    return opening_as<DrivingSource>(open_xplane(text.text));
}

Opening<DrivingSource> open_flightgear_web_text(const SourceText& text)
{
    // A carried text means that the caller brings the WebSocket's data itself, so the push form is
    // opened; otherwise the program connects on its own.
    return text.carried ? opening_as<DrivingSource>(open_flightgear_push(text.text))
                        : opening_as<DrivingSource>(open_flightgear_web(text.text));
}
#else
// The page opens no socket of its own (the browser gives it none): it carries FlightGear's
// WebSocket itself, and has no UDP to listen or ask on.
constexpr std::string_view NO_UDP = "the page has no UDP";

// The UDP kinds keep their rows in the browser build, so asking for one fails with a readable
// reason instead of an unknown kind.
Opening<DrivingSource> open_feed_text(const SourceText&)
{
    return {nullptr, feed_error(NO_UDP), std::string(NO_UDP)};
}

Opening<DrivingSource> open_xplane_text(const SourceText&)
{
    return {nullptr, xplane_error(NO_UDP), std::string(NO_UDP)};
}

Opening<DrivingSource> open_flightgear_web_text(const SourceText& text)
{
    // The carried flag is not looked at here, since pushing is the one way in.
    return opening_as<DrivingSource>(open_flightgear_push(text.text));
}
#endif

// The address of a live source as its own reader gives it back, with the opener's line when it
// is no address.
template <class Address>
bool address_by(std::string_view text,
                std::string& address,
                std::string& error,
                std::string& reason,
                bool (*parse)(std::string_view, Address&, std::string&),
                std::string (*text_of)(const Address&),
                std::string (*error_of)(std::string_view))
{
    Address parsed;
    // On failure the parser's reason is kept, the error line is built from it, and address is left
    // as it was.
    if (!parse(text, parsed, reason)) {
        error = error_of(reason);
        return false;
    }
    // Going through the parsed form and back gives different spellings of an address one text,
    // which can then be compared with the address() of an open feed.
    address = text_of(parsed);
    return true;
}

bool feed_address_of(std::string_view text, std::string& address, std::string& error, std::string& reason)
{
    return address_by<FeedAddress>(text, address, error, reason, parse_feed_address, feed_address_text, feed_error);
}

bool xplane_address_of(std::string_view text, std::string& address, std::string& error, std::string& reason)
{
    return address_by<XplaneHost>(text, address, error, reason, parse_xplane_host, xplane_host_text, xplane_error);
}

bool flightgear_address_of(std::string_view text, std::string& address, std::string& error, std::string& reason)
{
    return address_by<FlightgearWebHost>(
        text, address, error, reason, parse_flightgear_web_host, flightgear_web_host_text, flightgear_error);
}

// "flightgear" is the UDP feed's from before FlightGear's web server was a source; scripts that
// wait for `feed_kind == flightgear` keep meaning the feed.
constexpr std::array<SourceKindRow, SOURCE_KIND_COUNT> KINDS = {{
    {SourceKind::Replay,
     "replay",
     SourceTiming::Played,
     "replay",
     "FILE",
     "Replays a flight log (IGC or CSV) as the inputs",
     "",
     "",
     "",
     "",
     open_replay_text,
     nullptr},
    {SourceKind::Profile, "profile", SourceTiming::Played, "", "", "", "", "", "", "", open_profile_text, nullptr},
    {SourceKind::Ramp, "ramp", SourceTiming::Played, "", "", "", "", "", "", "", open_ramp_text, nullptr},
    {SourceKind::Feed,
     "flightgear",
     SourceTiming::Live,
     "feed",
     "[ADDRESS:]PORT",
     "Takes the inputs from the live feed on UDP (127.0.0.1 unless an address is given)",
     "127.0.0.1:5505",
     "Live feed on %1",
     "",
     "",
     open_feed_text,
     feed_address_of},
    {SourceKind::Xplane,
     "xplane",
     SourceTiming::Live,
     "xplane",
     "[HOST][:PORT]",
     "Takes the inputs from X-Plane at HOST (127.0.0.1 unless named) on UDP PORT (49000 unless named)",
     "127.0.0.1:49000",
     "Live from X-Plane...",
     "Live from X-Plane",
     "X-Plane's address, [HOST][:PORT]:",
     open_xplane_text,
     xplane_address_of},
    {SourceKind::FlightgearWeb,
     "flightgear_web",
     SourceTiming::Live,
     "flightgear-web",
     "[HOST][:PORT]",
     "Takes the inputs from FlightGear's own web server (its httpd option) at HOST (127.0.0.1 unless named) on "
     "PORT (5400 unless named)",
     "127.0.0.1:5400",
     "Live from FlightGear web...",
     "Live from FlightGear web",
     "FlightGear's web server (started with fgfs --httpd=5400), [HOST][:PORT]:",
     open_flightgear_web_text,
     flightgear_address_of},
}};

// Each row at its kind's place, so a kind finds its row without a search.
constexpr bool rows_in_kind_order()
{
    // source_kind_row and source_kind_name use the kind's number as an index, so a row out of
    // place would describe the wrong source. A new kind needs its row at the position its enum
    // value gives.
    for (std::size_t i = 0; i < KINDS.size(); ++i) {
        if (static_cast<std::size_t>(KINDS[i].kind) != i) {
            return false;
        }
    }
    return true;
}
// Must come before timing_lists_agree() is relied on, which finds its rows by index too.
static_assert(rows_in_kind_order());

// The played and live lists of the header name every row once, each by its own timing.
constexpr bool timing_lists_agree()
{
    for (const SourceKind kind : PLAYED_SOURCE_KINDS) {
        if (KINDS[static_cast<std::size_t>(kind)].timing != SourceTiming::Played) {
            return false;
        }
    }
    for (const SourceKind kind : LIVE_SOURCE_KINDS) {
        if (KINDS[static_cast<std::size_t>(kind)].timing != SourceTiming::Live) {
            return false;
        }
    }
    // Catches a kind that was given a row but put in neither list: the sum then falls short of the
    // table.
    return PLAYED_SOURCE_KINDS.size() + LIVE_SOURCE_KINDS.size() == KINDS.size();
}
static_assert(timing_lists_agree());

// A row without an option would come out as a bare "--", so source_option_help leaves such rows
// out before calling this.
std::string dashed(const SourceKindRow& row)
{
    return std::string("--") + row.option;
}

}  // namespace

const std::array<SourceKindRow, SOURCE_KIND_COUNT>& source_kinds()
{
    return KINDS;
}

const SourceKindRow& source_kind_row(SourceKind kind)
{
    const auto index = static_cast<std::size_t>(kind);
    // An enum from outside can hold any value: the first row rather than past the end.
    return KINDS[index < KINDS.size() ? index : 0];
}

// Unlike source_kind_row, a value outside the table gives an empty name here, not the first row's,
// so that an unknown kind is not shown as a replay.
const char* source_kind_name(SourceKind kind)
{
    const auto index = static_cast<std::size_t>(kind);
    return index < KINDS.size() ? KINDS[index].name : "";
}

// Names are matched whole and with case. "flightgear" finds the UDP feed and "flightgear_web" the
// web server.
std::optional<SourceKind> source_kind_from_name(std::string_view name)
{
    for (const SourceKindRow& row : KINDS) {
        if (row.name == name) {
            return row.kind;
        }
    }
    return std::nullopt;
}

// Takes the option without its leading dashes, as the table holds it.
std::optional<SourceKind> source_kind_of_option(std::string_view option)
{
    for (const SourceKindRow& row : KINDS) {
        // Profile and ramp have an empty option; without the first test an empty argument would be
        // taken for the profile.
        if (*row.option != '\0' && row.option == option) {
            return row.kind;
        }
    }
    return std::nullopt;
}

// Walks the table rather than the list given, so the message does not depend on the order of the
// options: X-Plane and a replay, either way round, give "--xplane cannot be used with --replay:
// the inputs have one source". The same kind given twice is no conflict, and an empty result means
// there is none. Only the first clashing pair is named.
std::string one_source_refusal(const std::vector<SourceKind>& given)
{
    const SourceKindRow* first = nullptr;
    for (const SourceKindRow& row : KINDS) {
        if (std::find(given.begin(), given.end(), row.kind) == given.end()) {
            continue;
        }
        if (first != nullptr) {
            return dashed(row) + " cannot be used with " + dashed(*first) + ": the inputs have one source";
        }
        first = &row;
    }
    return {};
}

// Builds the help from the row and names the other source options that this program has, so that a
// program is not told of options it lacks. For a replay in a program that also takes the feed and
// X-Plane, with no addition, the end reads "as the inputs. Not with --feed or --xplane."
std::string source_option_help(SourceKind kind, const std::vector<SourceKind>& program_kinds, std::string_view addition)
{
    const SourceKindRow& own = source_kind_row(kind);
    if (*own.option == '\0') {
        return {};
    }
    std::vector<std::string> others;
    for (const SourceKindRow& row : KINDS) {
        // Kinds without an option cannot clash on the command line, so they are left out even when
        // the program plays them.
        if (row.kind != kind && *row.option != '\0' &&
            std::find(program_kinds.begin(), program_kinds.end(), row.kind) != program_kinds.end()) {
            others.push_back(dashed(row));
        }
    }
    std::string text = std::string(own.option_help).append(addition).append(".");
    for (std::size_t i = 0; i < others.size(); ++i) {
        // The first name gets the lead-in, the last " or " and those between a comma. A single
        // other option counts as the first, so it gets no " or ".
        text += i == 0 ? " Not with " : i + 1 == others.size() ? " or " : ", ";
        text += others[i];
    }
    // The sentence before already has its full stop; a second one is added only when the list
    // follows.
    return others.empty() ? text : text + ".";
}
