// Feeds arbitrary bytes to zr50-run as a script. Beyond the sanitizers' own findings it checks the
// runner's contract: it ends with 0 and says nothing on the error stream; or with 1 (failed
// checks) or 2 (a line it cannot take, after any failed checks), with one "zr50-run: line N: "
// line on the error stream for each failure it counts.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "run/script.h"

namespace {

// The number of lines of `err` if every one is a "zr50-run: line N: " line, else -1.
long failure_lines(const std::string& err)
{
    if (!err.empty() && err.back() != '\n') {
        return -1;
    }
    long lines = 0;
    for (std::size_t start = 0; start < err.size(); start = err.find('\n', start) + 1) {
        if (err.compare(start, 15, "zr50-run: line ") != 0) {
            return -1;
        }
        ++lines;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    std::ostringstream err;
    const zr50run::RunOptions options = zr50run::fuzzing_run_options();
    const zr50run::ScriptResult result = zr50run::check_script(script, out, err, options);
    const long lines = failure_lines(err.str());
    switch (result.status) {
    case zr50run::EXIT_OK:
        if (lines != 0) {
            std::abort();
        }
        break;
    case zr50run::EXIT_FAILED:
    case zr50run::EXIT_BAD_INPUT:
        if (lines < 1 || static_cast<uint64_t>(lines) != result.failure_count) {
            std::abort();
        }
        break;
    default:
        std::abort();
    }
    return 0;
}
