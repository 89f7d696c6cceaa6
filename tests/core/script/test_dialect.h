// Two fields as a program might have them, a number and a word, in both programs' dialects: what
// the reader's tests read commands against.
#pragma once

#include <string_view>

#include "core/script/script_reader.h"

namespace script_test {

inline bool is_power_word(std::string_view word)
{
    return word == "off" || word == "running";
}

inline bool test_fields(std::string_view name, ScriptField& field)
{
    if (name == "qnh") {
        field = {7, nullptr};
        return true;
    }
    if (name == "power") {
        field = {11, is_power_word};
        return true;
    }
    return false;
}

inline constexpr ScriptDialect runner{ScriptProgram::Runner, test_fields};
inline constexpr ScriptDialect window{ScriptProgram::Window, test_fields};

}  // namespace script_test
