#include "core/script/state_fields.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "core/inputs/input_sources.h"
#include "core/inputs/profile_source.h"
#include "core/inputs/ramp.h"
#include "core/inputs/replay.h"
#include "core/instrument/instrument.h"
#include "core/instrument/lcd_reading.h"
#include "core/net/feed.h"
#include "device/settings.h"
#include "measure/measurements.h"
#include "ui/flight_pages.h"
#include "ui/keys.h"
#include "ui/panel_state.h"
#include "ui/screens.h"

namespace {

template <class T>
FieldValue number(T value)
{
    return {nullptr, static_cast<long long>(value)};
}

template <auto Member>
FieldValue setting(const StateView&)
{
    return number(settings.*Member);
}

template <auto Member>
FieldValue measurement(const StateView&)
{
    return number(measurements.*Member);
}

// Counts the fields of a plain record, so a field added to Settings or Measurements cannot
// silently miss the table.
struct AnyField {
    template <class T>
    constexpr operator T() const noexcept
    {
        return T{};
    }
};

template <class T, class... Fields>
constexpr std::size_t record_field_count()
{
    if constexpr (requires { T{Fields{}..., AnyField{}}; }) {
        return record_field_count<T, Fields..., AnyField>();
    } else {
        return sizeof...(Fields);
    }
}

constexpr std::array<Field, 20> setting_fields = {{
    {"contrast", setting<&Settings::contrast>},
    {"backlight_on", setting<&Settings::backlight_on>},
    {"temp_unit_f", setting<&Settings::temp_unit_f>},
    {"alt_unit_m", setting<&Settings::alt_unit_m>},
    {"vsi_cal_percent", setting<&Settings::vsi_cal_percent>},
    {"serial_protocol", setting<&Settings::serial_protocol>},
    {"qnh_unit_inhg", setting<&Settings::qnh_unit_inhg>},
    {"barometer_on", setting<&Settings::barometer_on>},
    {"dev_band", setting<&Settings::dev_band>},
    {"dev_reference", setting<&Settings::dev_reference>},
    {"rel_reference", setting<&Settings::rel_reference>},
    {"vsi_display_on", setting<&Settings::vsi_display_on>},
    {"vsi_zero_count", setting<&Settings::vsi_zero_count>},
    {"vsi_unit_ms", setting<&Settings::vsi_unit_ms>},
    {"oat_cal_offset", setting<&Settings::oat_cal_offset>},
    {"alt_cal_offset", setting<&Settings::alt_cal_offset>},
    {"qnh", setting<&Settings::qnh>},
    {"serial_resolution", setting<&Settings::serial_resolution>},
    {"vsi_filter", setting<&Settings::vsi_filter>},
    {"dev_alarm_on", setting<&Settings::dev_alarm_on>},
}};
static_assert(record_field_count<Settings>() == setting_fields.size(),
              "every Settings field must be in setting_fields");

constexpr std::array<Field, 27> measurement_fields = {{
    {"adc_input_pressure", measurement<&Measurements::adc_input_pressure>},
    {"adc_input_vsi", measurement<&Measurements::adc_input_vsi>},
    {"adc_input_oat", measurement<&Measurements::adc_input_oat>},
    {"adc_pressure", measurement<&Measurements::adc_pressure>},
    {"adc_vsi", measurement<&Measurements::adc_vsi>},
    {"adc_oat", measurement<&Measurements::adc_oat>},
    {"static_pressure", measurement<&Measurements::static_pressure>},
    {"pressure_altitude", measurement<&Measurements::pressure_altitude>},
    {"pressure_altitude_x8", measurement<&Measurements::pressure_altitude_x8>},
    {"altitude_ft", measurement<&Measurements::altitude_ft>},
    {"altitude_x8", measurement<&Measurements::altitude_x8>},
    {"altitude_shown", measurement<&Measurements::altitude_shown>},
    {"altitude_max", measurement<&Measurements::altitude_max>},
    {"vsi_factor", measurement<&Measurements::vsi_factor>},
    {"dev_alarm_active", measurement<&Measurements::dev_alarm_active>},
    {"dev_alarm_ack", measurement<&Measurements::dev_alarm_ack>},
    {"vsi_smooth", measurement<&Measurements::vsi_smooth>},
    {"vsi_drift", measurement<&Measurements::vsi_drift>},
    {"vsi_prev_altitude", measurement<&Measurements::vsi_prev_altitude>},
    {"vsi_fpm", measurement<&Measurements::vsi_fpm>},
    {"vsi_shown", measurement<&Measurements::vsi_shown>},
    {"oat_c", measurement<&Measurements::oat_c>},
    {"oat_shown", measurement<&Measurements::oat_shown>},
    {"oat_min", measurement<&Measurements::oat_min>},
    {"oat_max", measurement<&Measurements::oat_max>},
    {"oat_page_min", measurement<&Measurements::oat_page_min>},
    {"oat_page_max", measurement<&Measurements::oat_page_max>},
}};
static_assert(record_field_count<Measurements>() == measurement_fields.size(),
              "every Measurements field must be in measurement_fields");

const char* power_state_name(PowerState state)
{
    switch (state) {
    case PowerState::Off:
        return "off";
    case PowerState::Splash:
        return "splash";
    case PowerState::Running:
        return "running";
    }
    return "unknown";
}

bool is_screen_name(std::string_view word)
{
    return word == "none" || std::any_of(std::begin(screen_names), std::end(screen_names), [word](const ScreenName& s) {
               return word == s.name;
           });
}

bool is_power_name(std::string_view word)
{
    return word == "off" || word == "splash" || word == "running";
}

bool is_lamp_name(std::string_view word)
{
    return word == "red" || word == "maroon";
}

const Replay* running_replay(const StateView& p)
{
    return p.sources != nullptr ? p.sources->played_as<Replay>() : nullptr;
}

template <class Source>
const Source* played(const StateView& p)
{
    return p.sources != nullptr ? p.sources->played_as<Source>() : nullptr;
}

const LiveFeed* open_feed(const StateView& p)
{
    return p.sources != nullptr ? p.sources->feed() : nullptr;
}

bool is_feed_name(std::string_view word)
{
    return word == feed_state_name(FeedState::Off) || word == feed_state_name(FeedState::Live) ||
           word == feed_state_name(FeedState::Lost);
}

// The kinds of live feed (LiveFeed::kind_name), and none.
bool is_feed_kind_name(std::string_view word)
{
    for (const SourceKind kind : LIVE_SOURCE_KINDS) {
        if (word == source_kind_name(kind)) {
            return true;
        }
    }
    return word == "none";
}

constexpr std::array<Field, 16> state_fields = {{
    {"key_pending", [](const StateView&) { return number(key_pending); }},
    {"flight_page", [](const StateView&) { return number(flight_page); }},
    {"menu_cursor", [](const StateView&) { return number(menu_cursor); }},
    {"menu_editing", [](const StateView&) { return number(menu_editing); }},
    {"screen", [](const StateView&) { return FieldValue{screen_name(current_screen)}; }, is_screen_name},
    {"blink_phase", [](const StateView&) { return number(blink_phase); }},
    {"power", [](const StateView&) { return FieldValue{power_state_name(power_state)}; }, is_power_name},
    {"lamp", [](const StateView& p) { return FieldValue{p.lamp == LampColour::Red ? "red" : "maroon"}; }, is_lamp_name},
    // The flight time of the inputs the next measurement pass reads; -1 without a replay.
    {"replay_ms",
     [](const StateView& p) {
         const Replay* replay = running_replay(p);
         return number(replay != nullptr ? replay->next_ms() : -1);
     }},
    {"replay_ended",
     [](const StateView& p) {
         const Replay* replay = running_replay(p);
         return number(replay != nullptr && replay->ended() ? 1 : 0);
     }},
    {"feed",
     [](const StateView& p) {
         const LiveFeed* feed = open_feed(p);
         return FieldValue{feed_state_name(feed != nullptr ? feed->state() : FeedState::Off)};
     },
     is_feed_name},
    {"feed_rejected",
     [](const StateView& p) {
         const LiveFeed* feed = open_feed(p);
         return number(feed != nullptr ? feed->rejected_total() : 0);
     }},
    {"feed_kind",
     [](const StateView& p) {
         const LiveFeed* feed = open_feed(p);
         return FieldValue{feed != nullptr ? feed->kind_name() : "none"};
     },
     is_feed_kind_name},
    // 1 once a ramp holds at its target; 0 while it moves or without one.
    {"ramp_ended",
     [](const StateView& p) {
         const Ramp* ramp = played<Ramp>(p);
         return number(ramp != nullptr && ramp->ended() ? 1 : 0);
     }},
    // The step of a profile that the next measurement pass reads, from 1; 0 without a profile.
    {"profile_step",
     [](const StateView& p) {
         const ProfileSource* profile = played<ProfileSource>(p);
         return number(profile != nullptr && profile->steps_started() > 0 ? profile->current_step() + 1 : 0);
     }},
    {"profile_ended",
     [](const StateView& p) {
         const ProfileSource* profile = played<ProfileSource>(p);
         return number(profile != nullptr && profile->ended() ? 1 : 0);
     }},
}};

void put_value(std::string& out, const FieldValue& value)
{
    if (value.word != nullptr) {
        out += value.word;
    } else {
        out += std::to_string(value.number);
    }
}

}  // namespace

std::size_t field_count()
{
    return setting_fields.size() + measurement_fields.size() + state_fields.size();
}

const Field* field_at(std::size_t index)
{
    if (index < setting_fields.size()) {
        return &setting_fields[index];
    }
    index -= setting_fields.size();
    if (index < measurement_fields.size()) {
        return &measurement_fields[index];
    }
    index -= measurement_fields.size();
    return index < state_fields.size() ? &state_fields[index] : nullptr;
}

bool find_script_field(std::string_view name, ScriptField& field)
{
    for (std::size_t i = 0; i < field_count(); ++i) {
        const Field* f = field_at(i);
        if (f->name == name) {
            field.index = i;
            field.known_word = f->known_word;
            return true;
        }
    }
    return false;
}

void append_dump(std::string& text, const StateView& view)
{
    for (std::size_t i = 0; i < field_count(); ++i) {
        const Field* field = field_at(i);
        text += field->name;
        text += '=';
        put_value(text, field->get(view));
        text += '\n';
    }
    // The LCD's reading last: the one text of the dump that is not a single word.
    const std::string reading = lcd_reading();
    text += "lcd_text=";
    append_escaped(text, reading.data(), reading.size());
    text += "\n\n";
}

bool condition_holds(const ScriptCondition& condition, const StateView& view)
{
    const Field* field = field_at(condition.field.index);
    if (field == nullptr) {
        return false;
    }
    const FieldValue value = field->get(view);
    return value.word != nullptr ? condition.holds(std::string_view(value.word)) : condition.holds(value.number);
}

std::string field_text(const ScriptField& field, const StateView& view)
{
    std::string text;
    if (const Field* f = field_at(field.index)) {
        put_value(text, f->get(view));
    }
    return text;
}
