/*
 * Each hook adds one to its own counter in the shared hook_calls and does nothing else.
 */
#include "device/hooks.h"

// Static storage starts the counts at zero, and no hook resets them.
HookCalls hook_calls;

void hw_commit_settings() { ++hook_calls.commit_settings; }
void hw_commit_max_min() { ++hook_calls.commit_max_min; }
void hw_apply_contrast() { ++hook_calls.apply_contrast; }
void hw_backlight_on() { ++hook_calls.backlight_on; }
void hw_backlight_off() { ++hook_calls.backlight_off; }
void hw_alarm_lamp_on() { ++hook_calls.alarm_lamp_on; }
void hw_alarm_lamp_off() { ++hook_calls.alarm_lamp_off; }
