// What the files of the page's glue share: the page's one panel output and session, the text or
// bytes the last call made for JavaScript to read, and the names and layouts zr50_describe tells
// the worker. Each file holds the calls of one job: the instrument and its pace
// (web_instrument.cpp), the serial line, the pictures and recordings, the sources, the bench and
// the instrument's memory, and the description.
//
// Every call is made at an event point (or while the instrument is off), where the window's
// handlers and zr50-run's commands act too, so the same inputs give the same frames and sentences.
// Results that JavaScript reads back stay in memory owned here until the next call that makes them
// again; the worker copies them out at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/instrument/instrument.h"
#include "core/instrument/vsi_zeroing.h"
#include "core/sensors/sensor_units.h"
#include "ui/keys.h"
#include "web_panel.h"

class InputSources;
class Session;

namespace web {

extern WebPanel panel;
// The page's instrument: its pace and blink on the worker's clock, its sources (sliders, replays,
// profiles, FlightGear; the owner applies the same rule as in the window and zr50-run), zeroing,
// recording and memory.
extern Session session;
extern InputSources& sources;
// What the last call that reports text or bytes made: a message, a tooltip, a PNG.
extern std::string result;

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

// The page's key names in the order of zr50_key's codes.
inline constexpr std::array<KeyCode, 5> KEYS = {KEY_SELECT, KEY_KNOB_CW, KEY_KNOB_CCW, KEY_F1, KEY_F2};
inline constexpr std::array<std::string_view, KEYS.size()> KEY_NAMES = {"centre", "cw", "ccw", "f1", "f2"};
// zr50_power's answers, by PowerState.
inline constexpr std::array<std::string_view, 3> POWER_NAMES = {"off", "splash", "running"};
static_assert(static_cast<std::size_t>(PowerState::Running) + 1 == POWER_NAMES.size());
// zr50_zero_vsi_state's answers, by VsiZeroing::State.
inline constexpr std::array<std::string_view, 4> ZERO_VSI_NAMES = {"idle", "running", "done", "failed"};
static_assert(static_cast<std::size_t>(VsiZeroing::State::Failed) + 1 == ZERO_VSI_NAMES.size());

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
inline constexpr std::array<std::string_view, REPLAY_FIELDS> REPLAY_FIELD_NAMES = {"active",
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

// zr50_set_point's answer, in this order.
enum SetPointField : int { SET_OK, SET_CHANNEL, SET_COUNT, SET_HELD, SET_MESSAGE_LENGTH, SET_FIELDS };
inline constexpr std::array<std::string_view, SET_FIELDS> SET_FIELD_NAMES = {
    "ok", "channel", "count", "held", "messageLength"};
static_assert(all_named(SET_FIELD_NAMES));

// zr50_journal_span's answer, in this order: the journal's first and last event point and the
// event points taken.
enum JournalSpanField : int { SPAN_FIRST, SPAN_LAST, SPAN_NOW, SPAN_FIELDS };
inline constexpr std::array<std::string_view, SPAN_FIELDS> SPAN_FIELD_NAMES = {"first", "last", "now"};
static_assert(all_named(SPAN_FIELD_NAMES));

// zr50_inputs' answer: the three counts, then the inputs in each of INPUT_UNITS.
inline constexpr std::array<SensorUnit, 7> INPUT_UNITS = {SensorUnit::Feet,
                                                          SensorUnit::Metres,
                                                          SensorUnit::Hectopascal,
                                                          SensorUnit::InchOfMercury,
                                                          SensorUnit::FeetPerMinute,
                                                          SensorUnit::Celsius,
                                                          SensorUnit::Fahrenheit};
inline constexpr std::size_t INPUT_COUNTS = 3;

}  // namespace web
