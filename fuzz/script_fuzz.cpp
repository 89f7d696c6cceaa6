// Feeds arbitrary bytes to zr50-run as a script. Beyond the sanitizers' own findings it checks the
// runner's contract: it ends with 0 and says nothing on the error stream, or with 2 and exactly
// one line "zr50-run: line N: ...".
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "run/script.h"

namespace {

bool one_error_line(const std::string& err)
{
    if (err.rfind("zr50-run: line ", 0) != 0 || err.empty() || err.back() != '\n') {
        return false;
    }
    return err.find('\n') == err.size() - 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    std::ostringstream err;
    zr50run::RunOptions options;
    options.write_frame_files = false;
    // `run 100000000` is a fine script but a useless fuzz input: bound the work per input.
    options.step_budget = 20000;
    const int status = zr50run::run_script(script, out, err, options);
    if (status == zr50run::EXIT_OK && !err.str().empty()) {
        std::abort();
    }
    if (status == zr50run::EXIT_BAD_INPUT && !one_error_line(err.str())) {
        std::abort();
    }
    if (status != zr50run::EXIT_OK && status != zr50run::EXIT_BAD_INPUT) {
        std::abort();
    }
    return 0;
}
