#include "core/text/log_text.h"

#include <algorithm>

#include "core/text/outside_text.h"

namespace log_text {

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view unquoted(std::string_view name)
{
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        name = trim_blanks(name.substr(1, name.size() - 2));
    }
    return name;
}

}  // namespace

bool Lines::next(std::string_view& line)
{
    if (done_) {
        return false;
    }
    const std::size_t end = rest_.find('\n');
    if (end == std::string_view::npos) {
        line = rest_;
        done_ = true;
        if (line.empty()) {
            return false;  // text ending in a line end has no further line
        }
    } else {
        line = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
    }
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    ++number_;
    return true;
}

std::string_view without_bom(std::string_view text)
{
    if (text.substr(0, UTF8_BOM.size()) == UTF8_BOM) {
        text.remove_prefix(UTF8_BOM.size());
    }
    return text;
}

bool equal_no_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower(x) == lower(y);
           });
}

bool ends_with_no_case(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && equal_no_case(text.substr(text.size() - end.size()), end);
}

void split(std::string_view line, char separator, std::vector<std::string_view>& fields)
{
    fields.clear();
    while (true) {
        const std::size_t end = line.find(separator);
        fields.push_back(trim_blanks(line.substr(0, end)));
        if (end == std::string_view::npos) {
            return;
        }
        line.remove_prefix(end + 1);
    }
}

std::size_t column(const std::vector<std::string_view>& names, std::string_view wanted)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (equal_no_case(unquoted(names[i]), wanted)) {
            return i;
        }
    }
    return NO_COLUMN;
}

}  // namespace log_text
