#include "ui/flight_pages.h"

#include <cstdio>

#include "device/hooks.h"
#include "device/settings.h"
#include "display/fonts.h"
#include "display/lcd.h"
#include "display/lcd_text.h"
#include "measure/measurements.h"
#include "tables/vsi_tables.h"
#include "ui/decimal_text.h"
#include "ui/keys.h"
#include "ui/panel_state.h"
#include "ui/screens.h"
#include "ui/units.h"

namespace {

constexpr int TEXT_SIZE = 32;

// 1 inHg is 33.863 mB, i.e. 33863 thousandths. Both factors are held in extended precision and
// the product handed over as a double: 1045 hundredths of m/s then read 10.4, not 10.5.
constexpr long double INHG_PER_THOUSANDTH_MB = 1.0L / 33863.0L;
constexpr long double MS_PER_HUNDREDTH = 0.01L;

// QNH knob steps in thousandths of a millibar: 1 mB, or about 0.01 inHg.
constexpr uint32_t QNH_STEP_MB = 1000;
constexpr uint32_t QNH_STEP_INHG = 338;

constexpr uint8_t PAGE_VSI = 1;
constexpr uint8_t PAGE_DEVIATION = 2;
constexpr uint8_t PAGE_RELATIVE = 3;
constexpr uint8_t PAGE_OAT = 5;
constexpr uint8_t PAGE_LAST = FLIGHT_PAGE_COUNT - 1;

// The bar graph saturates at 2000 ft/min; the scale is in steps of 8 ft/min.
constexpr int32_t BAR_LIMIT_FPM = 2000;
constexpr uint8_t BAR_TICK_ROWS[] = {0, 7, 15, 31, 32, 48, 56, 63};
constexpr uint8_t BAR_SIGN_Y = 32;  // the middle, where the arrows start

// Centre of the display, and the column the unit label sits under the large number.
constexpr uint8_t CENTRE_X = 57;
constexpr uint8_t UNIT_LABEL_X = 100;

using PageFunction = void (*)();

constexpr PageFunction PAGES[FLIGHT_PAGE_COUNT] = {
    page_altimeter,
    page_vsi,
    page_deviation,
    page_relative,
    page_density,
    page_oat,
    page_combined,
};

uint8_t page_shown()
{
    return flight_page > PAGE_LAST ? PAGE_LAST : flight_page;
}

double inches_of_mercury(uint32_t thousandths_mb)
{
    return static_cast<double>(thousandths_mb * INHG_PER_THOUSANDTH_MB);
}

double metres_per_second(int64_t hundredths)
{
    return static_cast<double>(hundredths * MS_PER_HUNDREDTH);
}

// Magnitude without overflow on INT32_MIN.
uint32_t magnitude(int32_t v)
{
    return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

void normal_text(uint8_t x, uint8_t y, char* text)
{
    font8_text(x, y, text, 0, 1, 0);
}

void normal_text(uint8_t x, uint8_t y, const char* text)
{
    font8_text(x, y, text, 0, 1, 0);
}

void tall_text(uint8_t x, uint8_t y, const char* text)
{
    font8_text(x, y, text, 1, 1, 0);
}

// The signed vertical speed without unit: ft/min, or m/s with two decimals.
void format_vsi_value(char* text, int size)
{
    if (settings.vsi_unit_ms == 0) {
        decimal_text(text, size, measurements.vsi_shown, 5, true);
    } else {
        std::snprintf(text, size, "%+6.2f", metres_per_second(measurements.vsi_shown));
    }
}

// The pressure in the QNH unit: inches with two decimals, or whole millibars.
void format_qnh(char* text, int size, uint32_t thousandths_mb)
{
    if (settings.qnh_unit_inhg == 1) {
        std::snprintf(text, size, "%.2f", inches_of_mercury(thousandths_mb));
    } else {
        decimal_text(text, size, thousandths_mb / 1000, 0, false);
    }
    append_qnh_unit(text, static_cast<std::size_t>(size));
}

void draw_vsi_line()
{
    if (settings.vsi_display_on != 1) {
        return;
    }
    normal_text(0, 8, "VSI:");
    char text[TEXT_SIZE];
    format_vsi_value(text, TEXT_SIZE);
    append_vsi_unit(text, TEXT_SIZE);
    normal_text(41, 8, text);
}

// The barometer line reads millibars with "%d", unlike the QNH line's "%u".
void draw_barometer_line()
{
    if (settings.barometer_on != 1) {
        return;
    }
    char text[TEXT_SIZE];
    if (settings.qnh_unit_inhg == 1) {
        std::snprintf(text, TEXT_SIZE, "%.2f", inches_of_mercury(measurements.static_pressure));
    } else {
        decimal_text(text, TEXT_SIZE, static_cast<int>(measurements.static_pressure / 1000), 0, false);
    }
    append_qnh_unit(text, TEXT_SIZE);
    normal_text(0, 49, text);
}

void draw_unit_label()
{
    font8_text_centred(UNIT_LABEL_X, 50, settings.alt_unit_m == 1 ? "m" : "ft", 0, 1, 0);
}

// A five-column number in the 22-pixel digits, where the altitude pages put their main value.
void draw_large_number(long value)
{
    char text[TEXT_SIZE];
    decimal_text(text, TEXT_SIZE, value, 5, false);
    digits22_text(3, 17, text);
}

// A value followed by the altitude unit, at the barometer line's place.
void draw_altitude_footer(long value)
{
    char text[TEXT_SIZE];
    decimal_text(text, TEXT_SIZE, value, 0, false);
    append_alt_unit(text, TEXT_SIZE);
    normal_text(0, 49, text);
}

// Leading thresholds below v; the last entry (250) is never below v, so at most 31.
uint8_t bar_chevron_count(uint32_t v)
{
    uint8_t n = 0;
    while (n < 32 && vsi_bar_thresholds[n] < v) {
        ++n;
    }
    return n;
}

void draw_temperature_extreme(uint8_t y, const char* label, int32_t value)
{
    char text[TEXT_SIZE];
    std::snprintf(text, TEXT_SIZE, "%s%+d", label, static_cast<int>(value));
    append_temp_unit(text, TEXT_SIZE);
    normal_text(35, y, text);
}

void qnh_knob(KeyCode key, uint8_t page)
{
    if (page == PAGE_VSI || page == PAGE_OAT) {
        return;
    }
    const uint32_t step = settings.qnh_unit_inhg == 0 ? QNH_STEP_MB : QNH_STEP_INHG;
    if (key == KEY_KNOB_CW) {
        if (settings.qnh + step < QNH_UPPER_LIMIT) {
            settings.qnh += step;
        }
    } else if (settings.qnh - step > QNH_LOWER_LIMIT) {
        settings.qnh -= step;
    }
    // Committed even when the step was refused at a limit.
    hw_commit_settings();
}

void f1_action(uint8_t page)
{
    menu_cursor = 0;
    if (page == PAGE_DEVIATION) {
        current_screen = screen_dev_reference;
    } else if (page == PAGE_RELATIVE) {
        current_screen = screen_rel_reference;
    } else if (page == PAGE_OAT) {
        measurements.oat_page_min = measurements.oat_shown;
        measurements.oat_page_max = measurements.oat_shown;
    }
}

void flight_key(KeyCode key)
{
    // An active alarm takes the first key as its acknowledgement and nothing else.
    if (measurements.dev_alarm_active != 0 && measurements.dev_alarm_ack == 0) {
        measurements.dev_alarm_ack = 1;
        return;
    }
    const uint8_t page = page_shown();
    switch (key) {
    case KEY_SELECT:
        menu_cursor = 0;
        menu_editing = 0;
        current_screen = screen_main_menu;
        break;
    case KEY_KNOB_CW:
    case KEY_KNOB_CCW:
        qnh_knob(key, page);
        break;
    case KEY_F1:
        f1_action(page);
        break;
    case KEY_F2:
        flight_page = flight_page >= PAGE_LAST ? 0 : static_cast<uint8_t>(flight_page + 1);
        break;
    default:
        break;
    }
}

}  // namespace

uint8_t flight_page;

void screen_flight()
{
    PAGES[page_shown()]();
    if (key_pending == KEY_NONE) {
        return;
    }
    flight_key(key_pending);
    key_pending = KEY_NONE;
}

void page_altimeter()
{
    normal_text(0, 0, "Altimeter  MSL");
    draw_vsi_line();
    draw_large_number(measurements.altitude_shown);
    draw_barometer_line();
    draw_unit_label();
    page_qnh_line();
}

void page_vsi()
{
    tall_text(92, 0, "VSI");
    if (measurements.vsi_fpm < 0) {
        tall_text(32, 50, "-");
    } else {
        tall_text(32, 0, "+");
    }
    const uint32_t m = magnitude(measurements.vsi_shown);
    char text[TEXT_SIZE];
    if (settings.vsi_unit_ms == 0) {
        decimal_text(text, TEXT_SIZE, static_cast<int>(m), 4, false);
        digits22_text(27, 17, text);
        tall_text(67, 50, "ft/min");
    } else {
        // Ten m/s and more lose the second decimal to stay four characters wide.
        const double ms = metres_per_second(m);
        std::snprintf(text, TEXT_SIZE, m > 999 ? "%4.1f" : "%4.2f", ms);
        digits22_text(32, 17, text);
        tall_text(90, 50, "m/s");
    }
    page_vsi_bars();
}

void page_deviation()
{
    normal_text(0, 0, "Dev:");
    font8_text(35, 0, settings.dev_alarm_on == 1 ? "ON" : "OFF", 0, 1, 1);
    char text[TEXT_SIZE];
    decimal_text(text, TEXT_SIZE, static_cast<unsigned>(settings.dev_band), 5, false);
    normal_text(73, 0, text);
    draw_vsi_line();
    if (measurements.dev_alarm_active == 1 && blink_phase == 0) {
        // Signed on both sides, so an altitude below sea level still asks to fly up.
        const int64_t upper = static_cast<int64_t>(settings.dev_reference) + settings.dev_band;
        const bool above = measurements.altitude_shown > upper;
        font8_text_centred(CENTRE_X, 25, above ? "FLY DOWN" : "FLY UP", 1, 1, 0);
    } else {
        draw_large_number(measurements.altitude_shown);
    }
    draw_altitude_footer(settings.dev_reference);
    draw_unit_label();
    page_qnh_line();
}

void page_relative()
{
    char text[TEXT_SIZE];
    std::snprintf(text, TEXT_SIZE, "Relative %5ld", static_cast<long>(settings.rel_reference));
    normal_text(0, 0, text);
    draw_vsi_line();
    draw_large_number(static_cast<long>(measurements.altitude_shown) - settings.rel_reference);
    draw_barometer_line();
    draw_unit_label();
    page_qnh_line();
}

void page_density()
{
    normal_text(0, 0, "Density");
    draw_vsi_line();
    const int32_t oat = measurements.oat_c;
    if (oat > 99 || oat < -99) {
        font8_text_centred(CENTRE_X, 23, "TEMPERATURE", 0, 1, 0);
        font8_text_centred(CENTRE_X, 31, "ERROR", 0, 1, 0);
    } else {
        char text[TEXT_SIZE];
        decimal_text(text, TEXT_SIZE, static_cast<int>(density_altitude_ft(measurements.altitude_ft, oat)), 5, false);
        digits22_text(3, 17, text);
    }
    draw_altitude_footer(measurements.altitude_shown);
    draw_unit_label();
    page_qnh_line();
}

void page_oat()
{
    tall_text(5, 5, "OAT");
    draw_temperature_extreme(0, "MIN:", measurements.oat_page_min);
    draw_temperature_extreme(8, "MAX:", measurements.oat_page_max);
    normal_text(0, 56, "RESET");

    const bool fahrenheit = settings.temp_unit_f != 0;
    const int32_t low = fahrenheit ? -148 : -99;
    const int32_t high = fahrenheit ? 212 : 99;
    const int32_t t = measurements.oat_shown;
    if (t < low) {
        font8_text_centred(CENTRE_X, 30, "UNDERRANGE", 1, 1, 0);
    } else if (t > high) {
        font8_text_centred(CENTRE_X, 30, "OVERRANGE", 1, 1, 0);
    } else {
        tall_text(89, 24, fahrenheit ? "|F" : "|C");
        char text[TEXT_SIZE];
        decimal_text(text, TEXT_SIZE, static_cast<int>(t), 4, true);
        digits22_text(0, 21, text);
    }
}

void page_combined()
{
    char text[TEXT_SIZE];
    format_vsi_value(text, TEXT_SIZE);
    font8_text(38, 35, text, 1, 1, 0);
    if (settings.vsi_unit_ms == 0) {
        font8_text_centred(98, 42, "ft/m", 0, 1, 0);
    } else {
        font8_text_centred(102, 42, "m/s", 0, 1, 0);
    }
    page_vsi_bars();
    decimal_text(text, TEXT_SIZE, static_cast<long>(measurements.altitude_shown), 5, false);
    digits18_text(25, 2, text);
    font8_text_centred(106, 27, settings.alt_unit_m == 1 ? "m" : "ft", 0, 1, 0);
    page_qnh_line();
}

// Its eighth pixel row falls on row 64 and is clipped.
void page_qnh_line()
{
    char text[TEXT_SIZE];
    format_qnh(text, TEXT_SIZE, settings.qnh);
    font8_text_centred(CENTRE_X, 57, text, 0, 1, 0);
}

void page_vsi_bars()
{
    lcd_line(24, 0, 24, 63, 1);
    for (uint8_t y : BAR_TICK_ROWS) {
        lcd_line(21, y, 24, y, 1);
    }
    const int32_t fpm = measurements.vsi_fpm;
    const uint32_t limited = magnitude(fpm) > BAR_LIMIT_FPM ? BAR_LIMIT_FPM : magnitude(fpm);
    const uint8_t n = fpm == 0 ? 0 : bar_chevron_count(limited >> 3);
    // The arrows named as the pilot reads them; no arrow reads level.
    lcd_text_sign(0, BAR_SIGN_Y, n == 0 ? "level" : (fpm > 0 ? "climbing" : "descending"));
    // Chevrons one row apart merge into a wedge growing away from the middle rows 31/32.
    for (int32_t j = 0; j < n; ++j) {
        if (fpm > 0) {
            const int32_t a = 32 - j;
            lcd_line(0, a, 9, a - 5, 1);
            lcd_line(9, a - 5, 19, a, 1);
        } else {
            const int32_t a = 31 + j;
            lcd_line(0, a, 9, a + 5, 1);
            lcd_line(9, a + 5, 19, a, 1);
        }
    }
}

// Two single-precision roundings, as the instrument's float arithmetic makes them: without the
// second one 183 ft at 85 C would read 8527 instead of 8528, without the first 509 ft at 29 C
// would read 2289 instead of 2288.
int32_t density_altitude_ft(int32_t altitude_ft, int32_t oat_c)
{
    const float isa = static_cast<float>(15.0f - altitude_ft * 0.0019812);
    const float d = static_cast<float>((oat_c - static_cast<double>(isa)) * 118.6 + altitude_ft);
    // Beyond any altitude the sensor can give; held to the int32 range so the truncation is defined.
    if (d >= 2147483648.0f) {
        return INT32_MAX;
    }
    if (d <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(d);
}
