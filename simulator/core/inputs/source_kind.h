// The kinds of input source, one row each: the name it goes by wherever a front end or a script
// says it (dump's feed_kind, the page's played kinds, the window's "Following the replay"), whether
// it plays on the instrument's clock or lives from outside, its command-line option and the address
// it offers when none is typed, how the window asks for it, and how it opens from text. Front ends
// read the rows; none of them names a kind to start or stop one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class SourceKind : uint8_t {
    Replay,         // a flight log played back
    Profile,        // a check-point profile
    Ramp,           // an altitude ramp on the bench
    Feed,           // the UDP feed, FlightGear's generic protocol whoever sends it
    Xplane,         // X-Plane asked over UDP
    FlightgearWeb,  // FlightGear's web server followed over a WebSocket
};
constexpr std::size_t SOURCE_KIND_COUNT = 6;

// The one-source rule, by timing: a played source stands an open live one by and gives the
// inputs back to it when it stops; a live one ends a played one and replaces another live one
// (core/inputs/input_sources.h).
enum class SourceTiming : uint8_t { Played, Live };

class DrivingSource;
template <class Source>
struct Opening;

// What a source opens from, as the front end has it.
struct SourceText {
    // A path, an address as typed ("[HOST][:PORT]"), or a ramp's "to 5000 ft at 500 fpm"; the
    // file's name when `bytes` holds the file.
    std::string_view text;
    // The file's contents, where the front end reads files itself (the page).
    std::optional<std::string_view> bytes = std::nullopt;
    // The front end carries the connection itself and hands in what it hears (the page's
    // WebSocket: only the browser may open one there).
    bool carried = false;
};

struct SourceKindRow {
    SourceKind kind;
    const char* name;  // "replay", "flightgear": a C string, for the Qt and script front ends alike
    SourceTiming timing;
    // The command-line option without its dashes, or "" when none names it; its value's name
    // as the help writes it.
    const char* option;
    const char* value_name;
    // What the option does, in the words both programs' --help shares.
    const char* option_help;
    // The address offered when none is typed or remembered ("" for a file or a ramp).
    const char* default_text;
    // The window's menu entry for a live source ("%1" is the address it starts at without asking)
    // and, when it asks, the dialog's title and prompt; "" for a played one, whose dialogs are
    // the window's own.
    const char* menu_text;
    const char* ask_title;
    const char* ask_prompt;
    // How it opens: the source, or one line saying why not ("Cannot ...: WHY") and the reason
    // alone.
    Opening<DrivingSource> (*open)(const SourceText& text);
    // The address a live source would be open at for `text` ("127.0.0.1:49000"), as the open
    // source's address() says it; false with the opener's line and reason when the text is no
    // address. nullptr for a played source.
    bool (*address_of)(std::string_view text, std::string& address, std::string& error, std::string& reason);
};

// Every kind, in SourceKind's order; the command-line options in this order too.
const std::array<SourceKindRow, SOURCE_KIND_COUNT>& source_kinds();
const SourceKindRow& source_kind_row(SourceKind kind);

// The played kinds, in the order the page numbers them.
constexpr std::array<SourceKind, 3> PLAYED_SOURCE_KINDS = {SourceKind::Replay, SourceKind::Profile, SourceKind::Ramp};
constexpr std::array<SourceKind, 3> LIVE_SOURCE_KINDS = {
    SourceKind::Feed, SourceKind::Xplane, SourceKind::FlightgearWeb};

// "replay", "profile", "ramp", "flightgear", "xplane", "flightgear_web".
const char* source_kind_name(SourceKind kind);
std::optional<SourceKind> source_kind_from_name(std::string_view name);

// The kind whose command-line option is `option` (without dashes), if any.
std::optional<SourceKind> source_kind_of_option(std::string_view option);
// The inputs have one source on a command line: of the kinds given (in any order) the two
// first in the table's order that meet give "--xplane cannot be used with --feed: the inputs have
// one source"; empty when at most one is given.
std::string one_source_refusal(const std::vector<SourceKind>& given);
// An option's help with the one-source rule against the others of `program_kinds` (the source
// options a program has): "... Not with --feed or --xplane." Empty for a kind without an option.
std::string source_option_help(SourceKind kind,
                               const std::vector<SourceKind>& program_kinds,
                               std::string_view addition = {});
