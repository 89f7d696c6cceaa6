#include "device/settings.h"

#include "device/hooks.h"

Settings settings;

// The calibration values, vsi_zero_count and dev_alarm_on are not factory settings: they are left
// alone here (the calibration has its own reset, the alarm switch is cleared at power-on).
void settings_factory_defaults()
{
    settings.contrast = 37;
    hw_apply_contrast();
    settings.backlight_on = 1;
    hw_backlight_on();
    settings.temp_unit_f = 0;
    settings.barometer_on = 0;
    settings.qnh = QNH_STANDARD;
    settings.alt_unit_m = 0;
    settings.qnh_unit_inhg = 0;
    settings.dev_band = 500;
    settings.dev_reference = 2000;
    settings.rel_reference = 0;
    settings.vsi_display_on = 1;
    settings.vsi_unit_ms = 0;
    settings.serial_protocol = 0;
    settings.serial_resolution = 0;
    settings.vsi_filter = 0;
}

void settings_reset_calibration()
{
    settings.alt_cal_offset = 0;
    settings.vsi_cal_percent = 100;
    settings.oat_cal_offset = 0;
    hw_commit_settings();
}
