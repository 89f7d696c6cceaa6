// Feeds arbitrary bytes to zr50-run as a script. Beyond the sanitizers' own findings it checks the
// runner's contract: it ends with 0 and says nothing on the error stream; or with 1 (failed
// checks) or 2 (a line it cannot take, after any failed checks), with one "zr50-run: line N: "
// line on the error stream for each failure it counts. And the reader's: every line is read alike
// by zr50-run and the window, unless only one of them has its command, and a refused line gets one
// printable line of message.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "run/script.h"
#include "script_contract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!reader_contract_broken(bytes).empty()) {
        std::abort();
    }
    std::istringstream script(bytes);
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
