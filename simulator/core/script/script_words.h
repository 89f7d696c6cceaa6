// The words and numbers of a script line, shared by the files of the script reader (the table and
// the simple commands, the bench's commands, the checks). Not for use outside them: the reader's
// public face is script_reader.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/outside_text.h"
#include "core/script/script_reader.h"

namespace script_words {

// A script line's words: the comment rule and blanks are those of all outside text.
using Words = TextWords;
constexpr std::size_t MAX_WORDS = MAX_TEXT_WORDS;
static_assert(MAX_WORDS >= 9, "ramp altitude to N UNIT at R UNIT has eight words, and a ninth is named in the error");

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
