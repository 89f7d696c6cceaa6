// The instrument's keys from the window: the click areas and knob buttons, the keyboard, the mouse
// wheel over the face and the KeyFast box, all through the one-slot key latch.
#include <QWheelEvent>

#include "core/instrument/panel_input.h"
#include "ui/keys.h"
#include "window/key_bindings.h"
#include "window_fixture.h"

namespace {

void wheel(QWidget* target, QPoint at, int delta)
{
    const QPoint global = target->mapToGlobal(at);
    QWheelEvent event(at, global, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

}  // namespace

class KeysTest : public QObject {
    Q_OBJECT

private slots:
    void init() { f.open(); }
    void cleanup() { f.close(); }

    void eachControlDeliversItsKey_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<KeyCode>("key");
        QTest::newRow("F1 area") << "Image3" << KEY_F1;
        QTest::newRow("centre area") << "Image5" << KEY_SELECT;
        QTest::newRow("F2 area") << "Image6" << KEY_F2;
        QTest::newRow("Clockwise") << "Button4" << KEY_KNOB_CW;
        QTest::newRow("AntiClockwise") << "Button3" << KEY_KNOB_CCW;
    }

    void eachControlDeliversItsKey()
    {
        QFETCH(QString, control);
        QFETCH(KeyCode, key);
        f.click(control.toLatin1().constData());
        QCOMPARE(key_pending, key);
    }

    void eachControlDeliversItsKeyToTheRunningInstrument_data() { eachControlDeliversItsKey_data(); }

    void eachControlDeliversItsKeyToTheRunningInstrument()
    {
        QFETCH(QString, control);
        QFETCH(KeyCode, key);
        f.switchOnAndRunFirstCycle();
        f.click(control.toLatin1().constData());
        QCOMPARE(key_pending, key);
        f.steps(1);
        QCOMPARE(key_pending, KEY_NONE);  // the screen took it in that cycle
    }

    void secondClickBeforeTheNextCycleIsLost()
    {
        f.switchOnAndRunFirstCycle();
        f.click("Image3");
        f.click("Image5");
        QCOMPARE(key_pending, KEY_F1);
        f.steps(1);
        QCOMPARE(key_pending, KEY_NONE);
    }

    void pressOnOneAreaReleasedOnAnotherIsNoClick()
    {
        QWidget* f1 = f.find<QWidget>("Image3");
        QTest::mousePress(f1, Qt::LeftButton);
        QTest::mouseRelease(f1, Qt::LeftButton, {}, QPoint(-20, -20));
        QCOMPARE(key_pending, KEY_NONE);
        QTest::mouseClick(f1, Qt::RightButton);
        QCOMPARE(key_pending, KEY_NONE);
    }

    void keyboardKeysStandForInstrumentKeys_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<KeyCode>("key");
        QTest::newRow("F1") << int(Qt::Key_F1) << KEY_F1;
        QTest::newRow("F2") << int(Qt::Key_F2) << KEY_F2;
        QTest::newRow("Enter") << int(Qt::Key_Return) << KEY_SELECT;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << KEY_SELECT;
        QTest::newRow("Space") << int(Qt::Key_Space) << KEY_SELECT;
        QTest::newRow("Right") << int(Qt::Key_Right) << KEY_KNOB_CW;
        QTest::newRow("+") << int(Qt::Key_Plus) << KEY_KNOB_CW;
        QTest::newRow("Left") << int(Qt::Key_Left) << KEY_KNOB_CCW;
        QTest::newRow("-") << int(Qt::Key_Minus) << KEY_KNOB_CCW;
    }

    void keyboardKeysStandForInstrumentKeys()
    {
        QFETCH(int, qtKey);
        QFETCH(KeyCode, key);
        QTest::keyClick(f.window.get(), Qt::Key(qtKey));
        QCOMPARE(key_pending, key);
    }

    // A focused slider would move on the arrow keys and a focused check box toggle on Space.
    void keyboardReachesTheInstrumentWhateverHasFocus_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<KeyCode>("key");
        QTest::newRow("slider, Right") << "TrackBar1" << int(Qt::Key_Right) << KEY_KNOB_CW;
        QTest::newRow("slider, Left") << "TrackBar2" << int(Qt::Key_Left) << KEY_KNOB_CCW;
        QTest::newRow("check box, Space") << "CheckBox2" << int(Qt::Key_Space) << KEY_SELECT;
        QTest::newRow("memo, Enter") << "Memo1" << int(Qt::Key_Return) << KEY_SELECT;
    }

    void keyboardReachesTheInstrumentWhateverHasFocus()
    {
        QFETCH(QString, focus);
        QFETCH(int, qtKey);
        QFETCH(KeyCode, key);
        QWidget* focused = f.find<QWidget>(focus.toLatin1().constData());
        auto* slider = qobject_cast<QSlider*>(focused);
        auto* box = qobject_cast<QCheckBox*>(focused);
        QTest::keyClick(focused, Qt::Key(qtKey));
        QCOMPARE(key_pending, key);
        if (slider != nullptr) {
            QCOMPARE(slider->value(), 1);
        }
        if (box != nullptr) {
            QVERIFY(!box->isChecked());
        }
    }

    void otherKeysAndModifiedKeysAreNotInstrumentKeys()
    {
        QTest::keyClick(f.window.get(), Qt::Key_A);
        QTest::keyClick(f.window.get(), Qt::Key_F1, Qt::ControlModifier);
        QTest::keyClick(f.window.get(), Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(key_pending, KEY_NONE);
    }

    void heldKeysRepeatOnlyForTheKnob_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<KeyCode>("repeatedKey");
        QTest::newRow("F1") << int(Qt::Key_F1) << KEY_NONE;
        QTest::newRow("F2") << int(Qt::Key_F2) << KEY_NONE;
        QTest::newRow("Enter") << int(Qt::Key_Return) << KEY_NONE;
        QTest::newRow("Right") << int(Qt::Key_Right) << KEY_KNOB_CW;
        QTest::newRow("-") << int(Qt::Key_Minus) << KEY_KNOB_CCW;
    }

    void heldKeysRepeatOnlyForTheKnob()
    {
        QFETCH(int, qtKey);
        QFETCH(KeyCode, repeatedKey);
        QKeyEvent repeat(QEvent::KeyPress, qtKey, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(f.window.get(), &repeat);
        QCOMPARE(key_pending, repeatedKey);
        QVERIFY(repeat.isAccepted());  // consumed either way, never handed on to a control
    }

    void tooltipsNameTheShortcutsThatWork()
    {
        const struct {
            const char* control;
            KeyCode key;
        } controls[] = {{"Image3", KEY_F1},
                        {"Image5", KEY_SELECT},
                        {"Image6", KEY_F2},
                        {"Button4", KEY_KNOB_CW},
                        {"Button3", KEY_KNOB_CCW}};
        for (const auto& c : controls) {
            const QString tip = f.find<QWidget>(c.control)->toolTip();
            QVERIFY2(!tip.isEmpty(), c.control);
            QCOMPARE(tip, key_tooltip(c.key));
            // Every named shortcut in the tip works and delivers this control's key.
            const KeyBinding* binding = key_binding_for(c.key);
            QVERIFY(binding != nullptr);
            for (const KeyShortcut& shortcut : binding->shortcuts) {
                if (shortcut.name == nullptr) {
                    continue;
                }
                QVERIFY2(tip.contains(QString::fromLatin1(shortcut.name)), qPrintable(tip));
                key_pending = KEY_NONE;
                QTest::keyClick(f.window.get(), shortcut.qt_key);
                QCOMPARE(key_pending, c.key);
            }
        }
        QVERIFY(key_tooltip(KEY_NONE).isEmpty());
    }

    void wheelNotchesOverTheFaceTurnTheKnob_data()
    {
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<KeyCode>("key");
        QTest::newRow("one notch up") << QList<int>{120} << KEY_KNOB_CW;
        QTest::newRow("one notch down") << QList<int>{-120} << KEY_KNOB_CCW;
        QTest::newRow("trackpad, three small up") << QList<int>{40, 40, 40} << KEY_KNOB_CW;
        QTest::newRow("trackpad, two small up is no step") << QList<int>{40, 40} << KEY_NONE;
        QTest::newRow("back and forth cancels") << QList<int>{100, -90, 100} << KEY_NONE;
        QTest::newRow("small down after a notch up") << QList<int>{120, -60} << KEY_KNOB_CW;
    }

    void wheelNotchesOverTheFaceTurnTheKnob()
    {
        QFETCH(QList<int>, deltas);
        QFETCH(KeyCode, key);
        for (int delta : deltas) {
            wheel(f.find<QWidget>("Image2"), QPoint(100, 100), delta);
        }
        QCOMPARE(key_pending, key);
    }

    void wheelOverTheLcdAndKeyAreasTurnsTheKnobToo()
    {
        wheel(f.find<QWidget>("Image1"), QPoint(10, 10), 120);
        QCOMPARE(key_pending, KEY_KNOB_CW);
        key_pending = KEY_NONE;
        wheel(f.find<QWidget>("Image5"), QPoint(10, 10), -120);
        QCOMPARE(key_pending, KEY_KNOB_CCW);
    }

    void wheelOverTheSlidersMovesTheSliderNotTheKnob()
    {
        auto* slider = f.find<QSlider>("TrackBar1");
        wheel(slider, QPoint(100, 10), 120);
        QCOMPARE(key_pending, KEY_NONE);
        QVERIFY(slider->value() != 1);
    }

    void keyFastTurnsTheKnobTenStepsOnePerCycle()
    {
        f.find<QCheckBox>("CheckBox3")->setChecked(true);
        f.switchOnAndRunFirstCycle();  // the cycle has read the box
        f.click("Button4");
        int delivered = 0;
        for (int cycle = 0; cycle < 15; ++cycle) {
            if (key_pending == KEY_KNOB_CW) {
                ++delivered;
            } else {
                QCOMPARE(key_pending, KEY_NONE);
            }
            f.steps(1);
        }
        QCOMPARE(delivered, 10);
        QCOMPARE(knob_queue_steps(), uint16_t{0});
    }

    void keyFastWheelStepAlsoTurnsTenSteps()
    {
        f.find<QCheckBox>("CheckBox3")->setChecked(true);
        f.switchOnAndRunFirstCycle();
        wheel(f.find<QWidget>("Image2"), QPoint(100, 100), -120);
        QCOMPARE(key_pending, KEY_KNOB_CCW);
        QCOMPARE(knob_queue_steps(), uint16_t{9});
    }

    void withoutKeyFastAKnobClickIsOneStep()
    {
        f.switchOnAndRunFirstCycle();
        f.click("Button4");
        f.steps(1);
        QCOMPARE(key_pending, KEY_NONE);
        QCOMPARE(knob_queue_steps(), uint16_t{0});
    }

private:
    WindowFixture f;
};

QTEST_MAIN(KeysTest)
#include "keys_test.moc"
