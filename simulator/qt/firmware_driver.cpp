#include "firmware_driver.h"

#include "core/instrument.h"

FirmwareDriver::FirmwareDriver(QObject* parent) : QObject(parent)
{
    m_timer.setObjectName(QStringLiteral("cycleTimer"));
    // Precise timers are scheduled against deadlines, so the pace does not drift with the work.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(CYCLE_PERIOD);
    connect(&m_timer, &QTimer::timeout, this, &FirmwareDriver::onTimer);
}

void FirmwareDriver::powerOn()
{
    if (m_shutDown) {
        return;
    }
    instrument_on();
    emit eventPoint();
    if (m_freeRunning && !m_timer.isActive()) {
        m_timer.start();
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
    if (freeRunning && !m_shutDown && power_state != PowerState::Off) {
        if (!m_timer.isActive()) {
            m_timer.start();
        }
    } else if (!freeRunning && m_advanceLeft == 0) {
        m_timer.stop();
    }
}

void FirmwareDriver::setPaced(bool paced)
{
    m_timer.setInterval(paced ? CYCLE_PERIOD : std::chrono::milliseconds(0));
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
    if (!m_timer.isActive()) {
        m_timer.start();
    }
}

void FirmwareDriver::onTimer()
{
    const bool on = step();
    if (m_advanceLeft > 0) {
        --m_advanceLeft;
        if (m_advanceLeft == 0 || !on) {
            finishAdvance();
        }
        return;
    }
    if (!on || !m_freeRunning) {
        m_timer.stop();
    }
}

void FirmwareDriver::finishAdvance()
{
    m_advanceLeft = 0;
    if (!m_freeRunning) {
        m_timer.stop();
    }
    emit advanceDone();
}
