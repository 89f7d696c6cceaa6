// The blink timer on the host's clock: every tick due runs at a wake-up, a timer a little early
// still ticks, and a stall is not caught up tick by tick but dropped after the event pacer's
// longest backlog. Times are set by the test; nothing waits.
#include <gtest/gtest.h>

#include <chrono>

#include "core/session/blink_clock.h"
#include "support/test_names.h"

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

namespace {

struct BlinkWake {
    const char* name;
    long long at_us;  // the wake-up's time after the restart
    int ticks;
    long long next_due_us;  // the deadline after it, from the restart
};

class BlinkClockWake : public ::testing::TestWithParam<BlinkWake> {};

TEST_P(BlinkClockWake, RunsTheTicksDueAndDropsALongBacklog)
{
    const BlinkWake& c = GetParam();
    const nanoseconds start = 3s;  // any origin
    BlinkClock clock;
    clock.restart(start);
    const nanoseconds now = start + std::chrono::microseconds(c.at_us);
    EXPECT_EQ(clock.take_due(now), c.ticks);
    EXPECT_EQ(clock.next_due() - start, std::chrono::microseconds(c.next_due_us));
    // What was due has run: a second wake-up at the same time runs nothing.
    EXPECT_EQ(clock.take_due(now), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         BlinkClockWake,
                         ::testing::Values(BlinkWake{"Early", 80'000, 0, 100'000},
                                           BlinkWake{"AFewMillisecondsEarly", 95'000, 1, 200'000},
                                           BlinkWake{"OnTime", 100'000, 1, 200'000},
                                           BlinkWake{"LateBelowAPeriod", 180'000, 1, 200'000},
                                           BlinkWake{"TwoDue", 205'000, 2, 300'000},
                                           BlinkWake{"BacklogAtTheLimitCaughtUp", 350'000, 3, 400'000},
                                           BlinkWake{"StallOfTwoSecondsDropped", 2'100'000, 1, 2'200'000}),
                         [](const ::testing::TestParamInfo<BlinkWake>& info) { return camel_name(info.param.name); });

TEST(BlinkClock, KeepsTenTicksASecondOverManyUnevenWakeUps)
{
    BlinkClock clock;
    clock.restart(0s);
    int ticks = 0;
    // Wake-ups every 30 to 70 ms, as a busy event loop gives them, for 60 s.
    nanoseconds now{0};
    for (int i = 0; now < 60s; ++i) {
        now += std::chrono::milliseconds(30 + (i * 17) % 41);
        ticks += clock.take_due(now);
    }
    EXPECT_NEAR(ticks, 600, 1);
}

}  // namespace
