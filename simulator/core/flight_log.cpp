#include "core/flight_log.h"

#include "core/decimal.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr int32_t SECONDS_PER_DAY = 86400;
// A fix more than half a day before the previous one is taken as the next day (past midnight);
// a smaller step back is a repeated or stray fix.
constexpr int32_t MIDNIGHT_GAP_S = SECONDS_PER_DAY / 2;

// IGC B record: B HHMMSS DDMMmmm N DDDMMmmm E V PPPPP GGGGG, 35 characters, extensions after.
constexpr std::size_t B_RECORD_LENGTH = 35;

// The vertical speed of a log without one is the slope of the altitude over this many seconds
// either side: a logger's 1 m and 1 s steps must not read as jumps on the VSI.
constexpr double VSI_HALF_WINDOW_S = 4.0;
// Dense logs (many rows a second) sample the window instead of summing every row.
constexpr std::size_t VSI_WINDOW_MAX_SAMPLES = 32;
constexpr double SECONDS_PER_MINUTE = 60.0;

// Longest piece of a line quoted in a message.
constexpr std::size_t QUOTE_MAX = 24;

// Splits text into lines, with line numbers from 1; CR before LF (and a lone trailing CR) dropped.
class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text) {}
    bool next(std::string_view& line)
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
    std::size_t number() const { return number_; }

private:
    std::string_view rest_;
    std::size_t number_ = 0;
    bool done_ = false;
};

std::string_view without_bom(std::string_view text)
{
    if (text.substr(0, UTF8_BOM.size()) == UTF8_BOM) {
        text.remove_prefix(UTF8_BOM.size());
    }
    return text;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

bool is_blank(std::string_view line)
{
    return trimmed(line).empty();
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_no_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower(x) == lower(y);
           });
}

// A piece of a line for a message: quoted, cut short, anything unprintable shown as '?', so the
// message stays one printable line whatever the file holds.
std::string quoted(std::string_view text)
{
    std::string out = "'";
    for (std::size_t i = 0; i < text.size() && i < QUOTE_MAX; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    if (text.size() > QUOTE_MAX) {
        out += "...";
    }
    out += "'";
    return out;
}

void skip(FlightLog& log, std::size_t line, const std::string& why)
{
    ++log.skipped;
    if (log.skip_messages.size() < FLIGHT_LOG_SKIP_MESSAGES) {
        log.skip_messages.push_back("line " + std::to_string(line) + ": " + why);
    }
}

// The error of a log without enough usable records, with the first reason a line was skipped.
std::string too_few(const FlightLog& log, const char* what)
{
    std::string error = what;
    if (log.skipped > 0) {
        error += " (" + std::to_string(log.skipped) + " skipped; first: " + log.skip_messages.front() + ")";
    }
    return error;
}

bool read_digits(std::string_view line, std::size_t pos, std::size_t count, int32_t& value)
{
    if (pos + count > line.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (line[i] < '0' || line[i] > '9') {
            return false;
        }
        value = value * 10 + (line[i] - '0');
    }
    return true;
}

// Five characters of metres, negative with a leading '-' ("-0012").
bool read_igc_altitude(std::string_view field, int32_t& metres)
{
    const bool negative = !field.empty() && field.front() == '-';
    const std::size_t start = negative ? 1 : 0;
    if (!read_digits(field, start, field.size() - start, metres) || field.size() == start) {
        return false;
    }
    if (negative) {
        metres = -metres;
    }
    return true;
}

std::string clock_text(int32_t hours, int32_t minutes, int32_t seconds)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(hours), static_cast<int>(minutes),
                  static_cast<int>(seconds));
    return text;
}

struct IgcFix {
    std::size_t line;
    int32_t second_of_day;
    bool valid;  // 'A': a 3D GNSS fix
    int32_t pressure_m;
    int32_t gnss_m;
};

// One B record, or the reason it is not one.
bool parse_b_record(std::string_view line, IgcFix& fix, std::string& why)
{
    if (line.size() < B_RECORD_LENGTH) {
        why = "B record has " + std::to_string(line.size()) + " characters, needs " +
              std::to_string(B_RECORD_LENGTH);
        return false;
    }
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;
    if (!read_digits(line, 1, 2, hours) || !read_digits(line, 3, 2, minutes) || !read_digits(line, 5, 2, seconds)) {
        why = "B record time " + quoted(line.substr(1, 6)) + " is not a time";
        return false;
    }
    if (hours > 23 || minutes > 59 || seconds > 59) {
        why = "B record time " + clock_text(hours, minutes, seconds) + " is not a time";
        return false;
    }
    int32_t degrees = 0;
    int32_t milli_minutes = 0;
    if (!read_digits(line, 7, 2, degrees) || !read_digits(line, 9, 5, milli_minutes) || degrees > 90 ||
        milli_minutes >= 60000 || (line[14] != 'N' && line[14] != 'S')) {
        why = "B record latitude " + quoted(line.substr(7, 8)) + " is not a latitude";
        return false;
    }
    if (!read_digits(line, 15, 3, degrees) || !read_digits(line, 18, 5, milli_minutes) || degrees > 180 ||
        milli_minutes >= 60000 || (line[23] != 'E' && line[23] != 'W')) {
        why = "B record longitude " + quoted(line.substr(15, 9)) + " is not a longitude";
        return false;
    }
    if (line[24] != 'A' && line[24] != 'V') {
        why = "B record validity " + quoted(line.substr(24, 1)) + " is neither A nor V";
        return false;
    }
    if (!read_igc_altitude(line.substr(25, 5), fix.pressure_m)) {
        why = "B record pressure altitude " + quoted(line.substr(25, 5)) + " is not a number";
        return false;
    }
    if (!read_igc_altitude(line.substr(30, 5), fix.gnss_m)) {
        why = "B record GNSS altitude " + quoted(line.substr(30, 5)) + " is not a number";
        return false;
    }
    fix.second_of_day = hours * 3600 + minutes * 60 + seconds;
    fix.valid = line[24] == 'A';
    return true;
}

// HFDTE150726 or HFDTEDATE:150726,01 (the third character names the source: F, O or P).
void read_date(std::string_view line, std::size_t number, FlightLog& log)
{
    std::string_view rest = line.substr(5);
    if (rest.substr(0, 5) == "DATE:") {
        rest.remove_prefix(5);
    }
    int32_t day = 0;
    int32_t month = 0;
    int32_t year = 0;
    if (!read_digits(rest, 0, 2, day) || !read_digits(rest, 2, 2, month) || !read_digits(rest, 4, 2, year) ||
        day < 1 || day > 31 || month < 1 || month > 12) {
        skip(log, number, "HFDTE date " + quoted(rest.substr(0, 6)) + " is not a date");
        return;
    }
    if (!log.date.empty()) {
        return;  // the first date stands
    }
    // Two-digit years: loggers with this format appeared in the 1990s.
    const int32_t full_year = year >= 80 ? 1900 + year : 2000 + year;
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(full_year), static_cast<int>(month),
                  static_cast<int>(day));
    log.date = text;
}

bool is_igc_record_letter(char c)
{
    return c >= 'A' && c <= 'L';
}

// Least-squares slope of the altitude over a few seconds around each sample, in ft/min.
void derive_vsi(std::vector<FlightSample>& samples, const std::vector<double>& altitude_ft)
{
    const std::size_t n = samples.size();
    std::size_t lo = 0;
    std::size_t hi = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = samples[i].time_s;
        while (samples[lo].time_s < t - VSI_HALF_WINDOW_S) {
            ++lo;
        }
        while (hi + 1 < n && samples[hi + 1].time_s <= t + VSI_HALF_WINDOW_S) {
            ++hi;
        }
        hi = std::max(hi, i);
        // Sparse logs: at least the neighbours either side.
        const std::size_t first = std::min(lo, i > 0 ? i - 1 : 0);
        const std::size_t last = std::max(hi, std::min(i + 1, n - 1));
        const std::size_t stride = std::max<std::size_t>(1, (last - first + 1) / VSI_WINDOW_MAX_SAMPLES);
        double count = 0.0;
        double sum_t = 0.0;
        double sum_h = 0.0;
        double sum_tt = 0.0;
        double sum_th = 0.0;
        for (std::size_t k = first; k <= last; k += stride) {
            const double dt = samples[k].time_s - t;  // centred, so the sums stay small
            const double h = altitude_ft[k] - altitude_ft[i];
            count += 1.0;
            sum_t += dt;
            sum_h += h;
            sum_tt += dt * dt;
            sum_th += dt * h;
        }
        const double spread = count * sum_tt - sum_t * sum_t;
        samples[i].inputs.vsi_fpm =
            spread > 0.0 ? (count * sum_th - sum_t * sum_h) / spread * SECONDS_PER_MINUTE : 0.0;
    }
}

void derive_missing(FlightLog& log, const std::vector<double>& altitude_ft, bool have_vsi, bool have_oat)
{
    if (!have_vsi) {
        derive_vsi(log.samples, altitude_ft);
        log.notes.push_back("vertical speed derived from the altitude over time");
    }
    if (!have_oat) {
        for (std::size_t i = 0; i < log.samples.size(); ++i) {
            log.samples[i].inputs.oat_c = standard_temperature_c(altitude_ft[i]);
        }
        log.notes.push_back("air temperature of the standard atmosphere at the altitude");
    }
}

// A CSV field as a finite number. Under semicolons a decimal comma is a decimal point.
bool parse_number(std::string_view field, bool decimal_comma, double& value)
{
    field = trimmed(field);
    char buffer[64];
    if (field.empty() || field.size() >= sizeof buffer) {
        return false;
    }
    std::size_t length = 0;
    for (char c : field) {
        buffer[length++] = (decimal_comma && c == ',') ? '.' : c;
    }
    std::string_view number(buffer, length);
    if (number.front() == '+') {
        number.remove_prefix(1);  // parse_decimal takes no plus sign
    }
    double parsed = 0;
    if (parse_decimal(number, parsed) != DecimalStatus::Ok || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

void split(std::string_view line, char separator, std::vector<std::string_view>& fields)
{
    fields.clear();
    while (true) {
        const std::size_t end = line.find(separator);
        fields.push_back(trimmed(line.substr(0, end)));
        if (end == std::string_view::npos) {
            return;
        }
        line.remove_prefix(end + 1);
    }
}

std::string_view unquoted(std::string_view name)
{
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        name = trimmed(name.substr(1, name.size() - 2));
    }
    return name;
}

constexpr std::size_t NO_COLUMN = static_cast<std::size_t>(-1);

std::size_t column(const std::vector<std::string_view>& names, std::string_view wanted)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (equal_no_case(unquoted(names[i]), wanted)) {
            return i;
        }
    }
    return NO_COLUMN;
}

std::string number_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

bool ends_with_no_case(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && equal_no_case(text.substr(text.size() - end.size()), end);
}

}  // namespace

FlightLogRead read_igc(std::string_view bytes)
{
    FlightLogRead result;
    FlightLog& log = result.log;
    log.format = LogFormat::Igc;

    std::vector<IgcFix> fixes;
    Lines lines(without_bom(bytes));
    std::string_view line;
    std::string why;
    while (lines.next(line)) {
        if (is_blank(line)) {
            continue;
        }
        if (line.front() == 'B') {
            IgcFix fix{};
            fix.line = lines.number();
            if (parse_b_record(line, fix, why)) {
                fixes.push_back(fix);
            } else {
                skip(log, lines.number(), why);
            }
        } else if (line.size() >= 5 && line.front() == 'H' && line.substr(2, 3) == "DTE") {
            read_date(line, lines.number(), log);
        } else if (!is_igc_record_letter(line.front())) {
            skip(log, lines.number(), "not an IGC record: " + quoted(line));
        }
    }

    // Loggers without a barometer write 0 for every pressure altitude.
    const bool barometric = std::any_of(fixes.begin(), fixes.end(), [](const IgcFix& f) { return f.pressure_m != 0; });
    std::size_t invalid_dropped = 0;
    std::vector<double> altitude_ft;
    altitude_ft.reserve(fixes.size());
    log.samples.reserve(fixes.size());
    int64_t first_s = 0;
    int64_t previous_s = 0;
    int64_t day_start_s = 0;
    for (const IgcFix& fix : fixes) {
        if (!barometric && !fix.valid) {
            ++invalid_dropped;
            continue;
        }
        int64_t at_s = day_start_s + fix.second_of_day;
        if (!log.samples.empty() && at_s <= previous_s) {
            if (previous_s - at_s > MIDNIGHT_GAP_S) {
                day_start_s += SECONDS_PER_DAY;
                at_s += SECONDS_PER_DAY;
            } else {
                const int32_t s = fix.second_of_day;
                skip(log, fix.line,
                     "B record time " + clock_text(s / 3600, s / 60 % 60, s % 60) + " does not move forward");
                continue;
            }
        }
        if (log.samples.empty()) {
            first_s = at_s;
        }
        previous_s = at_s;
        const double feet = (barometric ? fix.pressure_m : fix.gnss_m) * FEET_PER_METRE;
        FlightSample sample;
        sample.time_s = static_cast<double>(at_s - first_s);
        sample.inputs.pressure_hpa = pressure_at_altitude_hpa(feet);
        log.samples.push_back(sample);
        altitude_ft.push_back(feet);
    }
    if (!barometric && !fixes.empty()) {
        log.notes.push_back("no pressure altitude in the B records: GNSS altitude of the valid fixes used (" +
                            std::to_string(invalid_dropped) + " invalid fixes dropped)");
    }
    if (log.samples.size() < 2) {
        result.error = too_few(log, "IGC file has no two usable B record fixes");
        return result;
    }
    derive_missing(log, altitude_ft, false, false);
    return result;
}

FlightLogRead read_csv(std::string_view bytes)
{
    FlightLogRead result;
    FlightLog& log = result.log;
    log.format = LogFormat::Csv;

    Lines lines(without_bom(bytes));
    std::string_view line;
    bool have_header = false;
    while (lines.next(line)) {
        if (!is_blank(line)) {
            have_header = true;
            break;
        }
    }
    if (!have_header) {
        result.error = "CSV file is empty: no header line";
        return result;
    }
    const char separator = line.find(';') != std::string_view::npos ? ';' : ',';
    std::vector<std::string_view> fields;
    split(line, separator, fields);
    const std::size_t time_col = column(fields, "time_s");
    if (time_col == NO_COLUMN) {
        result.error = "CSV header has no time_s column";
        return result;
    }
    // Pressure first: an altitude column is taken as pressure altitude.
    struct AltitudeSource {
        const char* name;
        std::size_t col;
    } source{nullptr, NO_COLUMN};
    for (const char* name : {"pressure_hpa", "altitude_ft", "altitude_m"}) {
        source = {name, column(fields, name)};
        if (source.col != NO_COLUMN) {
            break;
        }
    }
    if (source.col == NO_COLUMN) {
        result.error = "CSV header needs one of the columns pressure_hpa, altitude_ft, altitude_m";
        return result;
    }
    const std::string_view source_name = source.name;
    const std::size_t vsi_col = column(fields, "vsi_fpm");
    const std::size_t oat_col = column(fields, "oat_c");
    const bool decimal_comma = separator == ';';

    std::vector<double> altitude_ft;
    double first_time = 0.0;
    double previous_time = 0.0;
    while (lines.next(line)) {
        if (is_blank(line)) {
            continue;
        }
        split(line, separator, fields);
        const std::size_t number = lines.number();
        // Each wanted column as a number, or the row is skipped with the first that is not.
        bool row_ok = true;
        auto value_of = [&](std::size_t col, std::string_view name) {
            double value = 0.0;
            if (!row_ok || col == NO_COLUMN) {
                return value;
            }
            if (col >= fields.size()) {
                skip(log, number, "no " + std::string(name) + " value");
                row_ok = false;
            } else if (!parse_number(fields[col], decimal_comma, value)) {
                skip(log, number, std::string(name) + " " + quoted(fields[col]) + " is not a number");
                row_ok = false;
            }
            return value;
        };
        const double time = value_of(time_col, "time_s");
        const double level = value_of(source.col, source_name);
        const double vsi = value_of(vsi_col, "vsi_fpm");
        const double oat = value_of(oat_col, "oat_c");
        if (!row_ok) {
            continue;
        }
        if (source_name == "pressure_hpa" && level <= 0.0) {
            skip(log, number, "pressure_hpa " + number_text(level) + " is not a pressure");
            continue;
        }
        if (!log.samples.empty() && time <= previous_time) {
            skip(log, number, "time_s " + number_text(time) + " does not move forward");
            continue;
        }
        if (log.samples.empty()) {
            first_time = time;
        }
        previous_time = time;
        FlightSample sample;
        sample.time_s = time - first_time;
        double feet = 0.0;
        if (source_name == "pressure_hpa") {
            sample.inputs.pressure_hpa = level;
            feet = pressure_altitude_ft(level);
        } else {
            feet = source_name == "altitude_m" ? level * FEET_PER_METRE : level;
            sample.inputs.pressure_hpa = pressure_at_altitude_hpa(feet);
        }
        sample.inputs.vsi_fpm = vsi;
        sample.inputs.oat_c = oat;
        log.samples.push_back(sample);
        altitude_ft.push_back(feet);
    }
    if (log.samples.size() < 2) {
        result.error = too_few(log, "CSV file has no two usable rows");
        return result;
    }
    derive_missing(log, altitude_ft, vsi_col != NO_COLUMN, oat_col != NO_COLUMN);
    return result;
}

LogFormat detect_log_format(std::string_view bytes, std::string_view file_name)
{
    Lines lines(without_bom(bytes));
    std::string_view line;
    while (lines.next(line) && is_blank(line)) {
    }
    line = trimmed(line);
    std::vector<std::string_view> fields;
    split(line, line.find(';') != std::string_view::npos ? ';' : ',', fields);
    if (column(fields, "time_s") != NO_COLUMN) {
        return LogFormat::Csv;
    }
    // Every IGC file starts with its A record or, cut short, with H records (HFDTEDATE:...,01 has
    // a comma, a CSV header of names rarely starts with an upper-case A or H).
    const bool igc_like = !line.empty() && (line.front() == 'A' || line.front() == 'H') &&
                          (line.find_first_of(",;") == std::string_view::npos || (line.size() >= 5 && line.substr(2, 3) == "DTE"));
    if (igc_like) {
        return LogFormat::Igc;
    }
    if (ends_with_no_case(file_name, ".igc")) {
        return LogFormat::Igc;
    }
    if (ends_with_no_case(file_name, ".csv")) {
        return LogFormat::Csv;
    }
    return !line.empty() && is_igc_record_letter(line.front()) ? LogFormat::Igc : LogFormat::Csv;
}

FlightLogRead read_flight_log(std::string_view bytes, std::string_view file_name)
{
    return detect_log_format(bytes, file_name) == LogFormat::Igc ? read_igc(bytes) : read_csv(bytes);
}

FlightLogRead load_flight_log(const std::string& path)
{
    FlightLogRead failed;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        failed.error = "cannot read " + path + ": " + error.message();
        return failed;
    }
    if (size > FLIGHT_LOG_MAX_BYTES) {
        failed.error = path + " is larger than " + std::to_string(FLIGHT_LOG_MAX_BYTES / (1024 * 1024)) + " MB";
        return failed;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        failed.error = "cannot open " + path + ": " + std::strerror(errno);
        return failed;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (std::ferror(file.get())) {
        failed.error = "cannot read " + path + ": " + std::strerror(errno);
        return failed;
    }
    bytes.resize(got);  // a file that shrank since its size was taken
    return read_flight_log(bytes, path);
}
