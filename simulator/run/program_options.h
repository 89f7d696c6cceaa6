// zr50-run's command line: the options it takes and the help it writes for them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/inputs/source_opening.h"

namespace zr50run {

constexpr std::string_view PROGRAM = "zr50-run";

struct ProgramOptions {
    bool help = false;
    bool version = false;
    bool keep_going = false;
    bool paced = false;
    std::string serial;  // "pty", a device, or empty for none
    std::string line = "9600,8N1";
    // The live source options given, in their order, and the text of the last: it opens once and
    // drives from the start of every script.
    std::vector<SourceKind> sources_given;
    std::string source_text;
    std::string artifacts = ".";
    bool artifacts_given = false;  // only then does a failed script leave a recording
    std::string junit;
    std::string memory;   // the instrument's memory file, or empty to keep none
    std::string report;   // the run report's HTML file, or empty for none
    std::string journal;  // where the session is written as a script at the end, or empty
    std::string sheet_csv;
    std::string sheet_junit;
    std::string tolerance;  // ft, as given; empty: the profile's or 125
    std::string decode;     // a captured line to decode instead of running scripts
    std::vector<std::string> scripts;
};

// --help's text, Qt's command line parser's layout.
std::string help_text();

// False, with `error` set, on an unknown option or a missing value.
bool parse_arguments(int argc, const char* const* argv, ProgramOptions& options, std::string& error);

}  // namespace zr50run
