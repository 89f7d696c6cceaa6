#include "core/formats/flight_log.h"

#include <algorithm>

#include "core/text/file_bytes.h"
#include "core/text/log_text.h"
#include "core/text/outside_text.h"

using log_text::column;
using log_text::ends_with_no_case;
using log_text::Lines;
using log_text::NO_COLUMN;
using log_text::split;
using log_text::without_bom;

namespace {

// The vertical speed of a log without one is the slope of the altitude over this many seconds
// either side: a logger's 1 m and 1 s steps must not read as jumps on the VSI.
constexpr double VSI_HALF_WINDOW_S = 4.0;
// Dense logs (many rows a second) sample the window instead of summing every row.
constexpr std::size_t VSI_WINDOW_MAX_SAMPLES = 32;
constexpr double SECONDS_PER_MINUTE = 60.0;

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
        samples[i].inputs.vsi_fpm = spread > 0.0 ? (count * sum_th - sum_t * sum_h) / spread * SECONDS_PER_MINUTE : 0.0;
    }
}

}  // namespace

void flight_log_skip(FlightLog& log, std::size_t line, const std::string& why)
{
    ++log.skipped;
    if (log.skip_messages.size() < FLIGHT_LOG_SKIP_MESSAGES) {
        log.skip_messages.push_back("line " + std::to_string(line) + ": " + why);
    }
}

std::string flight_log_too_few(const FlightLog& log, const char* what)
{
    std::string error = what;
    if (log.skipped > 0) {
        error += " (" + std::to_string(log.skipped) + " skipped; first: " + log.skip_messages.front() + ")";
    }
    return error;
}

void derive_missing_inputs(FlightLog& log, const std::vector<double>& altitude_ft, bool have_vsi, bool have_oat)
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

LogFormat detect_log_format(std::string_view bytes, std::string_view file_name)
{
    Lines lines(without_bom(bytes));
    std::string_view line;
    while (lines.next(line) && is_blank_line(line)) {
    }
    line = trim_blanks(line);
    std::vector<std::string_view> fields;
    split(line, line.find(';') != std::string_view::npos ? ';' : ',', fields);
    if (column(fields, "time_s") != NO_COLUMN) {
        return LogFormat::Csv;
    }
    // Every IGC file starts with its A record or, cut short, with H records (HFDTEDATE:...,01 has
    // a comma, a CSV header of names rarely starts with an upper-case A or H).
    const bool igc_like =
        !line.empty() && (line.front() == 'A' || line.front() == 'H') &&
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

std::string flight_log_limit_text()
{
    return std::to_string(FLIGHT_LOG_MAX_BYTES / (1024 * 1024)) + " MB";
}

FlightLogRead load_flight_log(const std::string& path)
{
    FlightLogRead failed;
    std::string bytes;
    if (!read_file_bytes(path, FLIGHT_LOG_MAX_BYTES, flight_log_limit_text(), bytes, failed.error)) {
        return failed;
    }
    return read_flight_log(bytes, path);
}
