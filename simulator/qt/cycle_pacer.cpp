/*
 * Keeps one moving deadline and derives from it how many event points a tick owes and how long to
 * wait; the caller supplies the time and reports each event point with ran().
 */
#include "cycle_pacer.h"

#include <algorithm>

void CyclePacer::setSpeed(int factor)
{
    m_speed = std::max(factor, 1);
}

std::chrono::milliseconds CyclePacer::startInterval() const
{
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(period()), shortestTick());
}

void CyclePacer::restart(Nanoseconds now)
{
    m_nextDue = now + period();
}

int CyclePacer::due(Nanoseconds now)
{
    if (now - m_nextDue > LONGEST_BACKLOG) {
        m_nextDue = now;
    }
    const Nanoseconds reach = now + period() / 10;
    if (m_nextDue > reach) {
        return 0;
    }
    // With a period of 50 ms, a deadline at 100 and now at 146, reach is 151: 51 / 50 + 1 gives 2.
    const auto count = (reach - m_nextDue) / period() + 1;
    return static_cast<int>(std::min<decltype(count)>(count, MOST_EVENT_POINTS_PER_TICK));
}

std::chrono::milliseconds CyclePacer::wait(Nanoseconds now) const
{
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(m_nextDue - now), shortestTick());
}

std::chrono::milliseconds CyclePacer::shortestTick() const
{
    return period() < SHARED_TICK ? SHARED_TICK : SHORTEST_TICK;
}
