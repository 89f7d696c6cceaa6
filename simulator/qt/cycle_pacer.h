// The deadline arithmetic of the window's cycle timer, apart from any clock so that it can be
// tested: every time is a steady clock's reading in nanoseconds, whatever its origin.
//
// Event points are due one period apart (50 ms at x1, a speed's factor shorter at higher
// speeds). A tick runs every event point already due and waits for the next deadline, so a late
// tick shortens the wait after it and the pace does not drift. Limits keep the window usable:
// one tick runs at most MOST_EVENT_POINTS_PER_TICK, the timer never waits less than SHORTEST_TICK,
// and at speeds whose period is shorter than SHARED_TICK several event points share one tick of
// that length (a timer cannot fire every 0.83 ms, x60, reliably, and a screen shows no more than
// about 60 pictures a second: one paint serves them all), and
// after a stall (a modal dialog, a debugger) a backlog longer than LONGEST_BACKLOG is dropped
// and the pace starts again from now instead of racing to catch up.
#pragma once

#include <chrono>

class CyclePacer {
public:
    using Nanoseconds = std::chrono::nanoseconds;

    static constexpr std::chrono::milliseconds CYCLE_PERIOD{50};  // 20 cycles a second
    static constexpr std::chrono::milliseconds SHORTEST_TICK{5};
    static constexpr std::chrono::milliseconds SHARED_TICK{16};
    // 16 ms of cycles at x60 is 19.2 event points; a late tick needs a few more.
    static constexpr int MOST_EVENT_POINTS_PER_TICK = 32;
    static constexpr std::chrono::milliseconds LONGEST_BACKLOG{250};

    // 20 x `factor` event points a second (factor 1 or more).
    void setSpeed(int factor);
    int speed() const { return m_speed; }
    Nanoseconds period() const { return Nanoseconds(CYCLE_PERIOD) / m_speed; }
    // The timer's interval when it starts: one period, or the shortest tick when that is longer.
    std::chrono::milliseconds startInterval() const;

    // The next event point is one period after `now` (the timer starts, resumes, changes speed).
    void restart(Nanoseconds now);
    // A tick at `now`: how many event points are due, at most MOST_EVENT_POINTS_PER_TICK. One
    // within a tenth of a period of its deadline counts as due, so a timer that fires a little
    // early does not slip a whole period.
    int due(Nanoseconds now);
    // One event point ran: the next deadline is one period later.
    void ran() { m_nextDue += period(); }
    // How long the timer waits after a tick that ends at `now`: to the next deadline, in whole
    // milliseconds rounded up (a tick a little late is still on time, one early is not), at
    // least the shortest tick.
    std::chrono::milliseconds wait(Nanoseconds now) const;
    Nanoseconds nextDue() const { return m_nextDue; }

private:
    // SHARED_TICK when event points share ticks, else SHORTEST_TICK.
    std::chrono::milliseconds shortestTick() const;

    int m_speed = 1;
    Nanoseconds m_nextDue{0};
};
