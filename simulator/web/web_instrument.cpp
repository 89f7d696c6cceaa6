// The page's instrument and its pace: power, the keys, sliders and boxes, the blink timer, and the
// worker's wake-up, which hands the session its clock (zr50_wake): the session's pace and blink
// decide what runs. What the glue's other files share is in web_glue.h.
#include <emscripten/emscripten.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <string>

#include "core/inputs/input_sources.h"
#include "core/instrument/event_pacer.h"
#include "core/instrument/instrument.h"
#include "core/instrument/panel_input.h"
#include "core/session/blink_clock.h"
#include "core/session/session.h"
#include "ui/panel_state.h"
#include "web_glue.h"

namespace web {

WebPanel panel;
Session session;
InputSources& sources = session.sources();
std::string result;

}  // namespace web

namespace {

using web::KEYS;
using web::panel;
using web::result;
using web::session;

constexpr std::array<Slider, 3> SLIDERS = {Slider::Pressure, Slider::Vsi, Slider::Oat};

// The session's pace and blink run on the page's clock: performance.now(), milliseconds with a
// fraction.
std::chrono::nanoseconds page_time(double ms)
{
    return std::chrono::nanoseconds(std::llround(ms * 1e6));
}

}  // namespace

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

EMSCRIPTEN_KEEPALIVE const char* zr50_result()
{
    return result.data();
}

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
