// The flight pages' test fixture, shared by their key and drawing tests and their reference frames.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "device/settings.h"
#include "display/lcd.h"
#include "measure/measurements.h"
#include "support/frame_check.h"
#include "ui/flight_pages.h"
#include "ui/keys.h"
#include "ui/screens.h"

// Factory settings and a quiet instrument: level at 1500 ft, 15 C, no alarm.
class FlightPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        firmware_test_power_on_settings();
        current_screen = screen_flight;
        measurements.altitude_ft = 1500;
        measurements.altitude_shown = 1500;
        measurements.static_pressure = 958400;
        measurements.oat_c = 15;
        measurements.oat_shown = 15;
        measurements.oat_page_min = 12;
        measurements.oat_page_max = 18;
    }

    // One pass of the flight screen on a cleared frame with `key` pending.
    static void run_flight(KeyCode key)
    {
        key_pending = key;
        lcd_clear();
        screen_flight();
    }

    static void draw_page(uint8_t page)
    {
        flight_page = page;
        run_flight(KEY_NONE);
    }
};
