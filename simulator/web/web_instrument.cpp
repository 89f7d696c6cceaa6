// The instrument inside the page's Web Worker: the Panel the firmware cycle talks to, and the
// calls the worker's script makes between event points. The worker wakes on its timer and hands
// the session its clock (zr50_wake): the session's pace and blink decide what runs. Every call
// here is made at an event point (or while the instrument is off), where the window's handlers
// and zr50-run's commands act too, so the same inputs give the same frames and sentences.
//
// Results that JavaScript reads back (the frame, the sentences, a PNG, a message) stay in memory
// owned here until the next call that makes them again; the worker copies them out at once.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/formats/flight_log.h"
#include "core/formats/profile.h"
#include "core/inputs/flightgear_push_input.h"
#include "core/inputs/input_sources.h"
#include "core/inputs/profile_source.h"
#include "core/inputs/replay.h"
#include "core/inputs/source_opening.h"
#include "core/instrument/event_pacer.h"
#include "core/instrument/instrument.h"
#include "core/instrument/instrument_memory.h"
#include "core/instrument/lcd_reading.h"
#include "core/instrument/panel.h"
#include "core/instrument/panel_input.h"
#include "core/instrument/serial_line.h"
#include "core/instrument/vsi_zeroing.h"
#include "core/pictures/frame_image.h"
#include "core/sensors/sensor_units.h"
#include "core/sensors/set_point.h"
#include "core/session/session.h"
#include "core/text/outside_text.h"
#include "display/lcd.h"
#include "measure/measurements.h"
#include "serial/sentences.h"
#include "ui/keys.h"
#include "ui/panel_state.h"
#include "web_recording.h"

namespace {

// Sentences waiting for the worker, NUL after each (a sentence is a C string, so it holds none).
// The worker takes them after every few event points; the bound only keeps a worker that stopped
// taking them from growing the memory: the oldest go first.
constexpr std::size_t MAX_PENDING_SENTENCE_BYTES = 1 << 20;

class WebPanel final : public Panel {
public:
    void append_serial_line(const char* sentence) override
    {
        pending_.append(sentence, strnlen(sentence, SERIAL_LINE_SIZE));
        pending_.push_back('\0');
        if (pending_.size() > MAX_PENDING_SENTENCE_BYTES) {
            const std::size_t cut = pending_.find('\0', pending_.size() - MAX_PENDING_SENTENCE_BYTES);
            pending_.erase(0, cut + 1);
        }
    }
    bool calibrate_checked() const override { return calibrate; }
    bool keyfast_checked() const override { return keyfast; }
    void set_lamp(LampColour colour) override { lamp = colour; }
    // The worker posts frames only at event points, never in the middle of a cycle, so a
    // half-drawn frame is never seen and hiding the picture would change nothing.
    void set_lcd_visible(bool) override {}
    void present_lcd(const LcdFrame& frame) override
    {
        if (std::memcmp(shown_.bytes, frame.bytes, sizeof shown_.bytes) != 0) {
            shown_ = frame;
            ++frame_version_;
        }
    }

    bool calibrate = false;
    bool keyfast = false;
    LampColour lamp = LampColour::Red;  // the lamp's colour when the window opens

    const LcdFrame& shown() const { return shown_; }
    uint32_t frame_version() const { return frame_version_; }
    std::string& pending() { return pending_; }

private:
    LcdFrame shown_{};
    uint32_t frame_version_ = 0;
    std::string pending_;
};

WebPanel panel;
// The page's instrument: its pace and blink on the worker's clock, its sources (sliders,
// replays, profiles, FlightGear; the owner applies the same rule as in the window and zr50-run),
// zeroing, recording and memory.
Session session;
InputSources& sources = session.sources();
// What the last call that reports text or bytes made: a message, the replay's notes, a PNG.
std::string result;

// The page's key names in the order of zr50_key's codes.
constexpr std::array<KeyCode, 5> KEYS = {KEY_SELECT, KEY_KNOB_CW, KEY_KNOB_CCW, KEY_F1, KEY_F2};
constexpr std::array<std::string_view, KEYS.size()> KEY_NAMES = {"centre", "cw", "ccw", "f1", "f2"};
constexpr std::array<Slider, 3> SLIDERS = {Slider::Pressure, Slider::Vsi, Slider::Oat};
// zr50_power's answers, by PowerState.
constexpr std::array<std::string_view, 3> POWER_NAMES = {"off", "splash", "running"};
static_assert(static_cast<std::size_t>(PowerState::Running) + 1 == POWER_NAMES.size());
// zr50_zero_vsi_state's answers, by VsiZeroing::State.
constexpr std::array<std::string_view, 4> ZERO_VSI_NAMES = {"idle", "running", "done", "failed"};
static_assert(static_cast<std::size_t>(VsiZeroing::State::Failed) + 1 == ZERO_VSI_NAMES.size());

// A table of names the description gives is whole: no place left empty by a short initialiser.
template <std::size_t N>
constexpr bool all_named(const std::array<std::string_view, N>& names)
{
    for (const std::string_view name : names) {
        if (name.empty()) {
            return false;
        }
    }
    return true;
}

// The replay's state as the strip shows it, in zr50_replay_state's order.
enum ReplayField : int {
    REPLAY_ACTIVE,
    REPLAY_NEXT_MS,
    REPLAY_DURATION_MS,
    REPLAY_ENDED,
    REPLAY_PRESSURE_HELD,
    REPLAY_VSI_HELD,
    REPLAY_OAT_HELD,
    REPLAY_PRESSURE_COUNT,
    REPLAY_VSI_COUNT,
    REPLAY_OAT_COUNT,
    REPLAY_KIND,  // what plays: PLAYED_KINDS
    REPLAY_FIELDS
};
constexpr std::array<std::string_view, REPLAY_FIELDS> REPLAY_FIELD_NAMES = {"active",
                                                                            "nextMs",
                                                                            "durationMs",
                                                                            "ended",
                                                                            "pressureHeld",
                                                                            "vsiHeld",
                                                                            "oatHeld",
                                                                            "pressureCount",
                                                                            "vsiCount",
                                                                            "oatCount",
                                                                            "kind"};
static_assert(all_named(REPLAY_FIELD_NAMES));
std::array<int32_t, REPLAY_FIELDS> replay_state{};

// Flight times fit in 32 bits for 24 days; a longer log shows its end as that.
int32_t clamp_ms(int64_t ms)
{
    return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

// What plays and drives the inputs (a replay or a profile), or nullptr.
const PlayedSource* driving_played()
{
    return sources.driver() == InputSources::Driver::Played ? sources.played() : nullptr;
}

int played_kind(const PlayedSource& played)
{
    for (std::size_t i = 0; i < PLAYED_SOURCE_KINDS.size(); ++i) {
        if (PLAYED_SOURCE_KINDS[i] == played.kind()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// zr50_set_point's answer, in this order.
enum SetPointField : int { SET_OK, SET_CHANNEL, SET_COUNT, SET_HELD, SET_MESSAGE_LENGTH, SET_FIELDS };
constexpr std::array<std::string_view, SET_FIELDS> SET_FIELD_NAMES = {
    "ok", "channel", "count", "held", "messageLength"};
static_assert(all_named(SET_FIELD_NAMES));
std::array<int32_t, SET_FIELDS> set_point_answer{};

// zr50_inputs' answer: the three counts, then the inputs in each of INPUT_UNITS.
constexpr std::array<SensorUnit, 7> INPUT_UNITS = {SensorUnit::Feet,
                                                   SensorUnit::Metres,
                                                   SensorUnit::Hectopascal,
                                                   SensorUnit::InchOfMercury,
                                                   SensorUnit::FeetPerMinute,
                                                   SensorUnit::Celsius,
                                                   SensorUnit::Fahrenheit};
constexpr std::size_t INPUT_COUNTS = 3;
std::array<double, INPUT_COUNTS + INPUT_UNITS.size()> input_values{};

constexpr std::array<Slider, 3> CHANNEL_SLIDERS = {Slider::Pressure, Slider::Vsi, Slider::Oat};
constexpr std::array<Quantity, 4> SET_QUANTITIES = {
    Quantity::Altitude, Quantity::Pressure, Quantity::VerticalSpeed, Quantity::Temperature};

// The session's pace and blink run on the page's clock: performance.now(), milliseconds with a
// fraction.
std::chrono::nanoseconds page_time(double ms)
{
    return std::chrono::nanoseconds(std::llround(ms * 1e6));
}

// The description is JSON of our own names (letters and '/'), so nothing in it needs escaping.
template <typename Items, typename Write>
std::string json_list(const Items& items, Write write)
{
    std::string out = "[";
    for (const auto& item : items) {
        if (out.size() > 1) {
            out += ',';
        }
        out += write(item);
    }
    return out + "]";
}

std::string json_word(std::string_view word)
{
    return "\"" + std::string(word) + "\"";
}

template <std::size_t N>
std::string json_words(const std::array<std::string_view, N>& words)
{
    return json_list(words, json_word);
}

// A played source from a file's bytes: 1, and it plays from the next measurement pass on; or 0
// with the opener's line in zr50_result(), and nothing changes.
template <class Source>
int start_played(const char* bytes,
                 int length,
                 const char* name,
                 Opening<Source> (*open)(std::string_view, std::string_view),
                 std::string (*refuse)(std::string_view, std::string_view))
{
    const std::string_view file_name = name != nullptr ? name : "";
    if (bytes == nullptr || length < 0) {
        result = refuse(file_name, "nothing to read");
        return 0;
    }
    Opening<Source> opening = open(std::string_view(bytes, static_cast<std::size_t>(length)), file_name);
    if (!opening.ok()) {
        result = std::move(opening.error);
        return 0;
    }
    sources.choose_played(std::move(opening.source));
    result.clear();
    return 1;
}

}  // namespace

Session& web_session()
{
    return session;
}

extern "C" {

// Program start: every piece of firmware state zero, the instrument off, the lamp red.
EMSCRIPTEN_KEEPALIVE void zr50_init()
{
    panel = WebPanel{};
    session.attach(&panel);
    session.reset();
}

EMSCRIPTEN_KEEPALIVE void zr50_on()
{
    session.power_on();
}

EMSCRIPTEN_KEEPALIVE void zr50_off()
{
    session.power_off();
}

// Goes on for up to `count` event points; returns how many were taken (fewer once it is off).
EMSCRIPTEN_KEEPALIVE int zr50_advance(int count)
{
    int taken = 0;
    while (taken < count && session.advance()) {
        ++taken;
    }
    return taken;
}

// 0 off, 1 splash, 2 running.
EMSCRIPTEN_KEEPALIVE int zr50_power()
{
    return static_cast<int>(power_state);
}

// 0 centre, 1 clockwise, 2 anticlockwise, 3 F1, 4 F2; anything else is ignored.
EMSCRIPTEN_KEEPALIVE void zr50_key(int key)
{
    if (key >= 0 && static_cast<std::size_t>(key) < KEYS.size()) {
        panel_key(KEYS[static_cast<std::size_t>(key)]);
    }
}

// 0 pressure ("Altitude"), 1 VSI, 2 OAT; the position is held to 0..4096 by the core.
EMSCRIPTEN_KEEPALIVE void zr50_slider(int slider, int position)
{
    if (slider >= 0 && static_cast<std::size_t>(slider) < SLIDERS.size()) {
        panel_slider(SLIDERS[static_cast<std::size_t>(slider)], position);
    }
}

EMSCRIPTEN_KEEPALIVE void zr50_calibrate(int checked)
{
    panel.calibrate = checked != 0;
}

EMSCRIPTEN_KEEPALIVE void zr50_keyfast(int checked)
{
    panel.keyfast = checked != 0;
}

// `count` ticks of the 100 ms blink timer.
EMSCRIPTEN_KEEPALIVE void zr50_tick(int count)
{
    session.blink_tick(count);
}

// 1 red, 0 maroon.
EMSCRIPTEN_KEEPALIVE int zr50_lamp_red()
{
    return panel.lamp == LampColour::Red ? 1 : 0;
}

// The last presented frame (912 bytes, page-major as the firmware keeps it) and a number that
// changes whenever a presented frame differed from the one before.
EMSCRIPTEN_KEEPALIVE const uint8_t* zr50_frame()
{
    return panel.shown().bytes;
}

EMSCRIPTEN_KEEPALIVE uint32_t zr50_frame_version()
{
    return panel.frame_version();
}

// The sentences sent since the last zr50_sentences_clear, each followed by a NUL.
EMSCRIPTEN_KEEPALIVE const char* zr50_sentences()
{
    return panel.pending().data();
}

EMSCRIPTEN_KEEPALIVE int zr50_sentences_length()
{
    return static_cast<int>(panel.pending().size());
}

EMSCRIPTEN_KEEPALIVE void zr50_sentences_clear()
{
    panel.pending().clear();
}

// The shown frame as a PNG of `scale` x `scale` blocks, dark on the LCD's grey, exactly as
// zr50-run's `frame FILE.png` writes it at scale 2. Its bytes are zr50_result().
EMSCRIPTEN_KEEPALIVE int zr50_frame_png(int scale)
{
    result = frame_to_png(panel.shown(), scale < 1 ? 1 : scale > 16 ? 16 : scale);
    return static_cast<int>(result.size());
}

// The shown frame as 64 lines of 114 '#'/'.', as zr50-run's `frame` prints it.
EMSCRIPTEN_KEEPALIVE int zr50_frame_text()
{
    result = frame_to_text(panel.shown());
    return static_cast<int>(result.size());
}

// What the LCD shows, read as text (core/instrument/lcd_reading.h): its lines joined by " / ", the menu's
// selected row led by "> ", in UTF-8; "Off" while the instrument is off. Its bytes are zr50_result().
EMSCRIPTEN_KEEPALIVE int zr50_lcd_text()
{
    result = lcd_reading_or_off();
    return static_cast<int>(result.size());
}

EMSCRIPTEN_KEEPALIVE const char* zr50_result()
{
    return result.data();
}

// A flight log's bytes become the input source from the next measurement pass on, as zr50-run's
// `replay FILE`. Returns 1; or 0 with "Cannot replay NAME: REASON" in zr50_result(), and nothing
// changes (a running replay goes on).
EMSCRIPTEN_KEEPALIVE int zr50_replay_start(const char* bytes, int length, const char* name)
{
    return start_played<Replay>(bytes, length, name, open_replay, replay_error);
}

// Gives the inputs back to the sliders, which keep the last replayed counts until moved. Only a
// replay: a profile has its own stop.
EMSCRIPTEN_KEEPALIVE void zr50_replay_stop()
{
    if (sources.played_as<Replay>() != nullptr) {
        sources.stop_played();
    }
}

// What hovering over the strip tells of what plays and drives, as the window's strip tooltip: the
// replay's file and the reader's notes, or the profile's file, and a live feed that stands by; into
// zr50_result(), 0 when nothing plays.
EMSCRIPTEN_KEEPALIVE int zr50_played_tooltip()
{
    const PlayedSource* played = driving_played();
    result = played != nullptr ? played_tooltip_text(*played, sources.feed()) : std::string();
    return static_cast<int>(result.size());
}

// Why a file the page could not read cannot be replayed or run, as the openers word it, into
// zr50_result().
EMSCRIPTEN_KEEPALIVE int zr50_replay_error(const char* name, const char* why)
{
    result = replay_error(name != nullptr ? name : "", why != nullptr ? why : "");
    return static_cast<int>(result.size());
}

EMSCRIPTEN_KEEPALIVE int zr50_profile_error(const char* name, const char* why)
{
    result = profile_error(name != nullptr ? name : "", why != nullptr ? why : "");
    return static_cast<int>(result.size());
}

// REPLAY_FIELDS numbers of what plays (a replay or a profile): active, the time of the next
// measurement pass and the whole length (ms), ended, the three held flags, the three counts it
// set, and its kind.
EMSCRIPTEN_KEEPALIVE const int32_t* zr50_replay_state()
{
    replay_state.fill(0);
    if (const PlayedSource* played = driving_played()) {
        const SensorReading& reading = played->last_reading();
        replay_state[REPLAY_ACTIVE] = 1;
        replay_state[REPLAY_NEXT_MS] = clamp_ms(played->next_ms());
        replay_state[REPLAY_DURATION_MS] = clamp_ms(played->duration_ms());
        replay_state[REPLAY_ENDED] = played->ended() ? 1 : 0;
        replay_state[REPLAY_PRESSURE_HELD] = reading.pressure_held ? 1 : 0;
        replay_state[REPLAY_VSI_HELD] = reading.vsi_held ? 1 : 0;
        replay_state[REPLAY_OAT_HELD] = reading.oat_held ? 1 : 0;
        replay_state[REPLAY_PRESSURE_COUNT] = reading.counts.pressure;
        replay_state[REPLAY_VSI_COUNT] = reading.counts.vsi;
        replay_state[REPLAY_OAT_COUNT] = reading.counts.oat;
        replay_state[REPLAY_KIND] = played_kind(*played);
    }
    return replay_state.data();
}

// ---- the bench: inputs in units and check-point profiles ----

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

// What the page's worker reads once at start, so that it writes no number of the core: the speeds
// it offers, the codes and answers of the calls above and below by name, and the layout of the
// arrays they return (each a list of field names, in order). JSON into zr50_result().
EMSCRIPTEN_KEEPALIVE int zr50_describe()
{
    std::vector<std::string_view> units;
    for (const SensorUnit unit : INPUT_UNITS) {
        units.push_back(unit_word(unit));
    }
    const auto number = [](int value) { return std::to_string(value); };
    const auto letter = [](char code) { return json_word(std::string_view(&code, 1)); };
    const LineSettings line;
    result = "{\"speeds\":" + json_list(PACE_SPEEDS, number) + ",\"keys\":" + json_words(KEY_NAMES) +
             ",\"power\":" + json_words(POWER_NAMES) + ",\"zeroVsi\":" + json_words(ZERO_VSI_NAMES) +
             ",\"frameBytes\":" + std::to_string(sizeof(LcdFrame::bytes)) +
             ",\"replayState\":" + json_words(REPLAY_FIELD_NAMES) + ",\"playedKinds\":" +
             json_list(PLAYED_SOURCE_KINDS, [](SourceKind kind) { return json_word(source_kind_name(kind)); }) +
             ",\"setPoint\":" + json_words(SET_FIELD_NAMES) +
             ",\"inputs\":{\"counts\":" + std::to_string(INPUT_COUNTS) + ",\"units\":" + json_list(units, json_word) +
             "},\"sliders\":{\"min\":" + number(SLIDER_MIN) + ",\"max\":" + number(SLIDER_MAX) +
             "},\"line\":{\"baudRates\":" + json_list(BAUD_RATES, number) +
             ",\"dataBits\":" + json_list(DATA_BITS, number) + ",\"parities\":" + json_list(PARITIES, letter) +
             ",\"stopBits\":" + json_list(STOP_BITS, number) + ",\"default\":{\"baudRate\":" + number(line.baud) +
             ",\"dataBits\":" + number(line.data_bits) + ",\"parity\":" + letter(line.parity) +
             ",\"stopBits\":" + number(line.stop_bits) + "}},\"keptLines\":" + number(COMM_WINDOW_LINES) + "}";
    return static_cast<int>(result.size());
}

// A receiver's line (baud rate, data bits, parity 'N', 'E' or 'O' as a character code, stop bits)
// named as the window names it, "9600,8N1": 1 with the name in zr50_result(); or 0 with why the
// line cannot be had there.
EMSCRIPTEN_KEEPALIVE int zr50_line_text(int baud, int data_bits, int parity, int stop_bits)
{
    LineSettings line;
    line.baud = baud;
    line.data_bits = data_bits;
    line.parity = parity > 0 && parity < 128 ? static_cast<char>(parity) : '?';
    line.stop_bits = stop_bits;
    if (!check_line_settings(line, result)) {
        return 0;
    }
    result = format_line_settings(line);
    return 1;
}

// A file the page has not read yet, by its size: 0 when it may be read, or the length of why it is
// refused unread ("Cannot replay NAME: NAME is larger than 256 MB") in zr50_result().
EMSCRIPTEN_KEEPALIVE int zr50_replay_refused(double size, const char* name)
{
    const std::string file_name = name != nullptr ? name : "";
    result = replay_refusal(size, file_name);
    return static_cast<int>(result.size());
}

EMSCRIPTEN_KEEPALIVE int zr50_profile_refused(double size, const char* name)
{
    const std::string file_name = name != nullptr ? name : "";
    result = profile_refusal(size, file_name);
    return static_cast<int>(result.size());
}

// A flight time as the strip shows it, "0:12:34", into zr50_result().
EMSCRIPTEN_KEEPALIVE int zr50_flight_time_text(double ms)
{
    constexpr double LONGEST_MS = 1e15;  // beyond any flight, and still exact in a double
    const double held = std::isfinite(ms) ? std::clamp(ms, 0.0, LONGEST_MS) : 0.0;
    result = clock_text(static_cast<int64_t>(held), ClockForm::Elapsed);
    return static_cast<int>(result.size());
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

// A check-point profile's text becomes the input source from the next measurement pass on, from
// where the inputs stand now, as zr50-run's `profile FILE`. Returns 1; or 0 with "Cannot run
// profile NAME: REASON" in zr50_result(), and nothing changes.
EMSCRIPTEN_KEEPALIVE int zr50_profile_start(const char* bytes, int length, const char* name)
{
    return start_played<ProfileSource>(bytes, length, name, open_profile, profile_error);
}

// The inputs keep the profile's last values until a slider or a set point moves them.
EMSCRIPTEN_KEEPALIVE void zr50_profile_stop()
{
    if (sources.played_as<ProfileSource>() != nullptr) {
        sources.stop_played();
    }
}

// What the strip says of the source that plays and drives, as the window's strip does (a replay's
// "0:12:34 / 2:05:10, replay ended", a profile's "step 3/9 · hold 2000 ft · 0:12 left"), into
// zr50_result(); 0 when none drives. Then ", paused" when `paused` is not 0, and the inputs it
// holds at the converters' ends.
EMSCRIPTEN_KEEPALIVE int zr50_played_status(int paused)
{
    const PlayedSource* played = driving_played();
    result = played != nullptr ? played_strip_text(*played, paused != 0) : std::string();
    return static_cast<int>(result.size());
}

// ---- FlightGear's web server: the worker owns the WebSocket, the core reads what it carries ----

// Follows FlightGear at "[HOST][:PORT]" as the live feed, ending a replay or profile. Returns 1
// with the host as HOST:PORT in zr50_result(), for the worker to connect to; or 0 with the
// message there, and nothing changes.
EMSCRIPTEN_KEEPALIVE int zr50_fg_start(const char* host)
{
    Opening<FlightgearPushInput> opening = open_flightgear_push(host != nullptr ? host : "");
    if (!opening.ok()) {
        result = std::move(opening.error);
        return 0;
    }
    result = opening.source->host_text();
    sources.choose_feed(std::move(opening.source));
    return 1;
}

// One text frame from FlightGear, as it came.
EMSCRIPTEN_KEEPALIVE void zr50_fg_push(const char* bytes, int length)
{
    if (auto* feed = dynamic_cast<FlightgearPushInput*>(sources.feed());
        feed != nullptr && bytes != nullptr && length >= 0) {
        feed->take_push(std::string_view(bytes, static_cast<std::size_t>(length)));
    }
}

// The WebSocket opened (1) or ended (0, `why` says how).
EMSCRIPTEN_KEEPALIVE void zr50_fg_link(int connected, const char* why)
{
    if (auto* feed = dynamic_cast<FlightgearPushInput*>(sources.feed()); feed != nullptr) {
        feed->set_link(connected != 0, why != nullptr ? why : "");
    }
}

// The strip's line into zr50_result(); 0 while FlightGear is not followed.
EMSCRIPTEN_KEEPALIVE int zr50_fg_status()
{
    const LiveFeed* feed = sources.feed();
    result = feed != nullptr ? feed->strip_text(LiveFeed::Clock::now()) : std::string();
    return static_cast<int>(result.size());
}

// The subscriptions and value requests to send once the WebSocket opens, one text frame a line,
// into zr50_result().
EMSCRIPTEN_KEEPALIVE int zr50_fg_subscriptions()
{
    result.clear();
    for (const std::string& message : flightgear_opening_messages()) {
        result.append(message).push_back('\n');
    }
    return static_cast<int>(result.size());
}

EMSCRIPTEN_KEEPALIVE void zr50_fg_stop()
{
    sources.stop_feed();
}

// ---- the instrument's memory and Zero VSI at rest ----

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

// ---- the pace ----

// One event point in milliseconds of the instrument's clock.
EMSCRIPTEN_KEEPALIVE int zr50_event_point_ms()
{
    return static_cast<int>(EVENT_POINT_MS);
}

// Beyond this backlog a wake-up drops what it missed (the blink timer's too).
EMSCRIPTEN_KEEPALIVE int zr50_pace_longest_backlog_ms()
{
    return static_cast<int>(EventPacer::LONGEST_BACKLOG.count());
}

// 20 x `factor` event points a second; the pace starts again from `now_ms`.
EMSCRIPTEN_KEEPALIVE void zr50_pace_restart(int factor, double now_ms)
{
    session.pacer().set_speed(factor);
    session.restart_pace(page_time(now_ms));
}

// How often the worker wakes while the instrument runs: a period, or the shared wait at the
// speeds whose period is shorter.
EMSCRIPTEN_KEEPALIVE int zr50_pace_start_interval_ms()
{
    return static_cast<int>(session.pacer().start_interval().count());
}

// How many event points are due at `now_ms`; the worker calls zr50_pace_ran for each it runs.
EMSCRIPTEN_KEEPALIVE int zr50_pace_due(double now_ms)
{
    return session.pacer().due(page_time(now_ms));
}

EMSCRIPTEN_KEEPALIVE void zr50_pace_ran()
{
    session.pacer().ran();
}

// Milliseconds to wait after a wake-up that ends at `now_ms`.
EMSCRIPTEN_KEEPALIVE int zr50_pace_wait_ms(double now_ms)
{
    return static_cast<int>(session.pacer().wait(page_time(now_ms)).count());
}

// How often the blink timer ticks: the worker wakes at least this often.
EMSCRIPTEN_KEEPALIVE int zr50_blink_period_ms()
{
    return static_cast<int>(BlinkClock::BLINK_PERIOD.count());
}

// The blink timer starts over: its next tick is a period after `now_ms`.
EMSCRIPTEN_KEEPALIVE void zr50_blink_restart(double now_ms)
{
    session.restart_blink(page_time(now_ms));
}

// Where the blink timer stands in its 2.2 s cycle: blink_phase x 11 + blink_ticks, 0..21.
EMSCRIPTEN_KEEPALIVE int zr50_blink_position()
{
    return blink_phase * 11 + blink_ticks;
}

// The worker's wake-up at `now_ms`: the blink ticks due, then, when `cycling` is not 0, every
// event point due, by the rule of the window and zr50-run --paced. Returns the event points taken.
EMSCRIPTEN_KEEPALIVE int zr50_wake(double now_ms, int cycling)
{
    return session.wake(page_time(now_ms), cycling != 0).event_points;
}

}  // extern "C"
