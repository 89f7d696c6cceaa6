#include "core/instrument/event_pacer.h"

#include <algorithm>

void EventPacer::set_speed(int factor)
{
    speed_ = std::max(factor, 1);
}

std::chrono::milliseconds EventPacer::start_interval() const
{
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(period()), shortest_wait());
}

void EventPacer::restart(Nanoseconds now)
{
    next_due_ = now + period();
}

int EventPacer::due(Nanoseconds now)
{
    if (now - next_due_ > LONGEST_BACKLOG) {
        next_due_ = now;
    }
    const Nanoseconds reach = now + period() / 10;
    if (next_due_ > reach) {
        return 0;
    }
    const auto count = (reach - next_due_) / period() + 1;
    return static_cast<int>(std::min<decltype(count)>(count, MOST_EVENT_POINTS_PER_WAKE));
}

std::chrono::milliseconds EventPacer::wait(Nanoseconds now) const
{
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(next_due_ - now), shortest_wait());
}

std::chrono::milliseconds EventPacer::shortest_wait() const
{
    return period() < SHARED_WAIT ? SHARED_WAIT : SHORTEST_WAIT;
}
