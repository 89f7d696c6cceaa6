#include "core/formats/flight_log.h"

#include <algorithm>
#include <cstdio>

#include "core/text/log_text.h"
#include "core/text/outside_text.h"
#include "core/sensors/sensor_model.h"

using log_text::Lines;
using log_text::without_bom;

namespace {

constexpr int32_t SECONDS_PER_DAY = 86400;
// A fix more than half a day before the previous one is taken as the next day (past midnight);
// a smaller step back is a repeated or stray fix.
constexpr int32_t MIDNIGHT_GAP_S = SECONDS_PER_DAY / 2;

// IGC B record: B HHMMSS DDMMmmm N DDDMMmmm E V PPPPP GGGGG, 35 characters, extensions after.
constexpr std::size_t B_RECORD_LENGTH = 35;

bool read_digits(std::string_view line, std::size_t pos, std::size_t count, int32_t& value)
{
    // The longest field, the altitudes, has five digits.
    uint64_t whole = 0;
    if (pos + count > line.size() || read_whole(line.substr(pos, count), 99999, whole) != WholeStatus::Ok) {
        return false;
    }
    value = static_cast<int32_t>(whole);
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
        why = "B record time " + quote_text(line.substr(1, 6)) + " is not a time";
        return false;
    }
    if (hours > 23 || minutes > 59 || seconds > 59) {
        // As written, HH:MM:SS, not as a clock would carry it over.
        why = "B record time " + std::string(line.substr(1, 2)) + ':' + std::string(line.substr(3, 2)) + ':' +
              std::string(line.substr(5, 2)) + " is not a time";
        return false;
    }
    int32_t degrees = 0;
    int32_t milli_minutes = 0;
    if (!read_digits(line, 7, 2, degrees) || !read_digits(line, 9, 5, milli_minutes) || degrees > 90 ||
        milli_minutes >= 60000 || (line[14] != 'N' && line[14] != 'S')) {
        why = "B record latitude " + quote_text(line.substr(7, 8)) + " is not a latitude";
        return false;
    }
    if (!read_digits(line, 15, 3, degrees) || !read_digits(line, 18, 5, milli_minutes) || degrees > 180 ||
        milli_minutes >= 60000 || (line[23] != 'E' && line[23] != 'W')) {
        why = "B record longitude " + quote_text(line.substr(15, 9)) + " is not a longitude";
        return false;
    }
    if (line[24] != 'A' && line[24] != 'V') {
        why = "B record validity " + quote_text(line.substr(24, 1)) + " is neither A nor V";
        return false;
    }
    if (!read_igc_altitude(line.substr(25, 5), fix.pressure_m)) {
        why = "B record pressure altitude " + quote_text(line.substr(25, 5)) + " is not a number";
        return false;
    }
    if (!read_igc_altitude(line.substr(30, 5), fix.gnss_m)) {
        why = "B record GNSS altitude " + quote_text(line.substr(30, 5)) + " is not a number";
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
        flight_log_skip(log, number, "HFDTE date " + quote_text(rest.substr(0, 6)) + " is not a date");
        return;
    }
    if (!log.date.empty()) {
        return;  // the first date stands
    }
    // Two-digit years: loggers with this format appeared in the 1990s.
    const int32_t full_year = year >= 80 ? 1900 + year : 2000 + year;
    char text[32];  // room for any digits the fields can hold
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(full_year), static_cast<int>(month),
                  static_cast<int>(day));
    log.date = text;
}

}  // namespace

bool is_igc_record_letter(char c)
{
    return c >= 'A' && c <= 'L';
}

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
        if (is_blank_line(line)) {
            continue;
        }
        if (line.front() == 'B') {
            IgcFix fix{};
            fix.line = lines.number();
            if (parse_b_record(line, fix, why)) {
                fixes.push_back(fix);
            } else {
                flight_log_skip(log, lines.number(), why);
            }
        } else if (line.size() >= 5 && line.front() == 'H' && line.substr(2, 3) == "DTE") {
            read_date(line, lines.number(), log);
        } else if (!is_igc_record_letter(line.front())) {
            flight_log_skip(log, lines.number(), "not an IGC record: " + quote_text(line));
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
                flight_log_skip(
                    log,
                    fix.line,
                    "B record time " + clock_text(int64_t{s} * 1000, ClockForm::TimeOfDay) + " does not move forward");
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
        result.error = flight_log_too_few(log, "IGC file has no two usable B record fixes");
        return result;
    }
    derive_missing_inputs(log, altitude_ft, false, false);
    return result;
}
