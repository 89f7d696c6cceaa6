// The driver's speeds, pause and single step: faster speeds only shorten the period between event
// points, pause stops the timer, a single step while paused is exactly one event point.
#include <QSignalSpy>

#include "window_fixture.h"

class SpeedTest : public QObject {
    Q_OBJECT

private slots:
    void init() { f.open(true); }
    void cleanup() { f.close(); }

    void onlyTheListedSpeedsAreTaken_data()
    {
        QTest::addColumn<int>("factor");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("tickMs");
        for (const int factor : {1, 2, 5, 10, 30, 60}) {
            // Periods under a screen's 16 ms are run as several event points a tick.
            QTest::addRow("x%d", factor) << factor << true << (50 / factor < 16 ? 16 : 50 / factor);
        }
        for (const int factor : {0, -1, 3, 61, 120}) {
            QTest::addRow("x%d refused", factor) << factor << false << 50;
        }
    }

    void onlyTheListedSpeedsAreTaken()
    {
        QFETCH(int, factor);
        QFETCH(bool, taken);
        QFETCH(int, tickMs);
        FirmwareDriver& driver = f.window->driver();
        QCOMPARE(driver.setSpeed(factor), taken);
        QCOMPARE(driver.speed(), taken ? factor : 1);
        QCOMPARE(driver.cycleTimer().interval(), tickMs);
    }

    void x60RunsManyEventPointsATickAndShowsEveryLine()
    {
        FirmwareDriver& driver = f.window->driver();
        QVERIFY(driver.setSpeed(60));
        f.click("Button1");
        // The splash and 100 cycles: at 20 a second this would take 9 s.
        QTRY_VERIFY_WITH_TIMEOUT(f.memo()->document()->blockCount() >= 100 && f.memo()->toPlainText().size() > 0,
                                 30000);
    }

    void pauseStopsAndStepOnceIsOneEventPoint()
    {
        FirmwareDriver& driver = f.window->driver();
        f.click("Button1");
        QVERIFY(driver.cycleTimer().isActive());
        driver.pause();
        QVERIFY(driver.isPaused());
        QVERIFY(!driver.cycleTimer().isActive());
        QSignalSpy points(&driver, &FirmwareDriver::eventPoint);
        driver.stepOnce();
        driver.stepOnce();
        QCOMPARE(points.count(), 2);
        driver.resume();
        QVERIFY(driver.cycleTimer().isActive());
        // Not paused: stepOnce does nothing.
        points.clear();
        driver.stepOnce();
        QCOMPARE(points.count(), 0);
    }

    void stepOnceRunsTheSplashToItsFirstCycle()
    {
        FirmwareDriver& driver = f.window->driver();
        f.click("Button1");
        driver.pause();
        for (int i = 0; i < SPLASH_FRAME_COUNT; ++i) {
            driver.stepOnce();
        }
        QCOMPARE(f.memo()->document()->blockCount(), 1);
        QVERIFY(!f.memo()->toPlainText().isEmpty());
    }

private:
    WindowFixture f;
};

QTEST_MAIN(SpeedTest)
#include "speed_test.moc"
