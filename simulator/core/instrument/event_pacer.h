// The instrument's event point and the pace at which a front end takes event points on the
// host's clock: the window's cycle timer, zr50-run --paced and the page's worker (through the
// module) all follow this one rule. Every time is a steady clock's reading in nanoseconds, whatever
// its origin, passed in: the rule is a pure function of times, tested without waiting.
//
// Event points are due one period apart (EVENT_POINT_MS at x1, a speed's factor shorter at higher
// speeds). A wake-up runs every event point already due and waits for the next deadline, so a late
// wake-up shortens the wait after it and the pace does not drift. One within a tenth of a period
// of its deadline counts as due, so a timer that fires a little early does not slip a whole
// period. One wake-up runs at most MOST_EVENT_POINTS_PER_WAKE, and the wait is never shorter than
// SHORTEST_WAIT; at speeds whose period is shorter than SHARED_WAIT, several event points share
// one wake-up of that length (a timer cannot fire every 0.83 ms, x60, reliably, and a screen shows
// no more than about 60 pictures a second: one paint serves them all). After a stall (a modal dialog, a debugger, a
// suspended machine) a backlog longer than LONGEST_BACKLOG is dropped: one event point runs and the pace starts again
// from then, instead of racing to catch up.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

// One event point of the instrument's own clock: the filters and the splash count them, replays
// and profiles move 50 ms of flight time for each, recordings show each for 50 ms.
constexpr int64_t EVENT_POINT_MS = 50;

// The speeds a front end offers: faster replays run more event points a second, never longer ones,
// so the filters stay as they are. The top one is why the pacer shares wake-ups.
inline constexpr std::array<int, 6> PACE_SPEEDS{1, 2, 5, 10, 30, 60};

class EventPacer {
public:
    using Nanoseconds = std::chrono::nanoseconds;

    static constexpr std::chrono::milliseconds EVENT_POINT{EVENT_POINT_MS};  // 20 a second at x1
    static constexpr std::chrono::milliseconds SHORTEST_WAIT{5};
    static constexpr std::chrono::milliseconds SHARED_WAIT{16};
    // 16 ms of event points at x60 is 19.2; a late wake-up needs a few more.
    static constexpr int MOST_EVENT_POINTS_PER_WAKE = 32;
    static constexpr std::chrono::milliseconds LONGEST_BACKLOG{250};

    // 20 x `factor` event points a second (factor 1 or more).
    void set_speed(int factor);
    int speed() const { return speed_; }
    Nanoseconds period() const { return Nanoseconds(EVENT_POINT) / speed_; }
    // A timer's interval when it starts: one period, or the shortest wait when that is longer.
    // The page's worker keeps it as the interval of a repeating timer; due() makes up for the
    // difference.
    std::chrono::milliseconds start_interval() const;

    // The next event point is one period after `now` (the pace starts, resumes, changes speed).
    void restart(Nanoseconds now);
    // A wake-up at `now`: how many event points are due, at most MOST_EVENT_POINTS_PER_WAKE. A
    // backlog longer than LONGEST_BACKLOG is dropped first, so one is due.
    int due(Nanoseconds now);
    // One event point ran: the next deadline is one period later.
    void ran() { next_due_ += period(); }
    // How long to wait after a wake-up that ends at `now`: to the next deadline, in whole
    // milliseconds rounded up (a wake-up a little late is still on time, one early is not), at
    // least the shortest wait.
    std::chrono::milliseconds wait(Nanoseconds now) const;
    Nanoseconds next_due() const { return next_due_; }

private:
    // SHARED_WAIT when event points share wake-ups, else SHORTEST_WAIT.
    std::chrono::milliseconds shortest_wait() const;

    int speed_ = 1;
    Nanoseconds next_due_{0};
};
