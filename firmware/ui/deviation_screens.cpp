// The deviation alarm chain (reference, band, switch) and the relative reference. The values take
// effect at once; none of these screens calls a hook.
#include <cstdio>

#include "device/settings.h"
#include "display/fonts.h"
#include "display/lcd.h"
#include "tables/icons.h"
#include "ui/keys.h"
#include "ui/screens.h"
#include "ui/units.h"

namespace {

constexpr int TEXT_SIZE = 32;

// Centre of the area right of the 32 x 32 icon.
constexpr uint8_t TEXT_CENTRE_X = 75;
constexpr uint8_t VALUE_Y = 36;
constexpr uint8_t LABEL_Y = 56;

constexpr int32_t ALTITUDE_STEP = 100;
constexpr int32_t REFERENCE_MAX = 40000;
constexpr uint32_t BAND_STEP = 100;
constexpr uint32_t BAND_MIN = 100;
constexpr uint32_t BAND_MAX = 10000;

void tall_centred(uint8_t y, const char* text)
{
    font8_text_centred(TEXT_CENTRE_X, y, text, 1, 1, 0);
}

void draw_heading(const char* first, uint8_t first_y, const char* second, uint8_t second_y)
{
    lcd_icon(ICON_QUESTION);
    tall_centred(first_y, first);
    tall_centred(second_y, second);
}

void draw_altitude_value(long value)
{
    char text[TEXT_SIZE];
    std::snprintf(text, TEXT_SIZE, "%ld", value);
    append_alt_unit(text, TEXT_SIZE);
    font8_text_centred(TEXT_CENTRE_X, VALUE_Y, text, 1, 1, 0);
}

void soft_key_label(uint8_t x, const char* text)
{
    font8_text(x, LABEL_Y, text, 0, 1, 1);
}

// Wider than the setting so an out-of-range value still wraps instead of overflowing.
int32_t reference_up(int32_t value)
{
    const int64_t next = static_cast<int64_t>(value) + ALTITUDE_STEP;
    return next > REFERENCE_MAX ? 0 : static_cast<int32_t>(next);
}

int32_t reference_down(int32_t value)
{
    const int64_t next = static_cast<int64_t>(value) - ALTITUDE_STEP;
    return next < 0 ? REFERENCE_MAX : static_cast<int32_t>(next);
}

uint32_t band_up(uint32_t band)
{
    const uint32_t next = band + BAND_STEP;
    return next > BAND_MAX ? BAND_MIN : next;
}

// Unsigned: the band never holds less than 100, so the difference cannot wrap in use.
uint32_t band_down(uint32_t band)
{
    const uint32_t next = band - BAND_STEP;
    return next < BAND_MIN ? BAND_MAX : next;
}

// The knob on a reference screen; any other key is left to the caller.
void reference_knob(int32_t& reference, KeyCode key)
{
    if (key == KEY_KNOB_CW) {
        reference = reference_up(reference);
    } else if (key == KEY_KNOB_CCW) {
        reference = reference_down(reference);
    }
}

}  // namespace

void screen_dev_reference()
{
    draw_heading("REFERENCE", 0, "ALTITUDE", 16);
    draw_altitude_value(settings.dev_reference);
    soft_key_label(0, " OK ");
    soft_key_label(70, " BACK ");
    const KeyCode key = key_pending;
    if (key == KEY_NONE) {
        return;
    }
    reference_knob(settings.dev_reference, key);
    if (key == KEY_F1) {
        current_screen = screen_dev_band;
    } else if (key == KEY_F2) {
        current_screen = screen_flight;
    }
    key_pending = KEY_NONE;
}

void screen_dev_band()
{
    draw_heading("DEVIATION", 0, "BAND", 16);
    char text[TEXT_SIZE];
    std::snprintf(text, TEXT_SIZE, "%u", static_cast<unsigned>(settings.dev_band));
    append_alt_unit(text, TEXT_SIZE);
    font8_text_centred(TEXT_CENTRE_X, VALUE_Y, text, 1, 1, 0);
    soft_key_label(0, " OK ");
    soft_key_label(70, " BACK ");
    const KeyCode key = key_pending;
    if (key == KEY_NONE) {
        return;
    }
    if (key == KEY_KNOB_CW) {
        settings.dev_band = band_up(settings.dev_band);
    } else if (key == KEY_KNOB_CCW) {
        settings.dev_band = band_down(settings.dev_band);
    } else if (key == KEY_F1) {
        current_screen = screen_dev_alarm;
    } else if (key == KEY_F2) {
        current_screen = screen_flight;
    }
    key_pending = KEY_NONE;
}

void screen_dev_alarm()
{
    draw_heading("DEVIATION", 10, "ALARM", 30);
    soft_key_label(0, " ON ");
    soft_key_label(80, " OFF ");
    const KeyCode key = key_pending;
    if (key == KEY_NONE) {
        return;
    }
    if (key == KEY_F1) {
        settings.dev_alarm_on = 1;
        current_screen = screen_flight;
    } else if (key == KEY_F2) {
        settings.dev_alarm_on = 0;
        current_screen = screen_flight;
    }
    key_pending = KEY_NONE;
}

void screen_rel_reference()
{
    draw_heading("REFERENCE", 0, "ALTITUDE", 16);
    draw_altitude_value(settings.rel_reference);
    soft_key_label(0, " OK ");
    const KeyCode key = key_pending;
    if (key == KEY_NONE) {
        return;
    }
    reference_knob(settings.rel_reference, key);
    if (key == KEY_F1) {
        current_screen = screen_flight;
    }
    key_pending = KEY_NONE;
}
