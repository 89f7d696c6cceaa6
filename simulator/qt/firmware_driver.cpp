#include "firmware_driver.h"

#include <algorithm>

#include "core/instrument.h"

namespace {

// A timer cannot fire every 0.83 ms (x60) reliably. Below this period the timer ticks at it and
// each tick runs every event point whose deadline has passed.
constexpr std::chrono::milliseconds SHORTEST_TICK{5};
// Bounds one tick's work so the window's own events are handled at least every few milliseconds;
// 20 ms of cycles at x60 is 24 event points.
constexpr int MOST_EVENT_POINTS_PER_TICK = 32;
// After a stall (a modal dialog, a debugger) the instrument does not race to catch up: a backlog
// longer than this is dropped and the pace starts again from now.
constexpr std::chrono::milliseconds LONGEST_BACKLOG{250};

}  // namespace

bool FirmwareDriver::isSpeed(int factor)
{
    return std::ranges::find(SPEEDS, factor) != std::end(SPEEDS);
}

FirmwareDriver::FirmwareDriver(QObject* parent) : QObject(parent)
{
    m_timer.setObjectName(QStringLiteral("cycleTimer"));
    // Precise timers are scheduled against deadlines, so the pace does not drift with the work.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(CYCLE_PERIOD);
    connect(&m_timer, &QTimer::timeout, this, &FirmwareDriver::onTimer);
    m_clock.start();
}

void FirmwareDriver::powerOn()
{
    if (m_shutDown) {
        return;
    }
    instrument_on();
    emit eventPoint();
    if (m_freeRunning && !m_timer.isActive()) {
        startTimer();
    }
}

void FirmwareDriver::powerOff()
{
    if (m_shutDown) {
        return;
    }
    instrument_off();
}

bool FirmwareDriver::step()
{
    if (m_shutDown) {
        return false;
    }
    const bool on = instrument_advance();
    emit eventPoint();
    return on;
}

void FirmwareDriver::shutdown()
{
    m_shutDown = true;
    m_timer.stop();
    m_advanceLeft = 0;
}

void FirmwareDriver::setFreeRunning(bool freeRunning)
{
    m_freeRunning = freeRunning;
    if (wantsTimer()) {
        if (!m_timer.isActive()) {
            startTimer();
        }
    } else if (!freeRunning && m_advanceLeft == 0) {
        m_timer.stop();
    }
}

void FirmwareDriver::setPaced(bool paced)
{
    m_paced = paced;
    applyInterval();
}

bool FirmwareDriver::setSpeed(int factor)
{
    if (!isSpeed(factor)) {
        return false;
    }
    m_speed = factor;
    // The next event point comes one new period after the last one, not at the old deadline.
    m_nextDueNs = m_clock.nsecsElapsed() + period().count();
    applyInterval();
    return true;
}

void FirmwareDriver::advance(int eventPoints)
{
    if (m_shutDown) {
        return;
    }
    if (eventPoints <= 0 || power_state == PowerState::Off) {
        emit advanceDone();
        return;
    }
    m_advanceLeft = eventPoints;
    if (!m_timer.isActive() && !m_paused) {
        startTimer();
    }
}

void FirmwareDriver::pause()
{
    m_paused = true;
    m_timer.stop();
}

void FirmwareDriver::resume()
{
    if (!m_paused) {
        return;
    }
    m_paused = false;
    if (wantsTimer()) {
        startTimer();
    }
}

void FirmwareDriver::stepOnce()
{
    if (!m_paused || m_shutDown || power_state == PowerState::Off) {
        return;
    }
    const bool on = step();
    if (m_advanceLeft > 0) {
        --m_advanceLeft;
        if (m_advanceLeft == 0 || !on) {
            finishAdvance();
        }
    }
}

bool FirmwareDriver::wantsTimer() const
{
    return !m_shutDown && !m_paused && power_state != PowerState::Off && (m_freeRunning || m_advanceLeft > 0);
}

void FirmwareDriver::startTimer()
{
    if (m_shutDown || m_paused) {
        return;
    }
    m_nextDueNs = m_clock.nsecsElapsed() + period().count();
    m_timer.start();
}

void FirmwareDriver::applyInterval()
{
    if (!m_paced) {
        m_timer.setInterval(std::chrono::milliseconds(0));
        return;
    }
    const auto p = std::chrono::duration_cast<std::chrono::milliseconds>(period());
    m_timer.setInterval(std::max(p, SHORTEST_TICK));
}

std::chrono::nanoseconds FirmwareDriver::period() const
{
    return std::chrono::nanoseconds(CYCLE_PERIOD) / m_speed;
}

void FirmwareDriver::onTimer()
{
    m_onTimer = true;
    if (!m_paced) {
        timerStep();
        m_onTimer = false;
        return;
    }
    const qint64 now = m_clock.nsecsElapsed();
    const qint64 periodNs = period().count();
    if (now - m_nextDueNs > std::chrono::nanoseconds(LONGEST_BACKLOG).count()) {
        m_nextDueNs = now;
    }
    // The timer may fire a little before the deadline it was set for: within a tenth of a period
    // counts as due, so x1 does not drift to every other tick.
    for (int ran = 0; ran < MOST_EVENT_POINTS_PER_TICK && m_nextDueNs <= now + periodNs / 10; ++ran) {
        m_nextDueNs += periodNs;
        if (!timerStep()) {
            break;
        }
    }
    m_onTimer = false;
}

bool FirmwareDriver::timerStep()
{
    const bool on = step();
    if (m_advanceLeft > 0) {
        --m_advanceLeft;
        if (m_advanceLeft == 0 || !on) {
            finishAdvance();
            return false;
        }
        return true;
    }
    if (!on || !m_freeRunning) {
        m_timer.stop();
        return false;
    }
    return true;
}

void FirmwareDriver::finishAdvance()
{
    m_advanceLeft = 0;
    if (!m_freeRunning) {
        m_timer.stop();
    }
    emit advanceDone();
}
