// Feeds arbitrary bytes to both flight log readers. Beyond the sanitizers' own findings it checks
// their contract: a log is usable with at least two samples moving forward in time, or its error
// is one non-empty line; every skip message is one non-empty line and there are never more than
// the bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/formats/flight_log.h"

namespace {

bool one_line(const std::string& text)
{
    return !text.empty() && text.find('\n') == std::string::npos && text.find('\r') == std::string::npos;
}

void check(const FlightLogRead& read)
{
    const FlightLog& log = read.log;
    if (log.skip_messages.size() > FLIGHT_LOG_SKIP_MESSAGES || log.skip_messages.size() > log.skipped) {
        std::abort();
    }
    for (const std::string& message : log.skip_messages) {
        if (!one_line(message)) {
            std::abort();
        }
    }
    if (!read.ok()) {
        if (!one_line(read.error)) {
            std::abort();
        }
        return;
    }
    if (log.samples.size() < 2 || log.samples.front().time_s != 0.0) {
        std::abort();
    }
    for (std::size_t i = 1; i < log.samples.size(); ++i) {
        if (!(log.samples[i].time_s > log.samples[i - 1].time_s)) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check(read_igc(bytes));
    check(read_csv(bytes));
    check(read_flight_log(bytes));
    return 0;
}
