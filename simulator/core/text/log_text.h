// Text handling the flight log readers share: the lines of a file and the fields of a line. Blanks,
// quoting and numbers are outside_text.h's, as for every reader of outside text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace log_text {

// Splits text into lines, with line numbers from 1; CR before LF (and a lone trailing CR) dropped.
class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text) {}
    // The next line, false after the last.
    bool next(std::string_view& line);
    std::size_t number() const { return number_; }

private:
    std::string_view rest_;
    std::size_t number_ = 0;
    bool done_ = false;
};

// The text after its UTF-8 byte order mark, if it has one.
std::string_view without_bom(std::string_view text);
// ASCII letters compared in either case.
bool equal_no_case(std::string_view a, std::string_view b);
bool ends_with_no_case(std::string_view text, std::string_view end);

// The fields between separators, blanks trimmed from each; `fields` is reused to spare allocations.
void split(std::string_view line, char separator, std::vector<std::string_view>& fields);
constexpr std::size_t NO_COLUMN = static_cast<std::size_t>(-1);
// The index of the header field named `wanted` (any case, double quotes allowed), or NO_COLUMN.
std::size_t column(const std::vector<std::string_view>& names, std::string_view wanted);

}  // namespace log_text
