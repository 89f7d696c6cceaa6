// The installer's bench on the page: the inputs set in units and shown in every unit, a new
// instrument's way out of the converter's ends (a standard day at sea level), and the
// instrument's memory with "Zero VSI at rest".
#include <emscripten/emscripten.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/instrument/instrument.h"
#include "core/instrument/instrument_memory.h"
#include "core/instrument/panel_input.h"
#include "core/sensors/sensor_units.h"
#include "core/sensors/set_point.h"
#include "core/sensors/standard_day.h"
#include "core/session/session.h"
#include "measure/measurements.h"
#include "web_glue.h"

namespace {

using web::INPUT_COUNTS;
using web::INPUT_UNITS;
using web::result;
using web::session;
using web::SET_CHANNEL;
using web::SET_COUNT;
using web::SET_FIELDS;
using web::SET_HELD;
using web::SET_MESSAGE_LENGTH;
using web::SET_OK;

std::array<int32_t, SET_FIELDS> set_point_answer{};
std::array<double, INPUT_COUNTS + INPUT_UNITS.size()> input_values{};
std::array<int32_t, INPUT_COUNTS> standard_day_counts{};

constexpr std::array<Slider, 3> CHANNEL_SLIDERS = {Slider::Pressure, Slider::Vsi, Slider::Oat};
constexpr std::array<Quantity, 4> SET_QUANTITIES = {
    Quantity::Altitude, Quantity::Pressure, Quantity::VerticalSpeed, Quantity::Temperature};

}  // namespace

extern "C" {

// `value` in `unit` ("ft", "m", "hPa", "inHg", "fpm", "m/s", "C", "F") through the sensor model to
// its count, which then stands as the slider's would, as zr50-run's `set`. The answer's
// SET_FIELDS numbers: 1 if the unit was known (0: nothing changed), the channel (0 pressure,
// 1 VSI, 2 OAT), the count, 1 if held at the converter's end, and the length of the held message
// in zr50_result().
EMSCRIPTEN_KEEPALIVE const int32_t* zr50_set_point(double value, const char* unit)
{
    set_point_answer.fill(0);
    result.clear();
    const std::string_view word = unit != nullptr ? unit : "";
    for (const Quantity quantity : SET_QUANTITIES) {
        const std::optional<SensorUnit> known = unit_from_word(word, quantity);
        if (!known) {
            continue;
        }
        // A vertical speed's count scales with the pressure count it will be read with.
        const int32_t pressure = measurements.adc_input_pressure;
        const SensorModelSettings model = instrument_sensor_model();
        const SetPoint point = set_point(value, *known, pressure, model);
        const auto channel = static_cast<std::size_t>(point.channel);
        if (channel >= CHANNEL_SLIDERS.size()) {
            return set_point_answer.data();
        }
        if (point.count.held) {
            result = set_point_held_message(value, *known, point, pressure, model);
        }
        panel_slider(CHANNEL_SLIDERS[channel], point.count.count);
        set_point_answer[SET_OK] = 1;
        set_point_answer[SET_CHANNEL] = static_cast<int32_t>(channel);
        set_point_answer[SET_COUNT] = point.count.count;
        set_point_answer[SET_HELD] = point.count.held ? 1 : 0;
        set_point_answer[SET_MESSAGE_LENGTH] = static_cast<int32_t>(result.size());
        break;
    }
    return set_point_answer.data();
}

// 1 while every input stands at an end of the converter, as a new instrument's do after ON.
EMSCRIPTEN_KEEPALIVE int zr50_inputs_at_ends()
{
    return present_inputs_at_converter_ends() ? 1 : 0;
}

// "Standard day at sea level": 1013.25 hPa, the VSI at rest and 15 C as set points, each then
// standing as a slider's would. Returns the counts they became (pressure, VSI, OAT).
EMSCRIPTEN_KEEPALIVE const int32_t* zr50_standard_day()
{
    for (const SetPoint& point : standard_day_set_points(instrument_sensor_model())) {
        const auto channel = static_cast<std::size_t>(point.channel);
        if (channel < CHANNEL_SLIDERS.size() && channel < standard_day_counts.size()) {
            panel_slider(CHANNEL_SLIDERS[channel], point.count.count);
            standard_day_counts[channel] = point.count.count;
        }
    }
    return standard_day_counts.data();
}

// The three converter inputs as counts and in units, for a front end that shows them: the counts
// (pressure, VSI, OAT), then the inputs in ft, m, hPa, inHg, ft/min, C and F.
EMSCRIPTEN_KEEPALIVE const double* zr50_inputs()
{
    input_values[0] = measurements.adc_input_pressure;
    input_values[1] = measurements.adc_input_vsi;
    input_values[2] = measurements.adc_input_oat;
    for (std::size_t i = 0; i < INPUT_UNITS.size(); ++i) {
        input_values[INPUT_COUNTS + i] = present_input_in(INPUT_UNITS[i]);
    }
    return input_values.data();
}

// The inputs in zr50_inputs' units as a bench shows them, each with its unit's places and a newline
// after it (an empty line where there is no number), into zr50_result().
EMSCRIPTEN_KEEPALIVE int zr50_inputs_text()
{
    zr50_inputs();
    result.clear();
    for (std::size_t i = 0; i < INPUT_UNITS.size(); ++i) {
        const double value = input_values[INPUT_COUNTS + i];
        if (std::isfinite(value)) {
            result += format_in_unit(value, INPUT_UNITS[i]);
        }
        result += '\n';
    }
    return static_cast<int>(result.size());
}

// The page's stored memory text, before ON. Returns 1 when taken whole; 0 with the one-line note in
// zr50_result() when it gave a first run (an empty text gives one without a note).
EMSCRIPTEN_KEEPALIVE int zr50_memory_restore(const char* text, int length)
{
    const InstrumentMemoryRead read = read_instrument_memory(
        text != nullptr && length > 0 ? std::string_view(text, static_cast<std::size_t>(length)) : std::string_view());
    session.restore_memory(read.memory);
    result = read.note;
    return read.note.empty() ? 1 : 0;
}

// "Forget instrument memory": a first run again.
EMSCRIPTEN_KEEPALIVE void zr50_memory_forget()
{
    session.forget_memory();
}

// The memory's text into zr50_result() when it changed since last asked (its length), else 0.
EMSCRIPTEN_KEEPALIVE int zr50_memory_changed()
{
    if (!session.memory_changed(result)) {
        return 0;
    }
    return static_cast<int>(result.size());
}

EMSCRIPTEN_KEEPALIVE int zr50_vsi_zeroed()
{
    return instrument_vsi_zeroed() ? 1 : 0;
}

// Starts zeroing from the screen shown: 1; or 0 with the refusal in zr50_result() while off. The
// first key goes in at this event point, the rest at the event points zr50_advance takes.
EMSCRIPTEN_KEEPALIVE int zr50_zero_vsi_start()
{
    std::string error;
    if (!session.start_zeroing(error)) {
        result = error;
        return 0;
    }
    return 1;
}

// 0 idle, 1 running, 2 done, 3 failed (the reason in zr50_result()).
EMSCRIPTEN_KEEPALIVE int zr50_zero_vsi_state()
{
    result = session.zeroing().message();
    return static_cast<int>(session.zeroing().state());
}

}  // extern "C"
