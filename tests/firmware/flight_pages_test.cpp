#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "device/hooks.h"
#include "device/settings.h"
#include "display/fonts.h"
#include "display/lcd.h"
#include "flight_pages_fixture.h"
#include "measure/measurements.h"
#include "support/frame_check.h"
#include "tables/vsi_tables.h"
#include "ui/flight_pages.h"
#include "ui/keys.h"
#include "ui/panel_state.h"
#include "ui/screens.h"

namespace {

// The pixels of `got` and `want` inside x0..x1, y0..y1. `want` must show something, so the check
// cannot pass on two empty drawings.
::testing::AssertionResult same_region(const LcdFrame& got, const LcdFrame& want, int x0, int y0, int x1,
                                       int y1)
{
    bool want_lit = false;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const bool g = lcd_frame_pixel(got, x, y);
            const bool w = lcd_frame_pixel(want, x, y);
            want_lit = want_lit || w;
            if (g != w) {
                return ::testing::AssertionFailure()
                       << "first difference at (" << x << ", " << y << "): drawn " << (g ? "on" : "off");
            }
        }
    }
    if (!want_lit) {
        return ::testing::AssertionFailure() << "the expected drawing is empty (no glyph art?)";
    }
    return ::testing::AssertionSuccess();
}

// ---- Key handling ----------------------------------------------------------------------------

TEST_F(FlightPagesTest, QnhKnobStopsShortOfItsLimitsAndCommitsEveryStep)
{
    struct Case {
        uint8_t inhg;
        KeyCode key;
        uint32_t last;  // the farthest value the knob reaches from 1013250
    };
    const Case cases[] = {
        {0, KEY_KNOB_CW, 1079250},
        {0, KEY_KNOB_CCW, 941250},
        {1, KEY_KNOB_CW, 1080174},
        {1, KEY_KNOB_CCW, 940580},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "inhg " << int(c.inhg) << " key " << int(c.key));
        settings.qnh = QNH_STANDARD;
        settings.qnh_unit_inhg = c.inhg;
        hook_calls = HookCalls{};
        flight_page = 0;
        uint32_t previous = settings.qnh;
        int presses = 0;
        while (presses < 1000) {
            run_flight(c.key);
            ++presses;
            if (settings.qnh == previous) {
                break;
            }
            previous = settings.qnh;
        }
        EXPECT_EQ(settings.qnh, c.last);
        // A refused step at the limit is committed as well.
        EXPECT_EQ(hook_calls.commit_settings, static_cast<uint32_t>(presses));
        EXPECT_EQ(key_pending, KEY_NONE);
    }
}

TEST_F(FlightPagesTest, SixtySixMillibarStepsReachTheUpperLimit)
{
    for (int i = 0; i < 66; ++i) {
        run_flight(KEY_KNOB_CW);
    }
    EXPECT_EQ(settings.qnh, 1079250u);
    run_flight(KEY_KNOB_CW);
    EXPECT_EQ(settings.qnh, 1079250u);
    EXPECT_EQ(hook_calls.commit_settings, 67u);
}

TEST_F(FlightPagesTest, KnobSetsQnhOnlyOnTheAltitudePages)
{
    struct Case {
        uint8_t page;
        bool sets_qnh;
    };
    const Case cases[] = {{0, true}, {1, false}, {2, true}, {3, true}, {4, true}, {5, false}, {6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << int(c.page));
        for (KeyCode key : {KEY_KNOB_CW, KEY_KNOB_CCW}) {
            settings.qnh = QNH_STANDARD;
            hook_calls = HookCalls{};
            flight_page = c.page;
            run_flight(key);
            const uint32_t want = !c.sets_qnh        ? QNH_STANDARD
                                  : key == KEY_KNOB_CW ? QNH_STANDARD + 1000
                                                       : QNH_STANDARD - 1000;
            EXPECT_EQ(settings.qnh, want);
            EXPECT_EQ(hook_calls.commit_settings, c.sets_qnh ? 1u : 0u);
            EXPECT_EQ(key_pending, KEY_NONE);
            EXPECT_EQ(flight_page, c.page);
            EXPECT_EQ(current_screen, screen_flight);
        }
    }
}

TEST_F(FlightPagesTest, StepSizesMixWhenTheUnitChangesBetweenSteps)
{
    run_flight(KEY_KNOB_CW);
    settings.qnh_unit_inhg = 1;
    run_flight(KEY_KNOB_CW);
    run_flight(KEY_KNOB_CW);
    EXPECT_EQ(settings.qnh, 1013250u + 1000 + 2 * 338);
}

TEST_F(FlightPagesTest, ActiveAlarmTakesTheFirstKeyAsAcknowledgementOnly)
{
    for (KeyCode key : {KEY_SELECT, KEY_KNOB_CW, KEY_KNOB_CCW, KEY_F1, KEY_F2}) {
        SCOPED_TRACE(testing::Message() << "key " << int(key));
        current_screen = screen_flight;
        flight_page = 2;
        menu_cursor = 3;
        menu_editing = 1;
        settings.qnh = QNH_STANDARD;
        hook_calls = HookCalls{};
        measurements.dev_alarm_active = 1;
        measurements.dev_alarm_ack = 0;

        run_flight(KEY_NONE);
        EXPECT_EQ(measurements.dev_alarm_ack, 0) << "a pass without a key acknowledged";

        run_flight(key);
        EXPECT_EQ(measurements.dev_alarm_ack, 1);
        EXPECT_EQ(key_pending, KEY_NONE);
        EXPECT_EQ(current_screen, screen_flight);
        EXPECT_EQ(flight_page, 2);
        EXPECT_EQ(menu_cursor, 3);
        EXPECT_EQ(menu_editing, 1);
        EXPECT_EQ(settings.qnh, QNH_STANDARD);
        EXPECT_EQ(hook_calls.commit_settings, 0u);

        // The same key again now does its job.
        run_flight(key);
        const bool acted = current_screen != screen_flight || flight_page != 2 || settings.qnh != QNH_STANDARD;
        EXPECT_TRUE(acted);
    }
}

TEST_F(FlightPagesTest, SelectOpensTheMainMenuAtItsFirstRow)
{
    menu_cursor = 4;
    menu_editing = 1;
    flight_page = 3;
    run_flight(KEY_SELECT);
    EXPECT_EQ(current_screen, screen_main_menu);
    EXPECT_EQ(menu_cursor, 0);
    EXPECT_EQ(menu_editing, 0);
    EXPECT_EQ(flight_page, 3);
    EXPECT_EQ(key_pending, KEY_NONE);
}

TEST_F(FlightPagesTest, F1DoesEachPagesAction)
{
    struct Case {
        uint8_t page;
        ScreenHandler opens;
        bool restarts_oat_extremes;
    };
    const Case cases[] = {
        {0, screen_flight, false},        {1, screen_flight, false}, {2, screen_dev_reference, false},
        {3, screen_rel_reference, false}, {4, screen_flight, false}, {5, screen_flight, true},
        {6, screen_flight, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << int(c.page));
        current_screen = screen_flight;
        flight_page = c.page;
        menu_cursor = 5;
        measurements.oat_shown = -7;
        measurements.oat_page_min = -30;
        measurements.oat_page_max = 40;
        const uint32_t qnh = settings.qnh;
        run_flight(KEY_F1);
        EXPECT_EQ(current_screen, c.opens);
        EXPECT_EQ(menu_cursor, 0);
        EXPECT_EQ(measurements.oat_page_min, c.restarts_oat_extremes ? -7 : -30);
        EXPECT_EQ(measurements.oat_page_max, c.restarts_oat_extremes ? -7 : 40);
        EXPECT_EQ(flight_page, c.page);
        EXPECT_EQ(settings.qnh, qnh);
        EXPECT_EQ(key_pending, KEY_NONE);
    }
}

TEST_F(FlightPagesTest, F2StepsThroughThePagesAndWraps)
{
    const uint8_t next[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 0}, {7, 0}, {255, 0}};
    for (const auto& step : next) {
        flight_page = step[0];
        run_flight(KEY_F2);
        EXPECT_EQ(flight_page, step[1]) << "from page " << int(step[0]);
        EXPECT_EQ(current_screen, screen_flight);
    }
}

TEST_F(FlightPagesTest, AnUnknownKeyCodeIsConsumedWithoutEffect)
{
    flight_page = 4;
    menu_cursor = 2;
    run_flight(9);
    EXPECT_EQ(key_pending, KEY_NONE);
    EXPECT_EQ(flight_page, 4);
    EXPECT_EQ(menu_cursor, 2);
    EXPECT_EQ(current_screen, screen_flight);
    EXPECT_EQ(settings.qnh, QNH_STANDARD);
    EXPECT_EQ(hook_calls.commit_settings, 0u);
}

// ---- Numbers ---------------------------------------------------------------------------------

TEST_F(FlightPagesTest, DensityAltitudeRoundsTwiceInSinglePrecision)
{
    struct Case {
        int32_t altitude_ft;
        int32_t oat_c;
        int32_t density_ft;
    };
    // 183 ft at 85 C needs the second single-precision rounding (8527 without it, or in all-float
    // arithmetic), 509 ft at 29 C the first (2289 without it).
    const Case cases[] = {{5000, 25, 7360}, {0, 16, 118}, {0, -20, -4151}, {0, 15, 0},
                          {183, 85, 8528}, {509, 29, 2288}};
    for (const Case& c : cases) {
        EXPECT_EQ(density_altitude_ft(c.altitude_ft, c.oat_c), c.density_ft)
            << c.altitude_ft << " ft, " << c.oat_c << " C";
    }
}

TEST_F(FlightPagesTest, BarGraphThresholdsAscendToTheSaturationStep)
{
    for (int k = 1; k < 32; ++k) {
        EXPECT_LT(vsi_bar_thresholds[k - 1], vsi_bar_thresholds[k]) << "entry " << k;
    }
    EXPECT_EQ(vsi_bar_thresholds[0], 0);
    EXPECT_EQ(vsi_bar_thresholds[16], 63);
    EXPECT_EQ(vsi_bar_thresholds[31], 250);
}

// Each chevron has exactly one pixel in column 0, at its base row: 32 - j climbing, 31 + j sinking.
TEST_F(FlightPagesTest, BarGraphDrawsOneChevronPerThresholdPassed)
{
    struct Case {
        int32_t fpm;
        int chevrons;
    };
    const Case cases[] = {{0, 0},     {7, 0},     {8, 1},      {39, 1},      {40, 2},         {500, 16},
                          {1000, 24}, {1999, 31}, {2000, 31},  {30000, 31},  {INT32_MAX, 31},
                          {-7, 0},    {-8, 1},    {-40, 2},    {-500, 16},   {-1000, 24},     {-1999, 31},
                          {-9000, 31}, {INT32_MIN, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vsi_fpm " << c.fpm);
        measurements.vsi_fpm = c.fpm;
        lcd_clear();
        page_vsi_bars();
        const int climbing = lit_pixels(0, 0, 0, 32);
        const int sinking = lit_pixels(0, 31, 0, 63);
        if (c.fpm > 0) {
            EXPECT_EQ(climbing, c.chevrons);
            EXPECT_EQ(lit_pixels(0, 33, 0, 63), 0);
        } else {
            EXPECT_EQ(sinking, c.chevrons);
            EXPECT_EQ(lit_pixels(0, 0, 0, 30), 0);
        }
        // The axis and its ticks are always there.
        EXPECT_EQ(lit_pixels(24, 0, 24, 63), 64);
        EXPECT_EQ(lit_pixels(21, 0, 23, 63), 8 * 3);
    }
}

// ---- Texts, checked against the same texts drawn directly ---------------------------------------

TEST_F(FlightPagesTest, QnhLineReadsWholeMillibarsOrInchesToTwoDecimals)
{
    struct Case {
        uint8_t inhg;
        uint32_t qnh;
        const char* text;
    };
    const Case cases[] = {
        {0, 1013250, "1013mB"},     {0, 1079250, "1079mB"},     {0, 941250, "941mB"},
        {1, 1013250, "29.92\"Hg"},  {1, 1080174, "31.90\"Hg"},  {1, 940580, "27.78\"Hg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        settings.qnh_unit_inhg = c.inhg;
        settings.qnh = c.qnh;
        lcd_clear();
        page_qnh_line();
        const LcdFrame drawn = lcd_frame;
        lcd_clear();
        font8_text_centred(57, 57, c.text, 0, 1, 0);
        EXPECT_TRUE(same_region(drawn, lcd_frame, 0, 0, 113, 63));
    }
}

TEST_F(FlightPagesTest, VsiLineCarriesSignAndUnit)
{
    struct Case {
        uint8_t ms;
        int32_t shown;
        const char* text;
    };
    const Case cases[] = {{0, 500, " +500ft/m"}, {0, -35, "  -35ft/m"}, {0, 0, "   +0ft/m"},
                          {1, -152, " -1.52m/s"}, {1, 254, " +2.54m/s"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        settings.vsi_unit_ms = c.ms;
        measurements.vsi_shown = c.shown;
        draw_page(0);
        const LcdFrame drawn = lcd_frame;
        lcd_clear();
        font8_text(0, 8, "VSI:", 0, 1, 0);
        font8_text(41, 8, c.text, 0, 1, 0);
        EXPECT_TRUE(same_region(drawn, lcd_frame, 0, 8, 113, 15));
    }
}

TEST_F(FlightPagesTest, VsiLineIsLeftOutWhenSwitchedOff)
{
    settings.vsi_display_on = 0;
    measurements.vsi_shown = 700;
    for (uint8_t page : {0, 2, 3, 4}) {
        draw_page(page);
        EXPECT_EQ(lit_pixels(0, 8, 113, 15), 0) << "page " << int(page);
    }
}

TEST_F(FlightPagesTest, VsiPageMetresPerSecondKeepFourCharacters)
{
    struct Case {
        int32_t shown;
        const char* text;
    };
    // 1045 x 0.01 in extended precision, handed over as a double, is just below 10.45: "10.4".
    // Plain double arithmetic would show 10.5.
    const Case cases[] = {{999, "9.99"}, {1000, "10.0"}, {1016, "10.2"}, {-508, "5.08"}, {5, "0.05"},
                          {1045, "10.4"}};
    settings.vsi_unit_ms = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        measurements.vsi_shown = c.shown;
        draw_page(1);
        const LcdFrame drawn = lcd_frame;
        lcd_clear();
        digits22_text(32, 17, c.text);
        EXPECT_TRUE(same_region(drawn, lcd_frame, 25, 16, 113, 49));
    }
}

TEST_F(FlightPagesTest, DeviationPagePromptsByTheSignedBand)
{
    struct Case {
        int32_t altitude;
        int32_t reference;
        uint32_t band;
        uint8_t phase;
        const char* prompt;  // nullptr: the altitude in large digits
    };
    const Case cases[] = {
        {2600, 2000, 500, 0, "FLY DOWN"},
        {1400, 2000, 500, 0, "FLY UP"},
        {-600, 0, 500, 0, "FLY UP"},  // below sea level is still below the band
        {2600, 2000, 500, 1, nullptr},
        {-600, 0, 500, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.altitude << " phase " << int(c.phase));
        measurements.altitude_shown = c.altitude;
        settings.dev_reference = c.reference;
        settings.dev_band = c.band;
        settings.dev_alarm_on = 1;
        measurements.dev_alarm_active = 1;
        blink_phase = c.phase;
        draw_page(2);
        const LcdFrame drawn = lcd_frame;
        lcd_clear();
        if (c.prompt != nullptr) {
            font8_text_centred(57, 25, c.prompt, 1, 1, 0);
        } else {
            char text[16];
            std::snprintf(text, sizeof text, "%5ld", static_cast<long>(c.altitude));
            digits22_text(3, 17, text);
        }
        EXPECT_TRUE(same_region(drawn, lcd_frame, 0, 17, 113, 48));
    }
}

TEST_F(FlightPagesTest, DensityPageShowsErrorOutsideNinetyNineDegrees)
{
    struct Case {
        int32_t oat_c;
        bool error;
    };
    const Case cases[] = {{99, false}, {-99, false}, {100, true}, {-100, true}};
    measurements.altitude_ft = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oat_c);
        measurements.oat_c = c.oat_c;
        draw_page(4);
        const LcdFrame drawn = lcd_frame;
        lcd_clear();
        if (c.error) {
            font8_text_centred(57, 23, "TEMPERATURE", 0, 1, 0);
            font8_text_centred(57, 31, "ERROR", 0, 1, 0);
        } else {
            char text[16];
            std::snprintf(text, sizeof text, "%5d", static_cast<int>(density_altitude_ft(0, c.oat_c)));
            digits22_text(3, 17, text);
        }
        EXPECT_TRUE(same_region(drawn, lcd_frame, 0, 17, 113, 48));
    }
}

TEST_F(FlightPagesTest, OatPageSwitchesToWordsPastItsRange)
{
    struct Case {
        uint8_t fahrenheit;
        int32_t shown;
        const char* number;  // nullptr: the word
        const char* word;
    };
    const Case cases[] = {
        {0, 99, " +99", nullptr},   {0, -99, " -99", nullptr},  {0, 100, nullptr, "OVERRANGE"},
        {0, -100, nullptr, "UNDERRANGE"}, {1, 212, "+212", nullptr}, {1, -148, "-148", nullptr},
        {1, 213, nullptr, "OVERRANGE"},   {1, -149, nullptr, "UNDERRANGE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown << (c.fahrenheit ? " F" : " C"));
        settings.temp_unit_f = c.fahrenheit;
        measurements.oat_shown = c.shown;
        draw_page(5);
        const LcdFrame drawn = lcd_frame;
        lcd_clear();
        if (c.number != nullptr) {
            font8_text(89, 24, c.fahrenheit ? "|F" : "|C", 1, 1, 0);
            digits22_text(0, 21, c.number);
        } else {
            font8_text_centred(57, 30, c.word, 1, 1, 0);
        }
        EXPECT_TRUE(same_region(drawn, lcd_frame, 0, 21, 113, 55));
    }
}

TEST_F(FlightPagesTest, PageNumbersPastTheLastDrawTheCombinedPage)
{
    measurements.vsi_fpm = 640;
    measurements.vsi_shown = 640;
    draw_page(6);
    const LcdFrame combined = lcd_frame;
    draw_page(200);
    EXPECT_TRUE(same_region(lcd_frame, combined, 0, 0, 113, 63));
}

}  // namespace
