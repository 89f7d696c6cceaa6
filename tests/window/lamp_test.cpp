// The alarm lamp over the face's LED: red when the window opens, then set by every cycle from the
// deviation alarm and the blink phase, and repainted only when its colour changes.
#include "device/settings.h"
#include "measure/measurements.h"
#include "ui/panel_state.h"
#include "window_fixture.h"

namespace {

const QColor RED(255, 0, 0);
const QColor MAROON(128, 0, 0);

// An alarm band nowhere near the altitude shown: the alarm goes off at the next altitude update.
void set_alarm_far_away()
{
    settings.dev_alarm_on = 1;
    settings.dev_reference = measurements.altitude_shown + 20000;
    settings.dev_band = 100;
}

}  // namespace

class LampTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        f.open();
        f.stopBlinkTimer();
        lamp = f.find<LampShape>("Shape1");
    }
    void cleanup() { f.close(); }

    void redWhenTheWindowOpensMaroonOnceRunningWithoutAlarm()
    {
        QCOMPARE(lamp->colour(), RED);
        f.switchOnAndRunFirstCycle();
        QCOMPARE(lamp->colour(), MAROON);
    }

    void blinksWithThePhaseWhileTheAlarmIsActive()
    {
        f.switchOnAndRunFirstCycle();
        set_alarm_far_away();
        f.steps(1);
        QCOMPARE(measurements.dev_alarm_active, uint8_t{1});
        QCOMPARE(blink_phase, uint8_t{0});
        QCOMPARE(lamp->colour(), MAROON);
        for (int i = 0; i < 11; ++i) {
            f.window->Timer1Timer();
        }
        QCOMPARE(blink_phase, uint8_t{1});
        QCOMPARE(lamp->colour(), MAROON);  // the colour changes only at a cycle
        f.steps(1);
        QCOMPARE(lamp->colour(), RED);
        for (int i = 0; i < 11; ++i) {
            f.window->Timer1Timer();
        }
        f.steps(1);
        QCOMPARE(lamp->colour(), MAROON);
    }

    void acknowledgedOrInactiveAlarmKeepsTheLampMaroon()
    {
        f.switchOnAndRunFirstCycle();
        set_alarm_far_away();
        for (int i = 0; i < 11; ++i) {
            f.window->Timer1Timer();
        }
        f.steps(1);
        QCOMPARE(lamp->colour(), RED);
        measurements.dev_alarm_ack = 1;
        f.steps(1);
        QCOMPARE(lamp->colour(), MAROON);
        measurements.dev_alarm_ack = 0;
        settings.dev_alarm_on = 0;
        f.steps(1);
        QCOMPARE(measurements.dev_alarm_active, uint8_t{0});
        QCOMPARE(lamp->colour(), MAROON);
    }

    void repaintsOnlyWhenTheColourChanges()
    {
        f.switchOnAndRunFirstCycle();
        const int after_first = lamp->repaintsRequested();
        QCOMPARE(after_first, 1);  // red to maroon
        f.steps(20);
        QCOMPARE(lamp->repaintsRequested(), after_first);
        set_alarm_far_away();
        for (int i = 0; i < 11; ++i) {
            f.window->Timer1Timer();
        }
        f.steps(3);
        QCOMPARE(lamp->repaintsRequested(), after_first + 1);
    }

    void lampPaintsItsColour()
    {
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        auto centre = [this] { return lamp->grab().toImage().pixelColor(lamp->width() / 2, lamp->height() / 2); };
        QCOMPARE(centre(), RED);
        lamp->setColour(MAROON);
        QCOMPARE(centre(), MAROON);
    }

private:
    WindowFixture f;
    LampShape* lamp = nullptr;
};

QTEST_MAIN(LampTest)
#include "lamp_test.moc"
