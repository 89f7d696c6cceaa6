// ON, OFF, restart, the paced driver, the blink timer and closing the window.
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryFile>

#include <chrono>
#include <memory>

#include "core/instrument/instrument.h"
#include "core/instrument/panel_input.h"
#include "ui/flight_pages.h"
#include "ui/keys.h"
#include "ui/panel_state.h"
#include "ui/screens.h"
#include "window_fixture.h"

namespace {

// Runs zr50-sim on a script, on the platform the test runs on. Returns the exit code, or -1 when
// it did not finish within `timeout_ms`.
int run_sim(const QByteArray& script,
            const QStringList& extra,
            QByteArray* out = nullptr,
            QByteArray* err = nullptr,
            int timeout_ms = 60000)
{
    QTemporaryFile file;
    if (!file.open()) {
        return -2;
    }
    file.write(script);
    file.flush();
    QProcess sim;
    sim.start(QStringLiteral(ZR50_SIM_PATH),
              QStringList{QStringLiteral("--no-settings"), QStringLiteral("--script"), file.fileName()} + extra);
    if (!sim.waitForFinished(timeout_ms)) {
        sim.kill();
        sim.waitForFinished();
        return -1;
    }
    if (out != nullptr) {
        *out = sim.readAllStandardOutput();
    }
    if (err != nullptr) {
        *err = sim.readAllStandardError();
    }
    return sim.exitStatus() == QProcess::NormalExit ? sim.exitCode() : -3;
}

}  // namespace

class PowerTest : public QObject {
    Q_OBJECT

private slots:
    void init() { f.open(); }
    void cleanup() { f.close(); }

    void onPlaysEightySplashFramesThenTheFlightScreen()
    {
        f.click("Button1");
        QCOMPARE(power_state, PowerState::Splash);
        QCOMPARE(splash_frames, uint8_t{80});
        f.steps(SPLASH_FRAME_COUNT - 1);
        QCOMPARE(power_state, PowerState::Splash);
        QCOMPARE(f.memo()->toPlainText(), QString());  // no sentence during the splash
        f.steps(1);
        QCOMPARE(power_state, PowerState::Running);
        QVERIFY(current_screen == screen_flight);
        QCOMPARE(f.memo()->document()->blockCount(), 1);
    }

    void offEndsTheLoopBeforeTheNextCycle()
    {
        f.switchOnAndRunFirstCycle();
        f.click("Button2");
        QCOMPARE(power_state, PowerState::Running);  // OFF only asks
        QVERIFY(!f.window->driver().step());
        QCOMPARE(power_state, PowerState::Off);
        QCOMPARE(f.memo()->document()->blockCount(), 1);
        QVERIFY(!f.window->driver().step());  // off stays off
        QCOMPARE(f.memo()->document()->blockCount(), 1);
    }

    void offDuringTheSplashIsForgotten()
    {
        f.click("Button1");
        f.steps(10);
        f.click("Button2");
        f.steps(SPLASH_FRAME_COUNT - 10);
        QCOMPARE(power_state, PowerState::Running);
        QVERIFY(f.window->driver().step());
        QCOMPARE(power_state, PowerState::Running);
    }

    void onWhileRunningRestartsInPlaceAndOneOffStops()
    {
        f.switchOnAndRunFirstCycle();
        f.steps(5);
        f.click("Image6");  // F2: next flight page
        f.steps(1);
        QCOMPARE(flight_page, uint8_t{1});
        for (int i = 0; i < 3; ++i) {
            f.click("Button1");  // however often: no run inside a run
        }
        QCOMPARE(power_state, PowerState::Splash);
        QCOMPARE(splash_frames, uint8_t{80});
        QCOMPARE(flight_page, uint8_t{0});
        f.steps(SPLASH_FRAME_COUNT);
        QCOMPARE(power_state, PowerState::Running);
        f.click("Button2");
        QVERIFY(!f.window->driver().step());
        QCOMPARE(power_state, PowerState::Off);
    }

    void aKeyClickedBeforeOnIsDiscardedOneInTheSplashIsKept()
    {
        f.click("Image3");
        QCOMPARE(key_pending, KEY_F1);
        f.click("Button1");
        QCOMPARE(key_pending, KEY_NONE);
        f.steps(3);
        f.click("Image6");
        f.steps(SPLASH_FRAME_COUNT - 3);  // the first cycle handles it
        QCOMPARE(key_pending, KEY_NONE);
        QCOMPARE(flight_page, uint8_t{1});
    }

    void afterOffTheLastFrameAndLampStay()
    {
        f.switchOnAndRunFirstCycle();
        const QImage last = f.lcd()->picture();
        const QColor lamp = f.find<LampShape>("Shape1")->colour();
        f.click("Button2");
        f.steps(1);
        QCOMPARE(f.lcd()->picture(), last);
        QCOMPARE(f.find<LampShape>("Shape1")->colour(), lamp);
        QVERIFY(f.lcd()->isVisibleTo(f.window.get()));
    }

    void cycleTimerIsPacedAgainstDeadlines()
    {
        FirmwareDriver& driver = f.window->driver();
        const QTimer& timer = driver.cycleTimer();
        QCOMPARE(timer.timerType(), Qt::PreciseTimer);
        QCOMPARE(timer.intervalAsDuration(), std::chrono::milliseconds(1000 / FirmwareDriver::CYCLES_PER_SECOND));
        QCOMPARE(FirmwareDriver::CYCLES_PER_SECOND, 20);
        QVERIFY(!timer.isActive());  // nothing runs before ON

        // The real timer ticks, but the time it reads is the test's: each tick runs what is due
        // by then and waits for the next deadline.
        // Shared, so the clock outlives this function whatever the window does after it.
        const auto now = std::make_shared<std::chrono::nanoseconds>(0);
        driver.setClock([now] { return *now; });
        driver.setFreeRunning(true);
        f.click("Button1");  // the first deadline is 50 ms on
        QVERIFY(timer.isActive());
        QCOMPARE(timer.interval(), 50);
        QSignalSpy points(&driver, &FirmwareDriver::eventPoint);

        const struct {
            int atMs;
            int eventPoints;
            int waitMs;
        } ticks[] = {
            {70, 1, 30},    // 20 ms late: the next wait is 20 ms shorter, the deadlines stay
            {100, 1, 50},   // on time again
            {270, 3, 30},   // 120 ms late: the three due, then back on the deadlines
            {2000, 1, 50},  // a stall: no burst, the pace starts again from now
        };
        int expected = 0;
        for (const auto& tick : ticks) {
            *now = std::chrono::milliseconds(tick.atMs);
            expected += tick.eventPoints;
            // Ticks that come before their deadline run nothing and change no wait.
            QTRY_COMPARE(points.count(), expected);
            QCOMPARE(timer.interval(), tick.waitMs);
        }
    }

    void freeRunningWindowGoesThroughTheSplashOnItsOwn()
    {
        f.open(true);
        f.window->driver().setPaced(false);
        f.click("Button1");
        QVERIFY(f.window->driver().cycleTimer().isActive());
        QTRY_COMPARE_WITH_TIMEOUT(f.memo()->document()->blockCount() >= 3, true, 20000);
        QCOMPARE(power_state, PowerState::Running);
        f.click("Button2");
        QTRY_COMPARE_WITH_TIMEOUT(power_state, PowerState::Off, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!f.window->driver().cycleTimer().isActive(), 20000);
    }

    void blinkTimerTicksFromOpenAndTogglesEveryEleventhTick()
    {
        auto* timer = f.find<QTimer>("Timer1");
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 100);
        f.stopBlinkTimer();
        for (int tick = 1; tick <= 33; ++tick) {
            const uint8_t before = blink_phase;
            f.window->Timer1Timer();
            QCOMPARE(blink_phase != before, tick % 11 == 0);
        }
        QCOMPARE(blink_phase, uint8_t{1});
    }

    // The blink timer's wake-ups run the ticks due by the driver's clock, with the session's rule
    // (zr50-run --paced's and the page's): a short backlog is caught up, a 2 s stall gives one
    // tick and the timer goes on from there.
    void blinkTimerCatchesUpByTheClockAndGivesOneTickAfterAStall()
    {
        FirmwareDriver& driver = f.window->driver();
        const auto now = std::make_shared<std::chrono::nanoseconds>(0);
        driver.setClock([now] { return *now; });  // the blink starts over at 0
        // Ticks since now, on the 22-tick round of the two phases.
        const auto position = [] { return blink_phase * 11 + blink_ticks; };
        const int start = position();
        const auto ticked = [&] { return (position() - start + 22) % 22; };
        *now = std::chrono::milliseconds(230);
        QTRY_COMPARE(ticked(), 2);
        *now = std::chrono::milliseconds(2500);
        QTRY_COMPARE(ticked(), 3);
        // Nothing more is due until a period after the stall, however often the timer fires.
        QTest::qWait(250);
        QCOMPARE(ticked(), 3);
        *now = std::chrono::milliseconds(2600);
        QTRY_COMPARE(ticked(), 4);
    }

    void closingWhileRunningStopsEverything()
    {
        f.open(true);
        f.window->show();
        f.window->driver().setPaced(false);
        f.click("Button1");
        QTRY_COMPARE_WITH_TIMEOUT(power_state, PowerState::Running, 20000);
        QVERIFY(f.window->close());
        QVERIFY(!f.window->driver().cycleTimer().isActive());
        QVERIFY(!f.find<QTimer>("Timer1")->isActive());
        const int lines = f.memo()->document()->blockCount();
        // Nothing of the instrument runs after the close, whatever asks for it.
        QVERIFY(!f.window->driver().step());
        f.click("Button1");
        QCOMPARE(f.memo()->document()->blockCount(), lines);
        QVERIFY(!f.window->driver().cycleTimer().isActive());
    }

    void closingEndsTheProgramWithStatusZero_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::newRow("off") << QByteArray("close\n");
        QTest::newRow("in the splash") << QByteArray("on\nfree\nrun 20\nclose\n");
        QTest::newRow("while running") << QByteArray("on\nfree\nrun 120\nclose\n");
    }

    void closingEndsTheProgramWithStatusZero()
    {
        QFETCH(QByteArray, script);
        QByteArray out;
        QByteArray err;
        QCOMPARE(run_sim(script, {QStringLiteral("--unpaced")}, &out, &err), 0);
        QVERIFY2(!err.contains("zr50-sim:"), err.constData());
    }

    void aBadScriptLineEndsWithStatusTwo()
    {
        QByteArray err;
        QCOMPARE(run_sim("on\nkey up\n", {}, nullptr, &err), 2);
        QVERIFY2(err.contains("zr50-sim: line 2: "), err.constData());
    }

private:
    WindowFixture f;
};

QTEST_MAIN(PowerTest)
#include "power_test.moc"
