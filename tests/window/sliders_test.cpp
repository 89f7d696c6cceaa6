// The three sensor sliders: each sets its converter input and its label, "0" and input 0 until
// first moved although the slider stands at 1, and the pressure input goes back to 0 at power-on.
#include "measure/measurements.h"
#include "window_fixture.h"

namespace {

int32_t input_of(const QString& slider)
{
    if (slider == QLatin1String("TrackBar1")) {
        return measurements.adc_input_pressure;
    }
    if (slider == QLatin1String("TrackBar3")) {
        return measurements.adc_input_vsi;
    }
    return measurements.adc_input_oat;
}

}  // namespace

class SlidersTest : public QObject {
    Q_OBJECT

private slots:
    void init() { f.open(); }
    void cleanup() { f.close(); }

    void slidersSetInputAndLabel_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("position");
        for (int position : {2500, 4096, 0}) {
            const QByteArray at = QByteArray::number(position);
            QTest::newRow("pressure at " + at) << "TrackBar1" << "Label13" << position;
            QTest::newRow("VSI at " + at) << "TrackBar3" << "Label5" << position;
            QTest::newRow("OAT at " + at) << "TrackBar2" << "Label3" << position;
        }
    }

    void slidersSetInputAndLabel()
    {
        QFETCH(QString, slider);
        QFETCH(QString, label);
        QFETCH(int, position);
        auto* s = f.find<QSlider>(slider.toLatin1().constData());
        auto* l = f.find<QLabel>(label.toLatin1().constData());
        s->setValue(3000);  // moved first, so that 0 below is a change
        s->setValue(position);
        QCOMPARE(input_of(slider), position);
        QCOMPARE(l->text(), QString::number(position));
        QVERIFY(l->width() >= l->fontMetrics().horizontalAdvance(l->text()));
    }

    void sliderEndsDeliverFullScaleAndZero()
    {
        auto* s = f.find<QSlider>("TrackBar2");
        s->setFocus();
        QTest::keyClick(s, Qt::Key_End);
        QCOMPARE(measurements.adc_input_oat, 4096);
        QCOMPARE(f.find<QLabel>("Label3")->text(), QStringLiteral("4096"));
        QTest::keyClick(s, Qt::Key_Home);
        QCOMPARE(measurements.adc_input_oat, 0);
        QCOMPARE(f.find<QLabel>("Label3")->text(), QStringLiteral("0"));
    }

    void mouseOnTheChannelMovesTheSlider()
    {
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        auto* s = f.find<QSlider>("TrackBar1");
        // The channel lies level with the label, in the upper part of the slider's box.
        QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(s->width() - 3, 14));
        QVERIFY2(measurements.adc_input_pressure > 1, qPrintable(QString::number(measurements.adc_input_pressure)));
        QCOMPARE(f.find<QLabel>("Label13")->text(), QString::number(measurements.adc_input_pressure));
    }

    void inputsAreZeroUntilFirstMoved()
    {
        QCOMPARE(measurements.adc_input_pressure, 0);
        QCOMPARE(measurements.adc_input_vsi, 0);
        QCOMPARE(measurements.adc_input_oat, 0);
        for (const char* label : {"Label13", "Label5", "Label3"}) {
            QCOMPARE(f.find<QLabel>(label)->text(), QStringLiteral("0"));
        }
    }

    void powerOnZeroesOnlyThePressureInput()
    {
        f.find<QSlider>("TrackBar1")->setValue(2000);
        f.find<QSlider>("TrackBar3")->setValue(2100);
        f.find<QSlider>("TrackBar2")->setValue(2200);
        f.click("Button1");
        QCOMPARE(measurements.adc_input_pressure, 0);
        QCOMPARE(measurements.adc_input_vsi, 2100);
        QCOMPARE(measurements.adc_input_oat, 2200);
        // The label keeps showing the slider; the next move delivers again.
        QCOMPARE(f.find<QLabel>("Label13")->text(), QStringLiteral("2000"));
        f.find<QSlider>("TrackBar1")->setValue(2001);
        QCOMPARE(measurements.adc_input_pressure, 2001);
    }

    void aSliderMovedDuringACycleTakesEffectInTheNext()
    {
        f.switchOnAndRunFirstCycle();
        const int32_t before = measurements.adc_oat;
        f.find<QSlider>("TrackBar2")->setValue(3500);
        QCOMPARE(measurements.adc_oat, before);  // nothing of the firmware ran
        f.steps(1);
        QVERIFY(measurements.adc_oat != before);
    }

private:
    WindowFixture f;
};

QTEST_MAIN(SlidersTest)
#include "sliders_test.moc"
