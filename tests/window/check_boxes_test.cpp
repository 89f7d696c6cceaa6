// The "Calibrate" and "KeyFast" boxes: read by every cycle, and only by a cycle.
#include "ui/panel_state.h"
#include "window_fixture.h"

class CheckBoxesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { f.open(); }
    void cleanup() { f.close(); }

    void everyCycleCopiesTheBoxes()
    {
        auto* calibrate = f.find<QCheckBox>("CheckBox2");
        auto* keyfast = f.find<QCheckBox>("CheckBox3");
        f.switchOnAndRunFirstCycle();
        QCOMPARE(calibrate_enabled, uint8_t{0});
        QCOMPARE(key_step, uint8_t{1});

        QTest::mouseClick(calibrate, Qt::LeftButton);
        QTest::mouseClick(keyfast, Qt::LeftButton);
        QVERIFY(calibrate->isChecked() && keyfast->isChecked());
        QCOMPARE(calibrate_enabled, uint8_t{0});  // not before the next cycle
        f.steps(1);
        QCOMPARE(calibrate_enabled, uint8_t{1});
        QCOMPARE(key_step, uint8_t{10});

        calibrate->setChecked(false);
        f.steps(1);
        QCOMPARE(calibrate_enabled, uint8_t{0});
        QCOMPARE(key_step, uint8_t{10});
        keyfast->setChecked(false);
        f.steps(1);
        QCOMPARE(key_step, uint8_t{1});
    }

    void boxesCheckedWhileOffCountFromTheFirstCycle()
    {
        f.find<QCheckBox>("CheckBox2")->setChecked(true);
        QCOMPARE(calibrate_enabled, uint8_t{0});
        f.click("Button1");
        f.steps(SPLASH_FRAME_COUNT - 1);
        QCOMPARE(calibrate_enabled, uint8_t{0});  // the splash does not read them
        f.steps(1);
        QCOMPARE(calibrate_enabled, uint8_t{1});
    }

private:
    WindowFixture f;
};

QTEST_MAIN(CheckBoxesTest)
#include "check_boxes_test.moc"
