// What the instrument memory reader promises for any bytes, checked by the memory fuzz target and,
// over its seed corpus, by the ordinary test suites: a text taken whole has every value in range and
// reads back the same from the text written for it; a text not taken gives the first run with a
// one-line note; one foreign by its first line says why in one line, and is never taken.
#pragma once

#include <string>
#include <string_view>

#include "core/instrument/instrument_memory.h"

namespace memory_contract {

inline bool one_line(const std::string& text)
{
    return !text.empty() && text.find_first_of("\r\n") == std::string::npos;
}

// Empty when the contract holds, else what broke it. `taken` says whether the text was taken.
inline std::string violation(std::string_view bytes, bool& taken)
{
    const InstrumentMemoryRead read = read_instrument_memory(bytes);
    taken = read.note.empty();
    if (!read.foreign.empty() && (!one_line(read.foreign) || read.note.empty())) {
        return "a foreign text is taken or its reason is not one line: " + read.foreign;
    }
    if (!read.note.empty()) {
        if (!one_line(read.note)) {
            return "note is not one line: " + read.note;
        }
        if (read.memory != FIRST_RUN_MEMORY) {
            return "a text not taken kept values";
        }
        return {};
    }
    if (read.memory.vsi_zero_count > 4096 || read.memory.vsi_drift < -100 || read.memory.vsi_drift > 100) {
        return "a value out of range was taken";
    }
    const InstrumentMemoryRead again = read_instrument_memory(instrument_memory_text(read.memory));
    if (!again.note.empty() || again.memory != read.memory) {
        return "the memory written does not read back: " + again.note;
    }
    return {};
}

}  // namespace memory_contract
