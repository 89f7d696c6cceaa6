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

Slider slider_of(SensorChannel channel)
{
    switch (channel) {
    case SensorChannel::Vsi:
        return Slider::Vsi;
    case SensorChannel::Oat:
        return Slider::Oat;
    case SensorChannel::Pressure:
        break;
    }
    return Slider::Pressure;
}

// A short profile in place of any file while the fuzzer runs: two steps, so step reports show.
Profile stand_in_profile()
{
    return read_profile("hold 400 ft 1 s\nramp to 1000 ft at 6000 fpm\n").profile;
}

}  // namespace

void Interpreter::set(const ScriptCommand& command)
{
    // A vertical speed's count scales with the pressure count it will be read with.
    const int32_t pressure = measurements.adc_input_pressure;
    const SensorModelSettings model = instrument_sensor_model();
    const SetPoint point = set_point(command.value, command.unit, pressure, model);
    if (point.count.held) {
        note(set_point_held_message(command.value, command.unit, point, pressure, model));
    }
    panel_slider(slider_of(point.channel), point.count.count);
}

void Interpreter::ramp(const ScriptCommand& command)
{
    // Chosen now, so its first answer already sets the inputs of the next measurement pass.
    session_.sources().choose_played(
        open_ramp(to_base(command.value, command.unit), to_base(command.rate, command.rate_unit)).source);
    note_if_not_zeroed();
}

// Each key is pressed at its event point, as the window's action presses it; the script's next
// line runs once the flight pages show again.
bool Interpreter::zero_vsi()
{
    std::string error;
    if (!session_.start_zeroing(error)) {
        return fail(error);
    }
    // The session presses each key at its event point.
    while (session_.zeroing().running()) {
        if (step() == Step::NotTaken) {
            session_.cancel_zeroing();
            return true;  // the budget is spent, or a signal came: the script ends anyway
        }
    }
    if (session_.zeroing().state() == VsiZeroing::State::Failed) {
        return fail("cannot zero the VSI: " + session_.zeroing().message() +
                    "; expected the instrument on until it is done");
    }
    return true;
}

void Interpreter::note_if_not_zeroed()
{
    if (!instrument_vsi_zeroed()) {
        note(std::string(VSI_NOT_ZEROED) + ": it reads every VSI count as a descent until zero vsi");
    }
}

void Interpreter::ramp_off()
{
    // The inputs keep the ramp's last values until the feed or a slider sets them.
    if (session_.sources().played_as<Ramp>() != nullptr) {
        session_.sources().stop_played();
    }
}

bool Interpreter::profile(std::string_view file)
{
    const std::string path(file);
    Opening<ProfileSource> opening = options_.read_flight_logs
                                         ? open_profile_file(path)
                                         : Opening<ProfileSource>{profile_from_present_inputs(stand_in_profile()), {}};
    if (!opening.ok()) {
        // Refused whole: whatever drives the inputs goes on.
        return fail(opening.error);
    }
    session_.sources().choose_played(std::move(opening.source));
    // Its first answer is in: step 1 has begun.
    session_.follow_profile();
    note_if_not_zeroed();
    return true;
}

void Interpreter::profile_off()
{
    // Only a profile: a replay or a ramp has its own `off`.
    if (session_.sources().played_as<ProfileSource>() != nullptr) {
        session_.sources().stop_played();
    }
}

}  // namespace zr50run
