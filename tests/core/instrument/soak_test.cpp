// A long run of seeded random panel actions over every screen, checking after every event point
// what the instrument promises whatever the pilot does. 100,000 cycles by default; set
// ZR50_SOAK_CYCLES (and optionally ZR50_SOAK_SEED) for a longer run:
//   ZR50_SOAK_CYCLES=10000000 ./build/tests/core_tests --gtest_filter='Soak*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "core/instrument/instrument.h"
#include "core/instrument/panel.h"
#include "core/instrument/panel_input.h"
#include "device/settings.h"
#include "display/lcd.h"
#include "measure/measurements.h"
#include "serial/sentences.h"
#include "support/frame_check.h"
#include "ui/flight_pages.h"
#include "ui/keys.h"
#include "ui/panel_state.h"
#include "ui/screens.h"

namespace {

long env_number(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    return std::strtol(text, nullptr, 10);
}

class SoakPanel final : public Panel {
public:
    void append_serial_line(const char* sentence) override
    {
        ++lines;
        last_line = sentence;
    }
    bool calibrate_checked() const override { return calibrate; }
    bool keyfast_checked() const override { return keyfast; }
    void set_lamp(LampColour) override {}
    void set_lcd_visible(bool) override {}
    void present_lcd(const LcdFrame&) override {}

    bool calibrate = false;
    bool keyfast = false;
    long lines = 0;
    std::string last_line;
};

// The highest row each screen's cursor may stand on.
int cursor_limit(ScreenHandler screen)
{
    struct Limit {
        ScreenHandler screen;
        int last_row;
    };
    static const Limit limits[] = {
        {screen_flight, 0},        {screen_main_menu, 6},     {screen_max_min, 1},
        {screen_display_setup, 3}, {screen_contrast, 0},      {screen_altitude_setup, 5},
        {screen_vsi_setup, 5},     {screen_zero_vsi, 1},      {screen_message, 1},
        {screen_adc_values, 0},    {screen_calibrate, 2},     {screen_dev_reference, 0},
        {screen_dev_band, 0},      {screen_dev_alarm, 0},     {screen_rel_reference, 0},
    };
    for (const Limit& l : limits) {
        if (l.screen == screen) {
            return l.last_row;
        }
    }
    return -1;
}

::testing::AssertionResult checksum_matches(const std::string& line)
{
    // ... two hexadecimal digits and a carriage return over everything before them
    const std::string body = line.substr(0, line.size() - 3);
    char expected[3];
    std::snprintf(expected, sizeof expected, "%02X", serial_checksum(body.c_str()));
    if (line.compare(line.size() - 3, 2, expected) != 0 || line.back() != '\r') {
        return ::testing::AssertionFailure() << "bad checksum in " << line;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult settings_in_range()
{
    const Settings& s = settings;
    std::string bad;
    auto check = [&bad](bool ok, const char* what) {
        if (!ok) {
            bad += std::string(" ") + what;
        }
    };
    check(s.contrast <= 57, "contrast");
    check(s.backlight_on <= 1, "backlight_on");
    check(s.temp_unit_f <= 1, "temp_unit_f");
    check(s.alt_unit_m <= 1, "alt_unit_m");
    check(s.vsi_cal_percent >= 50 && s.vsi_cal_percent <= 150, "vsi_cal_percent");
    check(s.serial_protocol < SERIAL_PROTOCOL_COUNT, "serial_protocol");
    check(s.qnh_unit_inhg <= 1, "qnh_unit_inhg");
    check(s.barometer_on <= 1, "barometer_on");
    check(s.dev_band >= 100 && s.dev_band <= 10000 && s.dev_band % 100 == 0, "dev_band");
    check(s.dev_reference >= 0 && s.dev_reference <= 40000 && s.dev_reference % 100 == 0, "dev_reference");
    check(s.rel_reference >= 0 && s.rel_reference <= 40000 && s.rel_reference % 100 == 0, "rel_reference");
    check(s.vsi_display_on <= 1, "vsi_display_on");
    check(s.vsi_zero_count <= 4096, "vsi_zero_count");
    check(s.vsi_unit_ms <= 1, "vsi_unit_ms");
    check(s.oat_cal_offset >= -20 && s.oat_cal_offset <= 20, "oat_cal_offset");
    check(s.alt_cal_offset >= -125 && s.alt_cal_offset <= 125, "alt_cal_offset");
    check(s.qnh > QNH_LOWER_LIMIT && s.qnh < QNH_UPPER_LIMIT, "qnh");
    check(s.serial_resolution <= 3, "serial_resolution");
    check(s.vsi_filter <= 2, "vsi_filter");
    check(s.dev_alarm_on <= 1, "dev_alarm_on");
    if (!bad.empty()) {
        return ::testing::AssertionFailure() << "out of range:" << bad;
    }
    return ::testing::AssertionSuccess();
}

class Soak : public ::testing::Test {
protected:
    void SetUp() override
    {
        firmware_test_reset();
        instrument_attach_panel(&panel);
    }
    void TearDown() override { firmware_test_reset(); }

    SoakPanel panel;
};

TEST_F(Soak, RandomPanelActionsKeepEveryPromise)
{
    const long cycles = env_number("ZR50_SOAK_CYCLES", 100000);
    const unsigned seed = static_cast<unsigned>(env_number("ZR50_SOAK_SEED", 20261215));
    std::mt19937 random(seed);
    auto chance = [&random](int percent) { return static_cast<int>(random() % 100) < percent; };
    auto slider_value = [&random]() -> int32_t {
        switch (random() % 4) {
        case 0:
            return 0;
        case 1:
            return 4096;
        default:
            return static_cast<int32_t>(random() % 4097);
        }
    };

    std::set<std::string> screens_seen;
    long cycles_run = 0;
    instrument_on();
    while (cycles_run < cycles) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", cycle " + std::to_string(cycles_run));

        // Panel events at the event point, as the window's handlers would deliver them.
        if (chance(35)) {
            panel_key(static_cast<KeyCode>(1 + random() % 5));
        }
        if (chance(5)) {
            panel_slider(static_cast<Slider>(random() % 3), slider_value());
        }
        if (chance(1)) {
            panel.calibrate = !panel.calibrate;
        }
        if (chance(1)) {
            panel.keyfast = !panel.keyfast;
        }
        for (int ticks = static_cast<int>(random() % 3); ticks > 0; --ticks) {
            blink_timer_tick();
        }
        if (random() % 20000 == 0) {
            instrument_off();
        }
        if (random() % 20000 == 0 || power_state == PowerState::Off) {
            instrument_on();  // a restart while on, or back on after an OFF
        }

        const PowerState before = power_state;
        const uint8_t protocol = settings.serial_protocol;
        const long lines_before = panel.lines;
        const bool advanced = instrument_advance();
        const bool cycle_ran = advanced && power_state == PowerState::Running &&
                               (before == PowerState::Running || splash_frames == 0);
        if (!cycle_ran) {
            ASSERT_EQ(panel.lines, lines_before) << "a sentence outside a cycle";
            continue;
        }
        ++cycles_run;

        ASSERT_EQ(panel.lines, lines_before + 1) << "one sentence per cycle";
        const SentenceFormat* format = serial_format(protocol);
        ASSERT_NE(format, nullptr) << "protocol " << int(protocol);
        ASSERT_EQ(panel.last_line.size(), static_cast<std::size_t>(serial_sentence_length(protocol, measurements.vsi_fpm)))
            << "protocol " << int(protocol) << ": " << panel.last_line;
        if (format->check == SENTENCE_CHECK_BYTE_SUM) {
            ASSERT_TRUE(checksum_matches(panel.last_line));
        }
        ASSERT_TRUE(settings_in_range());
        const int limit = cursor_limit(current_screen);
        ASSERT_GE(limit, 0) << "unknown screen " << screen_name(current_screen);
        ASSERT_LE(menu_cursor, limit) << "on " << screen_name(current_screen);
        ASSERT_LE(menu_editing, 1);
        ASSERT_LT(flight_page, FLIGHT_PAGE_COUNT);
        ASSERT_LE(blink_phase, 1);
        screens_seen.insert(screen_name(current_screen));
    }
    // The walk must have reached every screen, or it proves little.
    EXPECT_EQ(screens_seen.size(), static_cast<std::size_t>(SCREEN_COUNT));
}

}  // namespace
