// Flight logs (IGC from a flight logger, or CSV) read into the physical inputs of the instrument
// over time. The readers take bytes and give records plus what they skipped and why; only
// load_flight_log touches a file. Each reader has its own source (igc_reader.cpp,
// csv_reader.cpp); flight_log.cpp holds what they share, the choice between them and the loading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/sensors/sensor_model.h"

enum class LogFormat : uint8_t { Igc, Csv };

struct FlightSample {
    double time_s = 0.0;  // since the first sample, strictly increasing
    PhysicalInputs inputs;
};

struct FlightLog {
    LogFormat format = LogFormat::Csv;
    std::vector<FlightSample> samples;       // at least two in a log that was read without error
    std::string date;                        // IGC: "2026-07-15" from HFDTE, else empty
    std::vector<std::string> notes;          // how the inputs were made, one line each
    std::size_t skipped = 0;                 // lines and records skipped, all counted
    std::vector<std::string> skip_messages;  // the first FLIGHT_LOG_SKIP_MESSAGES of them
};

// Enough to see what is wrong with a file without keeping a message per line of a broken one.
constexpr std::size_t FLIGHT_LOG_SKIP_MESSAGES = 20;
constexpr std::uintmax_t FLIGHT_LOG_MAX_BYTES = 256u * 1024u * 1024u;
// "256 MB": the limit as a refusal gives it (too_large_text).
std::string flight_log_limit_text();

struct FlightLogRead {
    FlightLog log;      // what was read, skipped lines included, even when it is unusable
    std::string error;  // one line, empty when the log is usable
    bool ok() const { return error.empty(); }
};

// IGC: date from HFDTE, fixes from B records (pressure altitude, or the GNSS altitude of valid
// fixes in a file without barometric altitude); vertical speed and temperature derived.
FlightLogRead read_igc(std::string_view bytes);
// Every IGC line starts with a record letter, A to L.
bool is_igc_record_letter(char c);
// CSV: a header naming time_s and one of pressure_hpa, altitude_ft, altitude_m; vsi_fpm and
// oat_c optional (derived when absent). Commas or semicolons.
FlightLogRead read_csv(std::string_view bytes);

// For the readers: counts a skipped line and keeps its reason while fewer than
// FLIGHT_LOG_SKIP_MESSAGES are kept.
void flight_log_skip(FlightLog& log, std::size_t line, const std::string& why);
// The error of a log without enough usable records, with the first reason a line was skipped.
std::string flight_log_too_few(const FlightLog& log, const char* what);
// Fills in the inputs a log does not record from its altitudes (ft, one per sample): the vertical
// speed as the slope of the altitude over a few seconds, the air temperature of the standard
// atmosphere. Each derivation adds a line to the notes.
void derive_missing_inputs(FlightLog& log, const std::vector<double>& altitude_ft, bool have_vsi, bool have_oat);

// Picks the reader by content; the file name's extension (.igc, .csv) decides only where the
// content does not.
LogFormat detect_log_format(std::string_view bytes, std::string_view file_name = {});
FlightLogRead read_flight_log(std::string_view bytes, std::string_view file_name = {});
// Reads the file (at most FLIGHT_LOG_MAX_BYTES) and then read_flight_log.
FlightLogRead load_flight_log(const std::string& path);
