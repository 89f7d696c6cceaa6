// The first start: a new window after ON stands at the converter's ends (50860 ft), and the strip
// offers a standard day at sea level; one click moves the sliders there and the LCD shows sea
// level, the offer gone (on an unzeroed instrument the VSI zero is offered next, and a click on it
// leaves the VSI level). The offer waits for ON, and goes once the user moves a slider or a source
// drives. Each slider says which way is which, and the instrument agrees.
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <QtTest>

#include "controls/instrument_controls.h"
#include "controls/source_controls.h"
#include "controls/source_strip.h"
#include "core/instrument/lcd_reading.h"
#include "core/sensors/sensor_model.h"
#include "core/sensors/standard_day.h"
#include "device/settings.h"
#include "measure/measurements.h"
#include "window_fixture.h"

namespace {

const QString FLIGHT = QStringLiteral(ZR50_SOURCE_DIR "/docs/flights/climb-and-descent.csv");

}  // namespace

class FirstStartTest final : public QObject {
    Q_OBJECT

    WindowFixture f;

    SourceStrip* strip() const { return f.find<SourceStrip>("sourceStrip"); }
    InstrumentControls& instrument() const { return f.window->instrument(); }
    QString reading() const { return QString::fromStdString(lcd_reading()); }

    // The strip's offers follow a timer: wait for one of its turns to have passed.
    void waitForOfferTimer() const
    {
        QSignalSpy turns(f.find<QTimer>("vsiOfferTimer"), &QTimer::timeout);
        QVERIFY(turns.wait(2000));
    }

    void clickOffer() const { QTest::mouseClick(strip(), Qt::LeftButton, {}, strip()->offerRect().center()); }

private slots:
    void init()
    {
        f.open();
        f.stopBlinkTimer();
    }
    void cleanup() { f.close(); }

    void nothingIsOfferedWhileOff()
    {
        waitForOfferTimer();
        QCOMPARE(strip()->offer(), QString());
        QVERIFY(!strip()->isVisibleTo(f.window.get()));
    }

    void afterOnAClickSetsSeaLevelAndTheVsiZeroFollows()
    {
        f.switchOnAndRunFirstCycle();
        f.steps(20);
        QVERIFY2(reading().contains(QStringLiteral(" / 50860 ft / ")), qPrintable(reading()));
        QTRY_COMPARE(strip()->offer(), QStringLiteral("Inputs at their lowest counts: Standard day at sea level"));
        QVERIFY(strip()->isVisibleTo(f.window.get()));
        // The sliders keep their start.
        for (const char* name : {"TrackBar1", "TrackBar3", "TrackBar2"}) {
            QCOMPARE(f.find<QSlider>(name)->value(), 1);
        }

        clickOffer();
        const std::array<SetPoint, 3> day = standard_day_set_points(instrument_sensor_model());
        QCOMPARE(f.find<QSlider>("TrackBar1")->value(), day[0].count.count);
        QCOMPARE(f.find<QSlider>("TrackBar3")->value(), SensorModelSettings{}.vsi_rest_count);
        QCOMPARE(f.find<QSlider>("TrackBar2")->value(), day[2].count.count);
        QCOMPARE(measurements.adc_input_pressure, day[0].count.count);
        QCOMPARE(measurements.adc_input_oat, day[2].count.count);
        // The altitude settles from the converter's end.
        f.steps(600);
        QVERIFY2(reading().endsWith(QStringLiteral(" / 0 ft / 1013 mB")), qPrintable(reading()));
        QCOMPARE(measurements.oat_c, 15);

        // Against no zero, the VSI's rest reads as a full descent: the zero is what is offered now.
        QVERIFY2(reading().contains(QStringLiteral("-9999 ft/m")), qPrintable(reading()));
        QTRY_COMPARE(strip()->offer(), InstrumentControls::offerText());
        clickOffer();
        QVERIFY(instrument().isZeroing());
        QVERIFY(f.stepUntilZeroed());
        QCOMPARE(settings.vsi_zero_count, static_cast<uint32_t>(SensorModelSettings{}.vsi_rest_count));
        f.steps(100);
        QVERIFY2(reading().startsWith(QStringLiteral("Altimeter MSL / VSI: +0 ft/m / 0 ft / 1013 mB")),
                 qPrintable(reading()));
        QTRY_COMPARE(strip()->offer(), QString());
    }

    void aZeroedInstrumentHasNothingMoreToOffer()
    {
        f.window->driver().session().restore_memory({2100, 0});
        f.switchOnAndRunFirstCycle();
        QTRY_COMPARE(strip()->offer(), InstrumentControls::firstStartOfferText());
        clickOffer();
        QCOMPARE(f.find<QSlider>("TrackBar3")->value(), 2100);
        f.steps(600);
        QVERIFY2(reading().startsWith(QStringLiteral("Altimeter MSL / VSI: +0 ft/m / 0 ft / 1013 mB")),
                 qPrintable(reading()));
        QTRY_COMPARE(strip()->offer(), QString());
    }

    void theOfferGoesOnceTheUserMovesASlider_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("action");
        for (const char* name : {"TrackBar1", "TrackBar3", "TrackBar2"}) {
            QTest::addRow("%s_along", name)
                << QString::fromLatin1(name) << static_cast<int>(QAbstractSlider::SliderPageStepAdd);
            // Still at the end, but the user has found the slider.
            QTest::addRow("%s_to_its_end", name)
                << QString::fromLatin1(name) << static_cast<int>(QAbstractSlider::SliderToMinimum);
        }
    }

    void theOfferGoesOnceTheUserMovesASlider()
    {
        QFETCH(QString, slider);
        QFETCH(int, action);
        f.switchOnAndRunFirstCycle();
        QTRY_COMPARE(strip()->offer(), InstrumentControls::firstStartOfferText());
        f.find<QSlider>(qPrintable(slider))->triggerAction(static_cast<QAbstractSlider::SliderAction>(action));
        QCOMPARE(strip()->offer(), QString());
        waitForOfferTimer();
        QCOMPARE(strip()->offer(), QString());
    }

    void aSourceThatDrivesTakesTheOfferAway()
    {
        settings.vsi_zero_count = 0;
        f.switchOnAndRunFirstCycle();
        QTRY_COMPARE(strip()->offer(), InstrumentControls::firstStartOfferText());
        QString error;
        QVERIFY2(f.window->sources().start(SourceKind::Replay, FLIGHT, error), qPrintable(error));
        QTRY_COMPARE(strip()->offer(), InstrumentControls::offerText());
        f.window->sources().stop(SourceKind::Replay);
        // The replay's last inputs stand: a working instrument.
        waitForOfferTimer();
        QCOMPARE(strip()->offer(), QString());
    }

    void theOfferComesBackAfterOffAndOn()
    {
        f.switchOnAndRunFirstCycle();
        f.find<QSlider>("TrackBar2")->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(strip()->offer(), QString());
        f.click("Button2");
        f.steps(2);
        waitForOfferTimer();
        f.switchOnAndRunFirstCycle();
        QTRY_COMPARE(strip()->offer(), InstrumentControls::firstStartOfferText());
    }

    // The hint on each slider and its caption says what moving right does; the instrument agrees.
    void eachSliderSaysWhatMovingRightDoes_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<int>("direction");  // what moving right does to the reading: -1 or +1
        QTest::newRow("altitude") << "TrackBar1"
                                  << "Label1"
                                  << "right = more pressure, lower altitude" << -1;
        QTest::newRow("vsi") << "TrackBar3"
                             << "Label4"
                             << "right = descent" << -1;
        QTest::newRow("oat") << "TrackBar2"
                             << "Label2"
                             << "right = warmer" << 1;
    }

    void eachSliderSaysWhatMovingRightDoes()
    {
        QFETCH(QString, slider);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(int, direction);
        auto* control = f.find<QSlider>(qPrintable(slider));
        QVERIFY2(control->toolTip().contains(hint), qPrintable(control->toolTip()));
        QCOMPARE(f.find<QLabel>(qPrintable(caption))->toolTip(), control->toolTip());
        QVERIFY(control->accessibleDescription().startsWith(control->toolTip().section(QLatin1Char('.'), 0, 0)));

        f.window->driver().session().restore_memory({2048, 0});
        f.switchOnAndRunFirstCycle();
        instrument().setStandardDay();
        const auto shown = [&] {
            f.steps(600);
            return slider == QLatin1String("TrackBar1")   ? measurements.pressure_altitude
                   : slider == QLatin1String("TrackBar3") ? measurements.vsi_fpm
                                                          : measurements.oat_c;
        };
        const int32_t before = shown();
        control->setValue(control->value() + 60);
        const int32_t after = shown();
        QVERIFY2(direction < 0 ? after < before : after > before,
                 qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    }
};

QTEST_MAIN(FirstStartTest)
#include "first_start_test.moc"
