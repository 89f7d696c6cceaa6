// Pieces of the names of parameterised cases: GoogleTest takes letters, digits and '_' only, and a
// name should say what the case checks rather than show its bytes.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

// "screen_display_setup" -> "ScreenDisplaySetup", " MAIN MENU " -> "MainMenu", "open zero VSI" ->
// "OpenZeroVsi": words capitalised and joined, anything but letters and digits dropped.
inline std::string camel_name(std::string_view text)
{
    std::string name;
    bool word_start = true;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) == 0) {
            word_start = true;
            continue;
        }
        name.push_back(static_cast<char>(word_start ? std::toupper(u) : std::tolower(u)));
        word_start = false;
    }
    return name;
}

// -125 -> "Minus125", 7 -> "7".
inline std::string signed_name(long long value)
{
    return value < 0 ? "Minus" + std::to_string(-value) : std::to_string(value);
}
