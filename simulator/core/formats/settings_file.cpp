/*
 * Judges a settings file from its bytes: first that they are acceptable text, then line by line
 * that they have the INI shape, noting the first format key of the General group on the way. The
 * number is parsed and compared with the known format only after the last line, so damage anywhere
 * outweighs a format that is too new. The verdict in turn picks the suffix for a file set aside.
 * Nothing here keeps state between calls or touches a file.
 */
#include "core/formats/settings_file.h"

#include <charconv>
#include <cstdint>
#include <system_error>

#include "core/text/outside_text.h"

namespace {

// The group whose keys QSettings writes before any "[group]" line.
constexpr std::string_view GENERAL_GROUP = "[General]";
// A format number longer than this is no format this program will ever write.
constexpr std::size_t FORMAT_DIGITS_MAX = 9;

// The format stays 0 on this path. A file with a whole but older number is returned directly by
// check_settings_file, so that its number is kept.
SettingsFileCheck unreadable(std::string why)
{
    return {SettingsFileVerdict::Unreadable, std::move(why), 0};
}

std::string line_text(std::size_t line)
{
    return "line " + std::to_string(line);
}

// The length of the UTF-8 sequence starting at `at`, or 0 when it is not one.
std::size_t utf8_length(std::string_view bytes, std::size_t at)
{
    // The caller keeps `at` below the size; only the bytes after the lead are bounds-checked here.
    const auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t length = 0;
    uint32_t code = 0;
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1FU;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0FU;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07U;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the bytes is refused before the loop could read past
    // them.
    if (at + length > bytes.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[at + i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        // Each following byte adds six bits: C3 A9 starts as 0x03 and becomes (0x03 << 6) | 0x29 =
        // 0xE9.
        code = (code << 6U) | (next & 0x3FU);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    constexpr uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by length: C0 80 decodes to 0, below the 0x80 that a two-byte form must
    // reach, so it is refused.
    if (code < smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        return 0;
    }
    return length;
}

// Empty when every byte is text (UTF-8 without control bytes other than tab, CR and LF).
std::string text_fault(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        if (c == 0) {
            return "it holds NUL bytes (from byte " + std::to_string(at) + "), not text";
        }
        // Bytes from 0x80 up pass this test and are left to utf8_length.
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) {
            return "it holds a control byte at byte " + std::to_string(at) + ", not text";
        }
        const std::size_t length = utf8_length(bytes, at);
        if (length == 0) {
            return "it is not UTF-8 text (byte " + std::to_string(at) + ")";
        }
        at += length;
    }
    return {};
}

}  // namespace

SettingsFileCheck check_settings_file(std::string_view bytes, int known_format)
{
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return unreadable("it is empty");
    }
    if (std::string fault = text_fault(bytes); !fault.empty()) {
        return unreadable(std::move(fault));
    }
    bool in_general = true;  // keys before any group are the General group's
    bool format_seen = false;
    std::string_view format_value;
    std::size_t format_line = 0;
    std::size_t line_number = 0;
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        ++line_number;
        if (end == std::string_view::npos) {
            // QSettings ends every line: a file without its last line feed was cut off.
            return unreadable(line_text(line_number) + " is cut off (no line end)");
        }
        // Blanks go first because the tests below look at the line's first and last characters.
        const std::string_view line = trim_blanks(without_cr(rest.substr(0, end)));
        rest.remove_prefix(end + 1);
        // The test for an empty line must stay in front: front() on an empty view is undefined.
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']') {
                return unreadable(line_text(line_number) + " opens a group it does not close");
            }
            // The match is exact, so "[general]" leaves the group, while a later "[General]"
            // enters it again.
            in_general = line == GENERAL_GROUP;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            return unreadable(line_text(line_number) + " is neither a [group] nor a key=value: " + quote_text(line));
        }
        // A format key in another group, or a second one in this group, is passed over like any
        // other key.
        if (in_general && trim_blanks(line.substr(0, equals)) == "format" && !format_seen) {
            format_seen = true;
            format_value = trim_blanks(line.substr(equals + 1));
            format_line = line_number;
        }
    }
    if (!format_seen) {
        return unreadable("it has no format= line");
    }
    int format = 0;
    const char* end = format_value.data() + format_value.size();
    // from_chars stops at the first character that is no digit, so "2x" leaves `stop` short of
    // `end`. It does take a minus sign, which is why values below 1 are refused as well.
    const auto [stop, error] = std::from_chars(format_value.data(), end, format);
    if (format_value.empty() || format_value.size() > FORMAT_DIGITS_MAX || error != std::errc{} || stop != end ||
        format < 1) {
        return unreadable(line_text(format_line) + ": its format " + quote_text(format_value) +
                          " is not one any version writes");
    }
    // With a known format of 2, a file of format 3 is NewerVersion, one of format 1 is Unreadable
    // and one of format 2 is Readable.
    if (format > known_format) {
        return {
            SettingsFileVerdict::NewerVersion,
            "it is format " + std::to_string(format) + ", newer than this version's " + std::to_string(known_format),
            format};
    }
    if (format < known_format) {
        return {SettingsFileVerdict::Unreadable,
                "it is format " + std::to_string(format) + ", older than any this version reads",
                format};
    }
    return {SettingsFileVerdict::Readable, {}, format};
}

std::string_view settings_set_aside_suffix(SettingsFileVerdict verdict)
{
    switch (verdict) {
    case SettingsFileVerdict::Readable:
        return {};
    case SettingsFileVerdict::NewerVersion:
        return ".newer-version";
    case SettingsFileVerdict::Unreadable:
        return ".unreadable";
    }
    // Reached only by a value outside the enum, which is treated as unreadable.
    return ".unreadable";
}
