// Values the panel hands the firmware between cycles: the two check boxes and the blink timer.
// The simulator shell writes them; the screens and the alarm lamp read them.
#pragma once

#include <cstdint>

extern uint8_t calibrate_enabled;  // the "Calibrate" box, copied every cycle
extern uint8_t key_step;           // 10 while "KeyFast" is checked, else 1
extern uint8_t blink_phase;        // toggles every 11 ticks of the 100 ms blink timer
extern uint8_t blink_ticks;        // 0..10

// One tick of the 100 ms blink timer.
void blink_timer_tick();
