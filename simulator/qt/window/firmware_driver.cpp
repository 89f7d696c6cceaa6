/*
 * Drives the session from one QTimer: each tick asks the pacer how many event points are due and
 * runs them through timerStep() and step(), which advances the session and emits eventPoint().
 * Whether the timer may run depends on shared flags for pause, hold, free running and shutdown,
 * and on the count left by advance(). Each start of the timer goes through startTimer(), which
 * restarts the pace so that idle time is not caught up. After shutdown() the timer cannot be
 * started again.
 */
#include "window/firmware_driver.h"

#include <algorithm>

#include "core/instrument/instrument.h"

bool FirmwareDriver::isSpeed(int factor)
{
    return std::ranges::find(SPEEDS, factor) != std::end(SPEEDS);
}

FirmwareDriver::FirmwareDriver(QObject* parent) : QObject(parent)
{
    m_timer.setObjectName(QStringLiteral("cycleTimer"));
    // Precise timers keep to the millisecond; the pacer sets each wait against the deadlines,
    // so the pace does not drift with the work.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(m_session.pacer().start_interval());
    connect(&m_timer, &QTimer::timeout, this, &FirmwareDriver::onTimer);
    // now() reads this timer until setClock() supplies another clock, so it has to run before the
    // first reading.
    m_elapsed.start();
    m_session.set_listener([this](const SessionEvent& event) {
        switch (event.kind) {
        case SessionEvent::Kind::ProfileStep:
            emit profileStep(QString::fromStdString(event.text));
            return;
        case SessionEvent::Kind::ZeroingDone:
            emit zeroingEnded(true, QString());
            return;
        case SessionEvent::Kind::ZeroingFailed:
            emit zeroingEnded(false, QString::fromStdString(event.text));
            return;
        }
    });
}

void FirmwareDriver::setClock(Clock clock)
{
    // Deadlines taken from the previous clock mean nothing on the new one, so both the pace and
    // the blink start over. An empty function brings back the built-in timer.
    m_clock = std::move(clock);
    m_session.restart_pace(now());
    m_session.restart_blink(now());
}

std::chrono::nanoseconds FirmwareDriver::now() const
{
    return m_clock ? m_clock() : std::chrono::nanoseconds(m_elapsed.nsecsElapsed());
}

void FirmwareDriver::powerOn()
{
    if (m_shutDown) {
        return;
    }
    m_session.power_on();
    emit eventPoint();
    // A timer already running keeps its deadlines through a restart; if paused or held,
    // startTimer() declines.
    if (m_freeRunning && !m_timer.isActive()) {
        startTimer();
    }
}

void FirmwareDriver::powerOff()
{
    if (m_shutDown) {
        return;
    }
    // The timer is left running: a later step finds the instrument off and ends the run.
    m_session.power_off();
}

bool FirmwareDriver::step()
{
    if (m_shutDown) {
        return false;
    }
    const bool on = m_session.advance();
    emit eventPoint();
    return on;
}

int FirmwareDriver::blinkWake()
{
    return m_shutDown || m_held ? 0 : m_session.blink_due(now());
}

void FirmwareDriver::restartBlink()
{
    m_session.restart_blink(now());
}

void FirmwareDriver::shutdown()
{
    m_shutDown = true;
    m_timer.stop();
    // A pending advance() is dropped without advanceDone().
    m_advanceLeft = 0;
}

void FirmwareDriver::setFreeRunning(bool freeRunning)
{
    m_freeRunning = freeRunning;
    if (wantsTimer()) {
        if (!m_timer.isActive()) {
            // A timer already active is left alone, as starting it again would push back the next
            // deadline.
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
    m_session.pacer().set_speed(factor);
    // The next event point comes one new period after the last one, not at the old deadline.
    m_session.restart_pace(now());
    applyInterval();
    return true;
}

void FirmwareDriver::advance(int eventPoints)
{
    if (m_shutDown) {
        return;
    }
    if (eventPoints <= 0 || power_state == PowerState::Off) {
        // Emitted before advance() returns, so a caller has to be connected beforehand.
        emit advanceDone();
        return;
    }
    // A second call replaces the remaining count and does not add to it. While paused or held the
    // count waits for resume() or setHeld(false).
    m_advanceLeft = eventPoints;
    if (!m_timer.isActive() && !m_paused && !m_held) {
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

void FirmwareDriver::setHeld(bool held)
{
    // A repeated call must not restart the blink or the pace.
    if (held == m_held) {
        return;
    }
    m_held = held;
    if (held) {
        m_timer.stop();
        return;
    }
    // The time held is not owed: the blink and the pace start over from now.
    restartBlink();
    if (wantsTimer()) {
        startTimer();
    }
}

bool FirmwareDriver::wantsTimer() const
{
    return !m_shutDown && !m_paused && !m_held && power_state != PowerState::Off &&
           (m_freeRunning || m_advanceLeft > 0);
}

void FirmwareDriver::startTimer()
{
    // Power is not checked here: callers have either tested it or just switched on.
    if (m_shutDown || m_paused || m_held) {
        return;
    }
    m_session.restart_pace(now());
    applyInterval();
    m_timer.start();
}

void FirmwareDriver::applyInterval()
{
    if (!m_paced) {
        // A zero interval makes Qt fire the timer whenever the event loop has no other events
        // waiting.
        m_timer.setInterval(std::chrono::milliseconds(0));
        return;
    }
    m_timer.setInterval(m_session.pacer().start_interval());
}

void FirmwareDriver::onTimer()
{
    m_onTimer = true;
    if (!m_paced) {
        timerStep();
        m_onTimer = false;
        return;
    }
    const int due = m_session.pacer().due(now());
    bool goesOn = true;
    for (int i = 0; i < due && goesOn; ++i) {
        // Counted before the step, so that a handler which restarts the pace, through setSpeed()
        // for instance, does so after this event point is booked.
        m_session.pacer().ran();
        goesOn = timerStep();
    }
    // The next tick at the next deadline, measured after this tick's work, so a late or long
    // tick shortens the wait (setting the interval restarts the timer from now). A handler of
    // the event point may have paused or unpaced the driver meanwhile.
    if (m_paced && m_timer.isActive()) {
        m_timer.setInterval(m_session.pacer().wait(now()));
    }
    m_onTimer = false;
}

bool FirmwareDriver::timerStep()
{
    const bool on = step();
    // After advance(3) the count goes 2, 1, 0 and the third step finishes it. Returning false also
    // ends the catch-up loop in onTimer(), even where free running keeps the timer active.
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
    // The count is cleared and the timer stopped before the signal, so a handler may call
    // advance() again at once; stopping afterwards would halt that new run.
    m_advanceLeft = 0;
    if (!m_freeRunning) {
        m_timer.stop();
    }
    emit advanceDone();
}
