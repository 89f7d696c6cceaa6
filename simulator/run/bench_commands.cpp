// zr50-run's commands of the installer's bench: inputs in units. `set` goes through the sensor
// model to a count and then stands as the matching `slider` would (a later slider or a played
// source replaces it); `ramp` and `profile` are played sources, under the owner's rule like a
// replay: the one chosen last drives, and stopping it returns to a feed that is still open.
#include <ostream>
#include <string>
#include <utility>

#include "core/formats/profile.h"
#include "core/inputs/profile_source.h"
#include "core/inputs/ramp.h"
#include "core/inputs/source_opening.h"
#include "core/instrument/instrument_memory.h"
#include "core/instrument/panel_input.h"
#include "core/instrument/vsi_zeroing.h"
#include "core/sensors/set_point.h"
#include "measure/measurements.h"
#include "run/interpreter.h"

namespace zr50run {

namespace {

// A short profile in place of any file while the fuzzer runs: two steps, so step reports show.
Profile stand_in_profile()
{
    return read_profile("hold 400 ft 1 s\nramp to 1000 ft at 6000 fpm\n").profile;
}

}  // namespace

bool Interpreter::start_ramp(const ScriptCommand& command, std::string&)
{
    // Chosen now, so its first answer already sets the inputs of the next measurement pass.
    session_.sources().choose_played(
        open_ramp(to_base(command.value, command.unit), to_base(command.rate, command.rate_unit)).source);
    return true;
}

void Interpreter::source_started(SourceKind)
{
    if (!instrument_vsi_zeroed()) {
        note(std::string(VSI_NOT_ZEROED) + ": it reads every VSI count as a descent until zero vsi");
    }
}

bool Interpreter::profile(std::string_view file, std::string& error)
{
    const std::string path(file);
    Opening<ProfileSource> opening = options_.read_flight_logs
                                         ? open_profile_file(path)
                                         : Opening<ProfileSource>{profile_from_present_inputs(stand_in_profile()), {}};
    if (!opening.ok()) {
        error = std::move(opening.error);
        return false;
    }
    session_.sources().choose_played(std::move(opening.source));
    return true;
}

}  // namespace zr50run
