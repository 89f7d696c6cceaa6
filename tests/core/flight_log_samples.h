// Flight log texts and checks shared by the tests of the IGC reader, the CSV reader and the
// flight log's derivations and loading.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/formats/flight_log.h"
#include "core/sensors/sensor_model.h"

// A B record at a fixed position; altitudes in metres, negative ones as "-0012".
inline std::string b_record(const char* hhmmss, char validity, int pressure_m, int gnss_m)
{
    char line[64];
    auto field = [](int metres, char* out, std::size_t size) {
        std::snprintf(out, size, metres < 0 ? "-%04d" : "%05d", std::abs(metres));
    };
    char pressure[8];
    char gnss[8];
    field(pressure_m, pressure, sizeof pressure);
    field(gnss_m, gnss, sizeof gnss);
    std::snprintf(line, sizeof line, "B%s5206343N00006198W%c%s%s\n", hhmmss, validity, pressure, gnss);
    return line;
}

inline const std::string IGC_HEAD = "AXXX001 test logger\nHFDTE150726\nHFFTYFRTYPE:test\n";

// A replay flying level at `feet` for `seconds`, at 10 C: two samples, the inputs standing still.
inline FlightLog level_flight(double feet = 1000, double seconds = 600)
{
    FlightLog log;
    log.samples.resize(2);
    for (FlightSample& sample : log.samples) {
        sample.inputs = {pressure_at_altitude_hpa(feet), 0.0, 10.0};
    }
    log.samples[1].time_s = seconds;
    return log;
}

inline double feet_of(const FlightSample& sample)
{
    return pressure_altitude_ft(sample.inputs.pressure_hpa);
}

inline std::string messages(const FlightLog& log)
{
    std::string all;
    for (const auto& m : log.skip_messages) {
        all += m + "\n";
    }
    return all;
}
