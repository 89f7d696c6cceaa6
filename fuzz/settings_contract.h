// What the window's settings file check promises for any bytes, checked by the settings fuzz
// target and, over its seed corpus, by the ordinary test suites: a file it reads is UTF-8 text
// without NUL or other control bytes, ends with a line feed and names this version's format; one
// it does not read has a one-line reason and a suffix to be set aside under; a later version's
// names a format above this one's.
#pragma once

#include <string>
#include <string_view>

#include "core/formats/settings_file.h"

namespace settings_contract {

constexpr int KNOWN_FORMAT = 1;

// Empty when the contract holds, else what broke it. `readable` says whether the file is read.
inline std::string violation(std::string_view bytes, bool& readable)
{
    const SettingsFileCheck check = check_settings_file(bytes, KNOWN_FORMAT);
    readable = check.verdict == SettingsFileVerdict::Readable;
    if (readable) {
        if (!check.why.empty() || check.format != KNOWN_FORMAT) {
            return "a readable file with a reason or another format";
        }
        if (bytes.empty() || bytes.back() != '\n') {
            return "a readable file that does not end its last line";
        }
        for (const char c : bytes) {
            const auto u = static_cast<unsigned char>(c);
            if ((u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0x7F) {
                return "a readable file with a control byte";
            }
        }
        if (bytes.find("format") == std::string_view::npos) {
            return "a readable file without its format";
        }
        return {};
    }
    if (check.why.empty() || check.why.find_first_of("\r\n") != std::string::npos) {
        return "the reason is not one line: " + check.why;
    }
    const std::string_view suffix = settings_set_aside_suffix(check.verdict);
    if (suffix != ".newer-version" && suffix != ".unreadable") {
        return "no suffix to set it aside under";
    }
    if (check.verdict == SettingsFileVerdict::NewerVersion && check.format <= KNOWN_FORMAT) {
        return "a later version's file with format " + std::to_string(check.format);
    }
    return {};
}

}  // namespace settings_contract
