#include "core/instrument/instrument_snapshot.h"

#include <cstring>
#include <type_traits>

#include "ui/flight_pages.h"
#include "ui/panel_state.h"

// Copied with memcpy and kept in rings: nothing in it may own memory.
static_assert(std::is_trivially_copyable_v<InstrumentSnapshot>);

InstrumentSnapshot instrument_snapshot_take()
{
    InstrumentSnapshot s{};
    instrument_snapshot_take_into(s);
    return s;
}

void instrument_snapshot_take_into(InstrumentSnapshot& s)
{
    s.frame = lcd_frame;
    s.text = lcd_text_layer;
    instrument_snapshot_take_state_into(s);
}

void instrument_snapshot_take_state_into(InstrumentSnapshot& s)
{
    s.key_pending = key_pending;
    s.current_screen = current_screen;
    s.return_screen = return_screen;
    s.menu_cursor = menu_cursor;
    s.menu_editing = menu_editing;
    s.settings = settings;
    s.flight_page = flight_page;
    s.calibrate_enabled = calibrate_enabled;
    s.key_step = key_step;
    s.blink_phase = blink_phase;
    s.blink_ticks = blink_ticks;
    s.hook_calls = hook_calls;
    s.measurements = measurements;
    std::memcpy(s.serial_line, serial_line, sizeof serial_line);
    s.power_state = power_state;
    s.power_off_request = power_off_request;
    s.splash_frames = splash_frames;
    s.splash_title_x = splash_title_x;
    s.splash_model_x = splash_model_x;
    s.knob_queue = knob_queue_now();
}

void instrument_snapshot_put_back(const InstrumentSnapshot& s)
{
    lcd_frame = s.frame;
    lcd_text_layer = s.text;
    key_pending = s.key_pending;
    current_screen = s.current_screen;
    return_screen = s.return_screen;
    menu_cursor = s.menu_cursor;
    menu_editing = s.menu_editing;
    settings = s.settings;
    flight_page = s.flight_page;
    calibrate_enabled = s.calibrate_enabled;
    key_step = s.key_step;
    blink_phase = s.blink_phase;
    blink_ticks = s.blink_ticks;
    hook_calls = s.hook_calls;
    measurements = s.measurements;
    std::memcpy(serial_line, s.serial_line, sizeof serial_line);
    serial_line[sizeof serial_line - 1] = '\0';
    power_state = s.power_state;
    power_off_request = s.power_off_request;
    splash_frames = s.splash_frames;
    splash_title_x = s.splash_title_x;
    splash_model_x = s.splash_model_x;
    knob_queue_put_back(s.knob_queue);
}
