// Whether the window can read its settings file (an INI file as QSettings writes it: "[group]"
// lines, "key=value" lines, each ended by a line feed, "format=N" among the first group's keys),
// judged from its bytes alone before any of it is taken. A file it cannot read is set aside by the
// window, under a name that says why, rather than written over at close: a later version's file
// keeps the user's set-up for that version, a damaged one stays for a look.
//
// Cannot be read: empty, holding a NUL or another control byte, not UTF-8, cut off (the last line
// has no line feed), a line that is neither a group, a key=value nor a comment, no "format=" line,
// a format that is not a whole number or is below 1. A later format is readable, but not by this
// version.
#pragma once

#include <string>
#include <string_view>

enum class SettingsFileVerdict {
    Readable,      // this version's format: the window reads it and keeps unknown keys
    NewerVersion,  // a later version's format
    Unreadable,    // damaged, cut off, or not a settings file at all
};

struct SettingsFileCheck {
    SettingsFileVerdict verdict = SettingsFileVerdict::Readable;
    std::string why;  // one line unless Readable: "it is empty", "line 3 is cut off", "its format is 2"
    int format = 0;   // the format= value when there is a whole one
};

// The file's bytes against the format this version writes.
SettingsFileCheck check_settings_file(std::string_view bytes, int known_format);

// The suffix a file set aside gets: ".newer-version" or ".unreadable"; empty for Readable.
std::string_view settings_set_aside_suffix(SettingsFileVerdict verdict);
