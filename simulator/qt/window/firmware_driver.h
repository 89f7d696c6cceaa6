// Runs the instrument's main program from the window's event loop: a timer takes the instrument
// from one event point to the next (each splash frame, then each cycle), and Qt handles the
// window's events in between, where the instrument would let its panel handle them. Nothing is
// nested: ON while running restarts the power-on sequence in place of the running one.
//
// The instrument is the window's session (core/session/session.h): what happens at an event point,
// the pace and the blink timer's rule are the session's, as in zr50-run and the page; the driver
// feeds it the window's clock and turns what it tells into signals.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <array>
#include <chrono>
#include <functional>
#include <span>

#include "core/instrument/event_pacer.h"
#include "core/session/session.h"

class FirmwareDriver final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirmwareDriver)

public:
    // The filters and the splash count cycles, so the pace sets how the instrument feels;
    // 20 a second plays the 80 splash frames in 4 s.
    static constexpr int CYCLES_PER_SECOND = 20;
    static constexpr std::chrono::milliseconds CYCLE_PERIOD = EventPacer::EVENT_POINT;
    static_assert(CYCLE_PERIOD.count() * CYCLES_PER_SECOND == 1000);
    // The core's speeds, the ones the page offers too.
    static constexpr std::array<int, PACE_SPEEDS.size()> SPEEDS = PACE_SPEEDS;
    static bool isSpeed(int factor);

    explicit FirmwareDriver(QObject* parent = nullptr);

    // ON: the power-on sequence up to the first splash frame's event point (a restart when on).
    void powerOn();
    // OFF: asks the instrument to stop at the top of its next cycle.
    void powerOff();
    // One event point further. Returns false when the instrument is off (or has just gone off).
    bool step();
    // The window is closing: the timer stops and nothing of the instrument runs again.
    void shutdown();
    // The blink timer's wake-up: the ticks due by the window's clock (the session's rule: a short
    // backlog is caught up, a stall gives one tick). Returns how many ran.
    int blinkWake();
    // The blink timer starts over from now (the window opens).
    void restartBlink();

    // The instrument with its sources, zeroing and recorder.
    Session& session() { return m_session; }
    const Session& session() const { return m_session; }

    // Free running (the window's normal mode): after ON the timer advances the instrument until
    // it is off. Tests and scripts switch it off and call step() or advance() themselves.
    void setFreeRunning(bool freeRunning);
    // Unpaced: the timer fires as soon as the event loop is idle instead of 20 times a second.
    void setPaced(bool paced);
    // Advances `eventPoints` more event points on the timer, then emits advanceDone(). Ends early
    // when the instrument goes off; done at once when it is off.
    void advance(int eventPoints);

    // 20 x `factor` event points a second, factor one of SPEEDS; false (and no change) otherwise.
    bool setSpeed(int factor);
    int speed() const { return m_session.pacer().speed(); }
    // Paused, the timer stands still; stepOnce() then takes the instrument one event point on.
    void pause();
    void resume();
    bool isPaused() const { return m_paused; }
    // One event point while paused (counts towards a running advance()); nothing otherwise.
    void stepOnce();
    // Held while the window shows a moment of the past: no event point and no blink tick until
    // let go, whatever the pause says; then the instrument goes on as before (paused stays paused).
    void setHeld(bool held);
    bool isHeld() const { return m_held; }

    // What the paced timer reads as "now": a steady clock in nanoseconds. Tests set their own to
    // see the deadlines kept; the default is a QElapsedTimer started with the driver.
    using Clock = std::function<std::chrono::nanoseconds()>;
    void setClock(Clock clock);

    const QTimer& cycleTimer() const { return m_timer; }
    // Closed for good: Quit and closing the window end the instrument at once.
    bool isShutDown() const { return m_shutDown; }
    // True while the timer is carrying the instrument on: output may then be shown a little
    // later, gathered; a step() called from outside expects to see its result at once.
    bool isRunningOnTimer() const { return m_onTimer; }

signals:
    // After ON and after every step: the instrument is at an event point.
    void eventPoint();
    void advanceDone();
    // Told by the session at an event point: a followed profile's step began ("profile: step 2:
    // ..."); "Zero VSI at rest" ended, `done` with the zero captured, else `message` says why not.
    void profileStep(const QString& text);
    void zeroingEnded(bool done, const QString& message);

private:
    void onTimer();
    // One event point on behalf of the timer; false when the timer has no more to do.
    bool timerStep();
    void finishAdvance();
    bool wantsTimer() const;
    void startTimer();
    void applyInterval();
    std::chrono::nanoseconds now() const;

    QTimer m_timer;
    QElapsedTimer m_elapsed;
    Clock m_clock;
    Session m_session;
    bool m_paced = true;
    bool m_paused = false;
    bool m_held = false;
    bool m_freeRunning = true;
    bool m_shutDown = false;
    bool m_onTimer = false;
    int m_advanceLeft = 0;
};
