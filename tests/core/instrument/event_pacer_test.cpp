// The pace of event points on the host's clock, the one rule of the window's timer, zr50-run
// --paced and the page's worker: a wake-up runs what is due and waits for the next deadline, so a
// late wake-up shortens the next wait, a stall does not turn into a burst, and every speed keeps
// its rate over many wake-ups. Times are set by the test; nothing here waits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "core/instrument/event_pacer.h"
#include "support/test_names.h"

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

namespace {

// One wake-up as the front ends run it: every event point due, each moving the deadline on.
int wake(EventPacer& pacer, nanoseconds now)
{
    const int due = pacer.due(now);
    for (int i = 0; i < due; ++i) {
        pacer.ran();
    }
    return due;
}

struct Wake {
    const char* name;
    int speed;
    long long late_us;  // the wake-up's time after the first deadline
    int event_points;
    int wait_ms;
};

class PacerWake : public ::testing::TestWithParam<Wake> {};

TEST_P(PacerWake, RunsWhatIsDueAndWaitsForTheNextDeadline)
{
    const Wake& c = GetParam();
    EventPacer pacer;
    pacer.set_speed(c.speed);
    const nanoseconds start = 7s;  // any origin
    pacer.restart(start);
    const nanoseconds now = start + pacer.period() + std::chrono::microseconds(c.late_us);
    EXPECT_EQ(wake(pacer, now), c.event_points);
    EXPECT_EQ(pacer.wait(now).count(), c.wait_ms);
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    PacerWake,
    ::testing::Values(Wake{"x1 on time", 1, 0, 1, 50},
                      Wake{"x1 2 ms early is due", 1, -2000, 1, 52},
                      Wake{"x1 10 ms early waits", 1, -10000, 0, 10},
                      Wake{"x1 20 ms late shortens the wait", 1, 20000, 1, 30},
                      Wake{"x1 120 ms late catches up", 1, 120000, 3, 30},
                      Wake{"x1 250 ms late still catches up", 1, 250000, 6, 50},
                      Wake{"x1 a stall starts again from now", 1, 1000000, 1, 50},
                      Wake{"x2 on time", 2, 0, 1, 25},
                      Wake{"x10 wakes no faster than a screen", 10, 12000, 3, 16},
                      Wake{"x60 runs a wake ups worth", 60, 5000, 7, 16},
                      Wake{"x60 runs a screens worth", 60, 15000, 19, 16},
                      Wake{"x60 after 200 ms runs no burst", 60, 200000, EventPacer::MOST_EVENT_POINTS_PER_WAKE, 16}),
    [](const ::testing::TestParamInfo<Wake>& info) { return camel_name(info.param.name); });

class PacerRate : public ::testing::TestWithParam<int> {};

TEST_P(PacerRate, EverySpeedKeepsItsRateOverManyWakeUps)
{
    const int speed = GetParam();
    for (const long long late_us : {0LL, 700LL, 3000LL}) {
        EventPacer pacer;
        pacer.set_speed(speed);
        nanoseconds now{0};
        pacer.restart(now);
        const nanoseconds span = 10s;
        int event_points = 0;
        int wakes = 0;
        while (now < span) {
            now += pacer.wait(now) + std::chrono::microseconds(late_us);
            event_points += wake(pacer, now);
            ++wakes;
        }
        // 20 x speed a second, give or take what the last wake-up's lateness left for the next.
        const int expected = 10 * 20 * speed;
        EXPECT_LE(std::abs(event_points - expected), speed) << late_us << " us late: " << event_points;
        // Fast speeds share wake-ups; none comes sooner than the shortest wait, and no screen is
        // asked for more than about 60 pictures a second.
        EXPECT_LE(wakes, span / (EventPacer::SHORTEST_WAIT + std::chrono::microseconds(late_us)) + 1);
        EXPECT_LE(wakes, 10 * 63);
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds,
                         PacerRate,
                         ::testing::Values(1, 2, 5, 10, 30, 60),
                         [](const ::testing::TestParamInfo<int>& info) { return "X" + std::to_string(info.param); });

TEST(EventPacer, ANewSpeedStartsFromNowNotFromTheOldDeadline)
{
    EventPacer pacer;
    pacer.restart(0ns);
    pacer.set_speed(10);
    pacer.restart(40ms);
    EXPECT_EQ(pacer.next_due().count(), nanoseconds(45ms).count());
    EXPECT_EQ(pacer.start_interval().count(), 16);
    pacer.set_speed(1);
    EXPECT_EQ(pacer.start_interval().count(), 50);
}

// The stall every front end meets the same way: after 2 s without a wake-up, one event point runs
// at once, the rest of the backlog is dropped, and the pace goes on from the stall's end.
TEST(EventPacer, ATwoSecondStallRunsOneEventPointAndGoesOnFromThere)
{
    EventPacer pacer;
    pacer.restart(0ns);
    const nanoseconds stall_end = pacer.period() + 2s;
    EXPECT_EQ(wake(pacer, stall_end), 1);
    EXPECT_EQ(pacer.next_due(), stall_end + pacer.period());
    EXPECT_EQ(pacer.wait(stall_end).count(), EVENT_POINT_MS);
    EXPECT_EQ(wake(pacer, stall_end + 49ms), 1) << "within a tenth of a period is due";
    EXPECT_EQ(wake(pacer, stall_end + 60ms), 0);
}

// Just inside the limit the backlog is caught up; just past it, dropped.
TEST(EventPacer, TheBacklogLimitIsWhereCatchingUpStops)
{
    EventPacer kept;
    kept.restart(0ns);
    EXPECT_EQ(wake(kept, kept.period() + EventPacer::LONGEST_BACKLOG), 6);
    EventPacer dropped;
    dropped.restart(0ns);
    EXPECT_EQ(wake(dropped, dropped.period() + EventPacer::LONGEST_BACKLOG + 1ns), 1);
}

}  // namespace
