// A script run through zr50-run's interpreter from a string, from program start, with what it
// printed; the firmware is put back to program start afterwards.
#pragma once

#include <sstream>
#include <string>

#include "run/script.h"
#include "support/frame_check.h"

struct ScriptRun {
    int status;
    std::string out;
    std::string err;
};

inline ScriptRun run_script_text(const std::string& script, zr50run::RunOptions options = {})
{
    std::istringstream in(script);
    std::ostringstream out;
    std::ostringstream err;
    const int status = zr50run::run_script(in, out, err, options);
    firmware_test_reset();
    return {status, out.str(), err.str()};
}
