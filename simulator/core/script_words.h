// The words and numbers of a script line, shared by the files of the script reader (the table and
// the simple commands, the bench's commands, the checks). Not for use outside them: the reader's
// public face is script_reader.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/script_reader.h"

namespace script_words {

// The longest command (`ramp altitude to N UNIT at R UNIT`) has eight words; a ninth is kept only
// to be named in the error.
constexpr std::size_t MAX_WORDS = 9;

struct Words {
    std::array<std::string_view, MAX_WORDS> word{};
    std::size_t count = 0;  // at most MAX_WORDS: counting stops there
    std::string_view line;  // the whole line, for arguments that may hold blanks
};

bool is_blank(char c);
Words split_words(std::string_view line);
// The line from word `first` on, without trailing blanks (CRLF scripts end lines in '\r').
std::string_view rest_of_line(const Words& words, std::size_t first);
// Splits "HEAD... within N" into HEAD (blanks kept) and the last two words.
bool split_within(std::string_view text, std::string_view& head, std::string_view& within, std::string_view& count);
// A whole decimal number 0..max, digits only (words are never empty).
bool parse_count(std::string_view word, uint32_t max, uint32_t& value, std::string& error);
// A whole decimal number with an optional '-', up to 18 digits (any field's range fits).
bool parse_signed(std::string_view word, long long& value);

// The readers of the commands with files of their own: each reads the words after the name into
// `command`, or says in `error` what is wrong.
bool read_set(const Words& words, const ScriptDialect& dialect, ScriptCommand& command, std::string& error);
bool read_ramp(const Words& words, const ScriptDialect& dialect, ScriptCommand& command, std::string& error);
bool read_expect(const Words& words, const ScriptDialect& dialect, ScriptCommand& command, std::string& error);
bool read_wait(const Words& words, const ScriptDialect& dialect, ScriptCommand& command, std::string& error);

}  // namespace script_words
