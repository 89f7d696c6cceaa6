// The instrument inside the page's Web Worker: the Panel the firmware cycle talks to, and the
// calls the worker's script makes between event points. The worker owns the pace; every call
// here is made at an event point (or while the instrument is off), where the window's handlers
// and zr50-run's commands act too, so the same inputs give the same frames and sentences.
//
// Results that JavaScript reads back (the frame, the sentences, a PNG, a message) stay in memory
// owned here until the next call that makes them again; the worker copies them out at once.
#include <emscripten/emscripten.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/flight_log.h"
#include "core/frame_image.h"
#include "core/input_sources.h"
#include "core/instrument.h"
#include "core/panel.h"
#include "core/panel_input.h"
#include "core/replay.h"
#include "display/lcd.h"
#include "serial/sentences.h"
#include "ui/keys.h"
#include "ui/panel_state.h"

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
// The page has sliders and replays; the owner applies the same rule as in the window and zr50-run.
InputSources sources;
// What the last call that reports text or bytes made: a message, the replay's notes, a PNG.
std::string result;

// The page's key names in the order of zr50_key's codes.
constexpr std::array<KeyCode, 5> KEYS = {KEY_SELECT, KEY_KNOB_CW, KEY_KNOB_CCW, KEY_F1, KEY_F2};
constexpr std::array<Slider, 3> SLIDERS = {Slider::Pressure, Slider::Vsi, Slider::Oat};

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
    REPLAY_FIELDS
};
std::array<int32_t, REPLAY_FIELDS> replay_state{};

// Flight times fit in 32 bits for 24 days; a longer log shows its end as that.
int32_t clamp_ms(int64_t ms)
{
    return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

// The replay that drives the inputs, or nullptr.
const Replay* driving_replay()
{
    return sources.driver() == InputSources::Driver::Played ? sources.played_as<Replay>() : nullptr;
}

}  // namespace

extern "C" {

// Program start: every piece of firmware state zero, the instrument off, the lamp red.
EMSCRIPTEN_KEEPALIVE void zr50_init()
{
    sources.clear();
    firmware_reset_all();
    panel = WebPanel{};
    instrument_attach_panel(&panel);
}

EMSCRIPTEN_KEEPALIVE void zr50_on()
{
    instrument_on();
}

EMSCRIPTEN_KEEPALIVE void zr50_off()
{
    instrument_off();
}

// Goes on for up to `count` event points; returns how many were taken (fewer once it is off).
EMSCRIPTEN_KEEPALIVE int zr50_advance(int count)
{
    int taken = 0;
    while (taken < count && instrument_advance()) {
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
    for (int i = 0; i < count; ++i) {
        blink_timer_tick();
    }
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

EMSCRIPTEN_KEEPALIVE const char* zr50_result()
{
    return result.data();
}

// A flight log's bytes become the input source from the next measurement pass on, as zr50-run's
// `replay FILE`. Returns 1; or 0 with "Cannot replay NAME: REASON" in zr50_result(), and nothing
// changes (a running replay goes on).
EMSCRIPTEN_KEEPALIVE int zr50_replay_start(const char* bytes, int length, const char* name)
{
    const std::string_view file_name = name != nullptr ? name : "";
    if (bytes == nullptr || length < 0) {
        result = "Cannot replay " + std::string(file_name) + ": nothing to read";
        return 0;
    }
    FlightLogRead read = read_flight_log(std::string_view(bytes, static_cast<std::size_t>(length)), file_name);
    if (!read.ok()) {
        result = "Cannot replay " + std::string(file_name) + ": " + read.error;
        return 0;
    }
    sources.choose_played(std::make_unique<Replay>(std::move(read.log)));
    result.clear();
    return 1;
}

// Gives the inputs back to the sliders, which keep the last replayed counts until moved.
EMSCRIPTEN_KEEPALIVE void zr50_replay_stop()
{
    sources.stop_played();
}

// The replay's notes and skipped lines, one a line, for the strip's tooltip; into zr50_result().
EMSCRIPTEN_KEEPALIVE int zr50_replay_notes()
{
    result.clear();
    const Replay* replay = driving_replay();
    if (replay == nullptr) {
        return 0;
    }
    const FlightLog& log = replay->log();
    for (const std::string& note : log.notes) {
        result.append(note).push_back('\n');
    }
    if (log.skipped > 0) {
        result.append(std::to_string(log.skipped)).append(log.skipped == 1 ? " line skipped:\n" : " lines skipped:\n");
        for (const std::string& message : log.skip_messages) {
            result.append(message).push_back('\n');
        }
    }
    return static_cast<int>(result.size());
}

// REPLAY_FIELDS numbers: active, flight time of the next measurement pass and the whole log's
// (ms), ended, the three held flags and the three counts the replay set.
EMSCRIPTEN_KEEPALIVE const int32_t* zr50_replay_state()
{
    replay_state.fill(0);
    if (const Replay* replay = driving_replay()) {
        const SensorReading& reading = replay->last_reading();
        replay_state[REPLAY_ACTIVE] = 1;
        replay_state[REPLAY_NEXT_MS] = clamp_ms(replay->next_ms());
        replay_state[REPLAY_DURATION_MS] = clamp_ms(replay->duration_ms());
        replay_state[REPLAY_ENDED] = replay->ended() ? 1 : 0;
        replay_state[REPLAY_PRESSURE_HELD] = reading.pressure_held ? 1 : 0;
        replay_state[REPLAY_VSI_HELD] = reading.vsi_held ? 1 : 0;
        replay_state[REPLAY_OAT_HELD] = reading.oat_held ? 1 : 0;
        replay_state[REPLAY_PRESSURE_COUNT] = reading.counts.pressure;
        replay_state[REPLAY_VSI_COUNT] = reading.counts.vsi;
        replay_state[REPLAY_OAT_COUNT] = reading.counts.oat;
    }
    return replay_state.data();
}

}  // extern "C"
