#include "core/formats/flight_log.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/text/decimal.h"
#include "core/text/log_text.h"
#include "core/text/outside_text.h"
#include "core/sensors/sensor_model.h"

using log_text::column;
using log_text::Lines;
using log_text::NO_COLUMN;
using log_text::split;
using log_text::without_bom;

namespace {

// A CSV field as a finite number. Under semicolons a decimal comma is a decimal point.
bool parse_number(std::string_view field, bool decimal_comma, double& value)
{
    field = trim_blanks(field);
    char buffer[64];
    if (field.empty() || field.size() >= sizeof buffer) {
        return false;
    }
    std::size_t length = 0;
    for (char c : field) {
        buffer[length++] = (decimal_comma && c == ',') ? '.' : c;
    }
    double parsed = 0;
    if (read_number(std::string_view(buffer, length), parsed) != DecimalStatus::Ok || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

std::string number_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

FlightLogRead read_csv(std::string_view bytes)
{
    FlightLogRead result;
    FlightLog& log = result.log;
    log.format = LogFormat::Csv;

    Lines lines(without_bom(bytes));
    std::string_view line;
    bool have_header = false;
    while (lines.next(line)) {
        if (!is_blank_line(line)) {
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
        if (is_blank_line(line)) {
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
                flight_log_skip(log, number, "no " + std::string(name) + " value");
                row_ok = false;
            } else if (!parse_number(fields[col], decimal_comma, value)) {
                flight_log_skip(log, number, std::string(name) + " " + quote_text(fields[col]) + " is not a number");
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
            flight_log_skip(log, number, "pressure_hpa " + number_text(level) + " is not a pressure");
            continue;
        }
        if (!log.samples.empty() && time <= previous_time) {
            flight_log_skip(log, number, "time_s " + number_text(time) + " does not move forward");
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
        result.error = flight_log_too_few(log, "CSV file has no two usable rows");
        return result;
    }
    derive_missing_inputs(log, altitude_ft, vsi_col != NO_COLUMN, oat_col != NO_COLUMN);
    return result;
}
