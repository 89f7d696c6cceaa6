#include "ui/panel_state.h"

uint8_t calibrate_enabled;
uint8_t key_step;
uint8_t blink_phase;
uint8_t blink_ticks;

// The phase toggles on the 11th tick: the counter runs 1..10, then resets.
void blink_timer_tick()
{
    if (blink_ticks > 9) {
        blink_ticks = 0;
        blink_phase = blink_phase == 0 ? 1 : 0;
    } else {
        ++blink_ticks;
    }
}
