// What every reader's contract shares: a refusal is one line of printable ASCII.
#pragma once

#include <string>

namespace reader_contract {

inline bool printable_line(const std::string& text)
{
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            return false;
        }
    }
    return true;
}

}  // namespace reader_contract
