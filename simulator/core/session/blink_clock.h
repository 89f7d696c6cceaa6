// The instrument's 100 ms blink timer on the host's clock. It runs from the moment the front end
// opens, on or off, and ticks every BLINK_PERIOD; a wake-up runs every tick already due, so a late
// one catches up and the phase keeps time. The event pacer's rules hold here too: a tick within a
// tenth of a period of its deadline counts as due (a timer that fires a little early does not slip
// a whole period), and after a stall a backlog longer than EventPacer::LONGEST_BACKLOG is dropped:
// one tick runs and the timer goes on from then, as the event points do. Times are passed in; the
// rule is a pure function of them.
#pragma once

#include <chrono>

#include "core/instrument/event_pacer.h"

class BlinkClock {
public:
    using Nanoseconds = std::chrono::nanoseconds;

    static constexpr std::chrono::milliseconds BLINK_PERIOD{100};

    // The next tick is one period after `now` (the front end opens, a script hands the blink back).
    void restart(Nanoseconds now) { next_due_ = now + BLINK_PERIOD; }
    // A wake-up at `now`: the ticks due, each moving the deadline one period on.
    int take_due(Nanoseconds now);
    Nanoseconds next_due() const { return next_due_; }

private:
    Nanoseconds next_due_{BLINK_PERIOD};
};
