// Every flight page in its states, against the reference frames under tests/reference.
#include <gtest/gtest.h>

#include <cstdint>

#include "device/settings.h"
#include "flight_pages_fixture.h"
#include "measure/measurements.h"
#include "support/frame_check.h"
#include "ui/panel_state.h"

namespace {

struct PageState {
    const char* name;
    uint8_t page;
    void (*arrange)();
};

void feet_climbing()
{
    measurements.altitude_shown = 4520;
    measurements.altitude_ft = 4520;
    measurements.vsi_fpm = 500;
    measurements.vsi_shown = 500;
}

void metres_sinking_ms()
{
    settings.alt_unit_m = 1;
    settings.vsi_unit_ms = 1;
    measurements.altitude_shown = 1378;
    measurements.altitude_ft = 4520;
    measurements.vsi_fpm = -300;
    measurements.vsi_shown = -152;
}

void barometer_millibar()
{
    feet_climbing();
    settings.barometer_on = 1;
}

void barometer_inches()
{
    barometer_millibar();
    settings.qnh_unit_inhg = 1;
    settings.qnh = 1009200;
}

void vsi_climb_fpm()
{
    measurements.vsi_fpm = 1250;
    measurements.vsi_shown = 1250;
}

void vsi_sink_ms()
{
    settings.vsi_unit_ms = 1;
    measurements.vsi_fpm = -1000;
    measurements.vsi_shown = -508;
}

void alarm_above(uint8_t phase)
{
    settings.dev_alarm_on = 1;
    measurements.dev_alarm_active = 1;
    measurements.altitude_shown = 2730;
    blink_phase = phase;
}

void alarm_fly_down() { alarm_above(0); }
void alarm_altitude() { alarm_above(1); }

void alarm_fly_up()
{
    alarm_above(0);
    measurements.altitude_shown = -220;
    settings.dev_reference = 300;
}

void deviation_off_metres()
{
    settings.alt_unit_m = 1;
    settings.dev_band = 10000;
    settings.dev_reference = 40000;
    measurements.altitude_shown = 610;
}

void relative_below_reference()
{
    feet_climbing();
    settings.barometer_on = 1;
    settings.rel_reference = 6000;
}

void density_warm()
{
    measurements.altitude_ft = 5000;
    measurements.altitude_shown = 5000;
    measurements.oat_c = 25;
}

void density_error()
{
    density_warm();
    measurements.oat_c = 100;
}

void oat_celsius()
{
    measurements.oat_shown = -12;
    measurements.oat_page_min = -15;
    measurements.oat_page_max = 3;
}

void oat_fahrenheit()
{
    settings.temp_unit_f = 1;
    measurements.oat_shown = 104;
    measurements.oat_page_min = 88;
    measurements.oat_page_max = 104;
}

void oat_overrange_c() { measurements.oat_shown = 100; }

void oat_underrange_c() { measurements.oat_shown = -100; }

void oat_overrange_f()
{
    settings.temp_unit_f = 1;
    measurements.oat_shown = 213;
}

void oat_underrange_f()
{
    settings.temp_unit_f = 1;
    measurements.oat_shown = -149;
}

void combined_climb_fpm()
{
    measurements.altitude_shown = 12340;
    measurements.vsi_fpm = 800;
    measurements.vsi_shown = 800;
}

void combined_sink_ms()
{
    settings.alt_unit_m = 1;
    settings.vsi_unit_ms = 1;
    settings.qnh_unit_inhg = 1;
    measurements.altitude_shown = -40;
    measurements.vsi_fpm = -2400;
    measurements.vsi_shown = -1219;
}

const PageState page_states[] = {
    {"flight_altimeter_feet", 0, feet_climbing},
    {"flight_altimeter_metres_ms", 0, metres_sinking_ms},
    {"flight_altimeter_baro_mb", 0, barometer_millibar},
    {"flight_altimeter_baro_inhg", 0, barometer_inches},
    {"flight_vsi_climb_fpm", 1, vsi_climb_fpm},
    {"flight_vsi_sink_ms", 1, vsi_sink_ms},
    {"flight_deviation_fly_down", 2, alarm_fly_down},
    {"flight_deviation_fly_up", 2, alarm_fly_up},
    {"flight_deviation_alarm_altitude", 2, alarm_altitude},
    {"flight_deviation_off_metres", 2, deviation_off_metres},
    {"flight_relative_baro_mb", 3, relative_below_reference},
    {"flight_density_warm", 4, density_warm},
    {"flight_density_error", 4, density_error},
    {"flight_oat_celsius", 5, oat_celsius},
    {"flight_oat_fahrenheit", 5, oat_fahrenheit},
    {"flight_oat_overrange_c", 5, oat_overrange_c},
    {"flight_oat_underrange_c", 5, oat_underrange_c},
    {"flight_oat_overrange_f", 5, oat_overrange_f},
    {"flight_oat_underrange_f", 5, oat_underrange_f},
    {"flight_combined_climb_fpm", 6, combined_climb_fpm},
    {"flight_combined_sink_ms", 6, combined_sink_ms},
};

TEST_F(FlightPagesTest, PagesMatchTheirReferenceFrames)
{
    for (const PageState& state : page_states) {
        SCOPED_TRACE(state.name);
        SetUp();
        state.arrange();
        draw_page(state.page);
        EXPECT_TRUE(frame_matches_reference(state.name));
    }
}

}  // namespace
