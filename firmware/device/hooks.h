// Hardware hooks. On the instrument they drive the EEPROM, the LCD contrast, the backlight and the
// alarm LED; in the simulator they only count their calls, so tests can see which ran and how often.
#pragma once

#include <cstdint>

void hw_commit_settings();
void hw_commit_max_min();
void hw_apply_contrast();
void hw_backlight_on();
void hw_backlight_off();
void hw_alarm_lamp_on();
void hw_alarm_lamp_off();

struct HookCalls {
    uint32_t commit_settings;
    uint32_t commit_max_min;
    uint32_t apply_contrast;
    uint32_t backlight_on;
    uint32_t backlight_off;
    uint32_t alarm_lamp_on;
    uint32_t alarm_lamp_off;
};

extern HookCalls hook_calls;
