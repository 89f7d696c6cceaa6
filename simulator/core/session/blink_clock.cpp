#include "core/session/blink_clock.h"

int BlinkClock::take_due(Nanoseconds now)
{
    if (now - next_due_ > EventPacer::LONGEST_BACKLOG) {
        next_due_ = now;
    }
    const Nanoseconds reach = now + Nanoseconds(BLINK_PERIOD) / 10;
    int ticks = 0;
    while (next_due_ <= reach) {
        next_due_ += BLINK_PERIOD;
        ++ticks;
    }
    return ticks;
}
