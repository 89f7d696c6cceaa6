// A session written as a zr50-run script: the journal (core/session/journal.h) read back as the
// commands that give the same inputs at the same event points, from power-on. Keys, sliders,
// boxes, set points and sources come at the points they came; `run N` takes the points between,
// `tick N` the blink timer's ticks (gathered until one turns the blink phase, so the phase stands
// as it stood at every point). Each screen change gets an `expect text` of the screen's first
// line, and the end an `expect frame` of the last frame, written beside the script.
//
// A live feed's counts cannot come back from outside: they are written beside the script as a CSV
// flight log (one row per event point, each value the middle of its count) that the script
// replays in the feed's place. Should a row not give its count back through the flight log reader
// and the replay, the writer falls back to `slider` lines for that stretch and says so in a
// comment.
//
// What a script cannot say is left as a comment where it happened: keys pressed while "Zero VSI
// at rest" ran (they follow the zeroing), a zeroing cancelled, a memory forgotten.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/instrument/instrument.h"
#include "display/lcd.h"

class Journal;
class Session;

// A file the script names, to be written beside it.
struct SessionScriptFile {
    std::string name;   // as the script names it: "session.frame", "session.csv"
    std::string bytes;  // its whole content
};

struct SessionScript {
    std::string text;                      // the script
    std::vector<SessionScriptFile> files;  // beside it
};

struct SessionScriptOptions {
    // The script's name without ".zr50": its side files are NAME.frame, NAME.csv, NAME-2.csv...
    std::string name = "session";
    // What the header says made it ("zr50-run --journal", "zr50-sim"), and when ("2027-01-04
    // 08:30 UTC"; empty: now).
    std::string made_by = "zr50-run";
    std::string date;
    // The folder the script goes into: a file the session replayed from that folder is named
    // by its name alone, any other by its absolute path. Empty (the page, which has no folders):
    // every path as it was opened.
    std::filesystem::path folder;
};

// How the session stands after the journal's last point, which the script's end must match.
struct SessionScriptEnd {
    LcdFrame frame{};
    // The converter inputs now (what a source set for the next cycle).
    int32_t pressure = 0;
    int32_t vsi = 0;
    int32_t oat = 0;
    PowerState power = PowerState::Off;
};

// The end as the running instrument stands now.
SessionScriptEnd session_script_end_now();

// The script of `journal`, ending as `end`; false with `error` when the journal holds no power-on
// to start from.
bool journal_script(const Journal& journal,
                    const SessionScriptEnd& end,
                    const SessionScriptOptions& options,
                    SessionScript& script,
                    std::string& error);

// The session's journal as a script, as it stands now (the page: a download of the text and its
// files).
bool session_script(const Session& session,
                    const SessionScriptOptions& options,
                    SessionScript& script,
                    std::string& error);

// The session as the script `path` (NAME.zr50) with its files beside it, each written whole or
// not at all (core/text/file_save.h). False with one line in `error`; a file written before the
// failure stays.
bool write_session_script(const Session& session,
                          const std::filesystem::path& path,
                          std::string& error,
                          const std::string& made_by = "zr50-run");

// "expect text ^MAIN MENU( / |$)": the line that checks the reading's first line is `first_line`
// (selected or not), as the writer puts it at each screen change.
std::string script_expect_screen(std::string_view first_line);
