// zr50-run's commands of the installer's bench: inputs in units. `set` goes through the sensor
// model to a count and then stands as the matching `slider` would (a later slider or a played
// source replaces it); `ramp` and `profile` are played sources, under the owner's rule like a
// replay: the one chosen last drives, and stopping it returns to a feed that is still open.
#include <ostream>
#include <string>
#include <utility>

#include "core/instrument/instrument_memory.h"
#include "core/instrument/panel_input.h"
#include "core/formats/profile.h"
#include "core/inputs/profile_source.h"
#include "core/inputs/ramp.h"
#include "core/inputs/source_opening.h"
#include "core/sensors/set_point.h"
#include "core/instrument/vsi_zeroing.h"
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
    sources_.choose_played(
        open_ramp(to_base(command.value, command.unit), to_base(command.rate, command.rate_unit)).source);
    note_if_not_zeroed();
}

// Each key is pressed at its event point, as the window's action presses it; the script's next
// line runs once the flight pages show again.
bool Interpreter::zero_vsi()
{
    VsiZeroing zeroing;
    std::string error;
    if (!zeroing.start(error)) {
        return fail(error);
    }
    while (zeroing.step() == VsiZeroing::State::Running) {
        if (step() == Step::NotTaken) {
            return true;  // the budget is spent, or a signal came: the script ends anyway
        }
    }
    if (zeroing.state() == VsiZeroing::State::Failed) {
        return fail("cannot zero the VSI: " + zeroing.message() + "; expected the instrument on until it is done");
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
    if (sources_.played_as<Ramp>() != nullptr) {
        sources_.stop_played();
    }
}

bool Interpreter::profile(std::string_view file)
{
    const std::string path(file);
    Opening<ProfileSource> opening = options_.read_flight_logs ? open_profile_file(path)
                                                               : Opening<ProfileSource>{
                                                                     profile_from_present_inputs(stand_in_profile()), {}};
    if (!opening.ok()) {
        // Refused whole: whatever drives the inputs goes on.
        return fail(opening.error);
    }
    profile_ = opening.source.get();
    profile_steps_told_ = 0;
    sources_.choose_played(std::move(opening.source));
    // Its first answer is in: step 1 has begun.
    announce_profile_steps();
    note_if_not_zeroed();
    return true;
}

void Interpreter::profile_off()
{
    if (profile_ != nullptr && sources_.played_as<ProfileSource>() == profile_) {
        sources_.stop_played();
    }
    profile_ = nullptr;
}

void Interpreter::announce_profile_steps()
{
    // Replaced by another source (a replay, a ramp, the feed): compared, not read, it may be gone.
    if (sources_.played_as<ProfileSource>() != profile_) {
        profile_ = nullptr;
        return;
    }
    const std::size_t started = profile_->steps_started();
    if (profile_steps_told_ == started) {
        return;
    }
    std::string text;
    for (; profile_steps_told_ < started; ++profile_steps_told_) {
        text += "profile: step " + std::to_string(profile_steps_told_ + 1) + ": " +
                profile_step_text(profile_->step(profile_steps_told_)) + '\n';
    }
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace zr50run
