#include "core/text/outside_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <system_error>

// ---- blanks ---------------------------------------------------------------------------------

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view without_cr(std::string_view line)
{
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

std::string_view trim_blanks(std::string_view text)
{
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool is_blank_line(std::string_view line)
{
    return trim_blanks(line).empty();
}

// ---- words ----------------------------------------------------------------------------------

TextWords split_words(std::string_view line, Comments comments)
{
    TextWords words;
    words.line = line;
    std::size_t i = 0;
    while (i < line.size() && words.count < MAX_TEXT_WORDS) {
        while (i < line.size() && is_blank(line[i])) {
            ++i;
        }
        const std::size_t start = i;
        if (comments == Comments::Cut && start < line.size() && line[start] == '#') {
            break;
        }
        while (i < line.size() && !is_blank(line[i])) {
            ++i;
        }
        if (i > start) {
            words.word[words.count++] = line.substr(start, i - start);
        }
    }
    return words;
}

std::string_view rest_of_line(const TextWords& words, std::size_t first)
{
    const auto at = static_cast<std::size_t>(words.word[first].data() - words.line.data());
    std::string_view rest = words.line.substr(at);
    while (!rest.empty() && is_blank(rest.back())) {
        rest.remove_suffix(1);
    }
    return rest;
}

// ---- outside text in messages ---------------------------------------------------------------

namespace {

enum class Backslash : uint8_t { Escaped, AsWritten };

// The one escaper of outside bytes in messages: nothing but printable ASCII goes through.
void append_printable(std::string& line, std::string_view bytes, Backslash backslash)
{
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == '\r') {
            line += "\\r";
        } else if (c == '\\' && backslash == Backslash::Escaped) {
            line += "\\\\";
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            line += hex;
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
}

}  // namespace

void append_escaped(std::string& line, const char* bytes, std::size_t length)
{
    append_printable(line, std::string_view(bytes, length), Backslash::Escaped);
}

std::string shown_as_written(std::string_view text)
{
    std::string shown;
    append_printable(shown, text, Backslash::AsWritten);
    return shown;
}

std::string quote_text(std::string_view text)
{
    std::string quoted = "'";
    append_escaped(quoted, text.data(), text.size() < QUOTE_SHOWN ? text.size() : QUOTE_SHOWN);
    if (text.size() > QUOTE_SHOWN) {
        quoted += "...";
    }
    return quoted + "'";
}

std::string quote_path(std::string_view path)
{
    std::string quoted = "'";
    append_escaped(quoted, path.data(), path.size());
    return quoted + "'";
}

// ---- numbers --------------------------------------------------------------------------------

DecimalStatus read_number(std::string_view text, double& value)
{
    text = trim_blanks(text);
    // parse_decimal takes no '+'; one is allowed in front of the number itself.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '+' || text.front() == '-') {
            return DecimalStatus::Invalid;
        }
    }
    return parse_decimal(text, value);
}

WholeStatus read_whole(std::string_view text, uint64_t max, uint64_t& value)
{
    if (text.empty()) {
        return WholeStatus::NotDigits;
    }
    uint64_t v = 0;
    bool too_big = false;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return WholeStatus::NotDigits;
        }
        if (!too_big) {
            v = v * 10 + static_cast<uint64_t>(c - '0');
            too_big = v > max;
        }
    }
    if (too_big) {
        return WholeStatus::TooBig;
    }
    value = v;
    return WholeStatus::Ok;
}

WholeStatus read_signed_whole(std::string_view text, uint64_t max, int64_t& value)
{
    const bool negative = !text.empty() && text.front() == '-';
    uint64_t magnitude = 0;
    const uint64_t limit = std::min<uint64_t>(max, std::numeric_limits<int64_t>::max());
    const WholeStatus status = read_whole(negative ? text.substr(1) : text, limit, magnitude);
    if (status == WholeStatus::Ok) {
        value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    }
    return status;
}

bool read_port(std::string_view text, std::string_view expected, uint16_t& port, std::string& error)
{
    uint64_t value = 0;
    const WholeStatus status = read_whole(text, 65535, value);
    if (status == WholeStatus::NotDigits) {
        error = "port " + quote_text(text) + " is not a number: " + std::string(expected);
        return false;
    }
    if (status == WholeStatus::TooBig || value < 1) {
        error = "port " + quote_text(text) + " is out of range: expected 1 to 65535";
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

// ---- time -----------------------------------------------------------------------------------

std::string clock_text(int64_t ms, ClockForm form)
{
    constexpr int64_t MS_PER_S = 1000;
    constexpr int64_t S_PER_MINUTE = 60;
    constexpr int64_t S_PER_HOUR = 3600;
    if (ms < 0) {
        ms = 0;
    }
    const int64_t seconds = form == ClockForm::Left ? (ms + MS_PER_S - 1) / MS_PER_S : ms / MS_PER_S;
    const auto hours = static_cast<long long>(seconds / S_PER_HOUR);
    const auto minutes = static_cast<long long>(seconds / S_PER_MINUTE % S_PER_MINUTE);
    const auto rest = static_cast<long long>(seconds % S_PER_MINUTE);
    char text[32];
    if ((form == ClockForm::Left || form == ClockForm::Length) && hours == 0) {
        std::snprintf(text, sizeof text, "%lld:%02lld", minutes, rest);
    } else if (form == ClockForm::TimeOfDay) {
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", hours, minutes, rest);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, rest);
    }
    return text;
}

std::string utc_minute_text()
{
    std::time_t now = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr) {
        const std::string_view text(epoch);
        long long seconds = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (error == std::errc() && end == text.data() + text.size() && !text.empty() && seconds >= 0) {
            now = static_cast<std::time_t>(seconds);
        }
    }
    std::tm utc{};
    gmtime_r(&now, &utc);
    // snprintf, not strftime: the page's library brings 8 kB of its own for strftime.
    char text[40];
    std::snprintf(text,
                  sizeof text,
                  "%04d-%02d-%02d %02d:%02d UTC",
                  utc.tm_year + 1900,
                  utc.tm_mon + 1,
                  utc.tm_mday,
                  utc.tm_hour,
                  utc.tm_min);
    return text;
}
