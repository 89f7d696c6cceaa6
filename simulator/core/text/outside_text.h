// Text that comes from outside (scripts, check-point profiles, flight logs, feed datagrams,
// X-Plane host names): what a blank is, how a line splits into words and where its comment
// starts, how a piece of it is shown in a message, how a number is read from it, and how a time
// is written. One definition of each, so every reader takes the same text the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/decimal.h"

// ---- blanks ---------------------------------------------------------------------------------

// A space or a tab. Nothing else: a vertical tab or a form feed is a character like any other, and
// so refused where a word is. Line ends are the line readers' business: each drops the CR of a
// CRLF before the line is split, so files saved with CRLF line ends read unchanged.
bool is_blank(char c);
// `line` without the CR that a CRLF line end leaves before the LF taken off.
std::string_view without_cr(std::string_view line);
// `text` without blanks at either end.
std::string_view trim_blanks(std::string_view text);
// Whether `line` holds nothing but blanks.
bool is_blank_line(std::string_view line);

// ---- words ----------------------------------------------------------------------------------

// The longest line of words read (a script's `ramp altitude to N UNIT at R UNIT`) has eight; a
// ninth is kept only to be named in the error.
constexpr std::size_t MAX_TEXT_WORDS = 9;

// Whether '#' starts a comment. It does in every line of words: at the start of a line or after a
// blank, it ends the words (so `hold 400 ft # field` is three words and a comment, and `ft#x` is
// one word). Keep is for the readers of a text argument that runs to the line's end, such as a
// serial sentence, which begins with '#'.
enum class Comments : uint8_t { Cut, Keep };

struct TextWords {
    std::array<std::string_view, MAX_TEXT_WORDS> word{};
    std::size_t count = 0;  // at most MAX_TEXT_WORDS: counting stops there
    std::string_view line;  // the whole line, comment and all, for arguments that may hold blanks

    // Word `i`, or an empty view past the last.
    std::string_view operator[](std::size_t i) const { return i < count ? word[i] : std::string_view(); }
};

TextWords split_words(std::string_view line, Comments comments = Comments::Cut);
// The line from word `first` on (which must exist), without trailing blanks.
std::string_view rest_of_line(const TextWords& words, std::size_t first);

// ---- outside text in messages ---------------------------------------------------------------

// Bytes as one printable line: \r and \\ as escapes, any other control or non-ASCII byte as \xHH.
void append_escaped(std::string& line, const char* bytes, std::size_t length);
// A piece of outside text as a message shows it: in single quotes, escaped, at most
// QUOTE_SHOWN characters and then "...", so the message stays one short printable line whatever
// the text holds.
constexpr std::size_t QUOTE_SHOWN = 40;
std::string quote_text(std::string_view text);
// A file name as a message shows it: quoted and escaped as above, but whole, so it can be found.
std::string quote_path(std::string_view path);
// Text that is written in an escaped form already (a script's pattern, a sentence as it prints)
// as a message shows it: as written, backslashes and all, but every byte that is no printable
// ASCII as \xHH (CR as \r), so it reads back as the script has it and cannot reach a terminal.
std::string shown_as_written(std::string_view text);

// ---- numbers --------------------------------------------------------------------------------

// A decimal number in a field of outside text, through the locale-proof parse_decimal: blanks
// around it are allowed, and so is one '+' in front of a digit or a point ("+5", "+.5"); a second
// sign ("+-5", "++5") is not. Exponents and "nan"/"inf" are numbers here: the caller decides what
// a non-finite value means. `value` is written only on Ok.
DecimalStatus read_number(std::string_view text, double& value);

enum class WholeStatus : uint8_t { Ok, NotDigits, TooBig };
// A whole decimal number of digits only, 0..max (an empty text is NotDigits).
WholeStatus read_whole(std::string_view text, uint64_t max, uint64_t& value);
// The same with an optional '-' in front: -max..max, max at most INT64_MAX ("+5" is NotDigits).
WholeStatus read_signed_whole(std::string_view text, uint64_t max, int64_t& value);

// A port "1..65535"; on false `error` says "port '70000' is out of range: expected 1 to 65535",
// or that it is no number followed by `expected`.
bool read_port(std::string_view text, std::string_view expected, uint16_t& port, std::string& error);

// ---- time -----------------------------------------------------------------------------------

enum class ClockForm : uint8_t {
    Elapsed,    // "0:05:07", "12:00:00": a flight's clock, whole seconds passed
    Left,       // "5:07" under an hour, "1:00:00" from there: time left, rounded up so that
                // "0:00" shows only at the end
    TimeOfDay,  // "09:05:07": as a flight logger writes it, whole seconds passed
    Length,     // "5:07" under an hour, "1:00:00" from there: how long a recording runs so far,
                // whole seconds passed
};
// `ms` (below 0 counts as 0) as clock text in `form`.
std::string clock_text(int64_t ms, ClockForm form);
// "2027-01-04 05:30 UTC": now, to the minute, as reports and written scripts date themselves; or
// at SOURCE_DATE_EPOCH (seconds since 1970) when that is a whole number, so a file made again for
// the docs is the same file.
std::string utc_minute_text();
