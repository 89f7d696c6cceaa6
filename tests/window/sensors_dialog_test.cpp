// The Sensors dialog: an input typed in units shows on the instrument and beside it the count the
// sensor model gives; the units convert in the box; a slider moved takes the input back; while a
// replay drives, the boxes follow it and cannot be edited; a profile runs, shows its step and the
// time left in the dialog and the strip, stops, and a bad one changes nothing.
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <cmath>

#include "controls/sensors_dialog.h"
#include "controls/source_controls.h"
#include "controls/source_strip.h"
#include "core/instrument/panel_input.h"
#include "core/sensors/set_point.h"
#include "device/settings.h"
#include "measure/measurements.h"
#include "window_fixture.h"

namespace {

const QString CHECKPOINTS = QStringLiteral(ZR50_SOURCE_DIR "/docs/profiles/checkpoints.profile");

}  // namespace

class SensorsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        f.open();
        QVERIFY(dir.isValid());
        f.switchOnAndRunFirstCycle();
        // The face menu's entry shows the dialog, which stays open beside the window.
        f.window->faceMenu()->findChild<QAction*>(QStringLiteral("sensors"))->trigger();
        QVERIFY(dialog()->isVisible());
        QVERIFY(!dialog()->isModal());
    }
    void cleanup() { f.close(); }

    void fiveThousandFeetShowOnTheInstrumentWithTheSensorModelsCount()
    {
        type(box("altitudeBox"), "5000");
        f.steps(40);
        dialog()->refresh();
        const int32_t count = pressure_count(pressure_at_altitude_hpa(5000)).count;
        QCOMPARE(f.find<QSlider>("TrackBar1")->value(), count);
        QCOMPARE(measurements.adc_input_pressure, count);
        QCOMPARE(label("altitudeCount")->text(), QStringLiteral("count %1").arg(count));
        // What the altimeter page shows, within the step of one count.
        const double step = std::fabs(altitude_ft_of_count(count + 1) - altitude_ft_of_count(count));
        QVERIFY2(std::abs(measurements.altitude_shown - 5000) <= step,
                 qPrintable(QString::number(measurements.altitude_shown)));
        QCOMPARE(box("altitudeBox")->value(), 5000.0);
    }

    void theBoxShowsTheInputInTheUnitChosen_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("shown");
        QTest::addRow("metres") << "m" << 1524.0;
        QTest::addRow("hectopascals") << "hPa" << 843.07;
        QTest::addRow("inches of mercury") << "inHg" << 24.9;
    }

    void theBoxShowsTheInputInTheUnitChosen()
    {
        QFETCH(QString, unit);
        QFETCH(double, shown);
        type(box("altitudeBox"), "5000");
        auto* units = f.find<QComboBox>("altitudeUnit");
        units->setCurrentIndex(units->findText(unit));
        QCOMPARE(box("altitudeBox")->value(), shown);
        // Typed in the new unit, it is that unit's value.
        type(box("altitudeBox"), QByteArray::number(shown));
        QVERIFY(std::abs(measurements.adc_input_pressure - pressure_count(pressure_at_altitude_hpa(5000)).count) <= 1);
    }

    void verticalSpeedAndTemperatureInTheirUnits()
    {
        settings.vsi_zero_count = 2000;
        type(box("vsiBox"), "-500");
        const int32_t pressure = measurements.adc_input_pressure;
        SensorModelSettings model;
        model.vsi_rest_count = 2000;
        QCOMPARE(measurements.adc_input_vsi, vsi_count(-500, pressure, model).count);
        QCOMPARE(label("vsiCount")->text(), QStringLiteral("count %1").arg(measurements.adc_input_vsi));
        auto* units = f.find<QComboBox>("oatUnit");
        units->setCurrentIndex(units->findText(QStringLiteral("F")));
        type(box("oatBox"), "59");
        QCOMPARE(measurements.adc_input_oat, oat_count(15).count);
        f.steps(2);
        QCOMPARE(measurements.oat_c, 15);
    }

    // Untouched sliders stand at count 0 after ON: the boxes show what count 0 stands for, not
    // the nearest value they could hold.
    void theEndsOfTheConverterShowAsTheyAre()
    {
        f.find<QSlider>("TrackBar2")->setValue(0);
        f.find<QSlider>("TrackBar3")->setValue(0);
        panel_slider(Slider::Vsi, 0);
        panel_slider(Slider::Oat, 0);
        dialog()->refresh();
        QCOMPARE(box("oatBox")->value(), -273.0);
        auto* units = f.find<QComboBox>("oatUnit");
        units->setCurrentIndex(units->findText(QStringLiteral("F")));
        QCOMPARE(box("oatBox")->value(), -459.4);
        const double fpm = vsi_fpm_of_count(0, measurements.adc_input_pressure, instrument_sensor_model());
        QVERIFY2(std::fabs(fpm) > 30000, qPrintable(QString::number(fpm)));
        QCOMPARE(box("vsiBox")->value(), std::round(fpm));
    }

    void aValueBeyondTheConverterIsHeldAndSaysSo()
    {
        type(box("oatBox"), "290");
        QCOMPARE(measurements.adc_input_oat, 4096);
        QCOMPARE(label("oatCount")->text(), QStringLiteral("count 4096, held"));
        QCOMPARE(label("oatCount")->toolTip(),
                 QStringLiteral("290 C is beyond the converter's range; held at count "
                                "4096 (239 C)"));
    }

    void movingASliderTakesTheInputBackFromTheValueTyped()
    {
        type(box("oatBox"), "15");
        QCOMPARE(f.find<QSlider>("TrackBar2")->value(), 2304);
        f.find<QSlider>("TrackBar2")->setValue(2000);
        dialog()->refresh();
        QCOMPARE(measurements.adc_input_oat, 2000);
        QCOMPARE(box("oatBox")->value(), oat_c_of_count(2000));
        QCOMPARE(label("oatCount")->text(), QStringLiteral("count 2000"));
    }

    void theBoxesFollowAReplayReadOnly()
    {
        const QString log = write("climb.csv", "time_s,altitude_ft,vsi_fpm,oat_c\n0,1000,0,10\n20,3000,600,0\n");
        QString error;
        QVERIFY2(f.window->sources().start(SourceKind::Replay, log, error), qPrintable(error));
        f.steps(200);
        dialog()->refresh();
        QCOMPARE(label("drivenBy")->text(), QStringLiteral("Following the replay (read-only)"));
        for (const char* name : {"altitudeBox", "vsiBox", "oatBox"}) {
            QVERIFY2(box(name)->isReadOnly(), name);
        }
        QCOMPARE(box("altitudeBox")->value(), std::round(altitude_ft_of_count(measurements.adc_input_pressure)));
        QCOMPARE(label("altitudeCount")->text(), QStringLiteral("count %1").arg(measurements.adc_input_pressure));
        QCOMPARE(label("oatCount")->text(), QStringLiteral("count %1").arg(measurements.adc_input_oat));
        // Ten seconds in: halfway up (the replay moves the pressure in a straight line between
        // fixes, 16 ft below the altitude's halfway), and the boxes went with it.
        QVERIFY2(std::abs(box("altitudeBox")->value() - 1984) < 10,
                 qPrintable(QString::number(box("altitudeBox")->value())));
        const int32_t before = measurements.adc_input_pressure;
        type(box("altitudeBox"), "8000");
        QCOMPARE(measurements.adc_input_pressure, before);

        f.window->sources().stop(SourceKind::Replay);
        dialog()->refresh();
        QVERIFY(!box("altitudeBox")->isReadOnly());
        QCOMPARE(label("drivenBy")->text(), QStringLiteral("Set here or with the sliders"));
    }

    void aProfileRunsShowsItsStepAndStops()
    {
        dialog()->setProfilePathChooser([] { return CHECKPOINTS; });
        f.find<QPushButton>("runProfile")->click();
        QVERIFY(f.window->sources().played<ProfileSource>() != nullptr);
        QCOMPARE(label("profileStatus")->text(), QStringLiteral("step 1/17 \u00b7 hold 400 ft \u00b7 0:30 left"));
        QVERIFY(f.find<QPushButton>("stopProfile")->isEnabled());
        QVERIFY(box("altitudeBox")->isReadOnly());
        f.steps(600 + 240);
        dialog()->refresh();
        f.window->sources().refresh();
        // 12 s into the climb from 400 ft to 1000 ft at 500 ft/min (72 s).
        const QString status = QStringLiteral("step 2/17 \u00b7 ramp to 1000 ft \u00b7 1:00 left");
        QCOMPARE(label("profileStatus")->text(), status);
        // The strip under the face shows it like a replay.
        auto* strip = f.find<SourceStrip>("sourceStrip");
        QCOMPARE(strip->text(), status);
        QVERIFY(strip->progress() > 0 && strip->progress() < 0.1);
        QVERIFY(std::abs(measurements.pressure_altitude - 500) < 10);

        f.find<QPushButton>("stopProfile")->click();
        QVERIFY(f.window->sources().played<ProfileSource>() == nullptr);
        QCOMPARE(label("profileStatus")->text(), QStringLiteral("No profile runs"));
        QVERIFY(!f.find<QPushButton>("stopProfile")->isEnabled());
        QVERIFY(!box("altitudeBox")->isReadOnly());
    }

    void aProfileWithABadLineChangesNothing()
    {
        const QString log = write("level.csv", "time_s,altitude_ft\n0,1000\n600,1000\n");
        QString error;
        QVERIFY2(f.window->sources().start(SourceKind::Replay, log, error), qPrintable(error));
        f.steps(20);
        const QString bad = write("bad.profile", "hold 400 ft 20 s\nhold 2000 yd 20 s\n");
        dialog()->setProfilePathChooser([&] { return bad; });
        f.find<QPushButton>("runProfile")->click();
        QCOMPARE(label("profileStatus")->text(),
                 QStringLiteral("Cannot run profile bad.profile: line 2: unknown altitude unit 'yd' (ft or m); "
                                "expected hold ALTITUDE ft|m DURATION s|min"));
        // The replay goes on.
        QVERIFY(f.window->sources().played<Replay>() != nullptr);
        QCOMPARE(f.window->sources().played<Replay>()->next_ms(), 20 * 50);
        f.steps(1);
        QCOMPARE(f.window->sources().played<Replay>()->next_ms(), 21 * 50);
    }

private:
    SensorsDialog* dialog() const { return &f.window->sensors(); }
    QDoubleSpinBox* box(const char* name) const { return f.find<QDoubleSpinBox>(name); }
    QLabel* label(const char* name) const { return f.find<QLabel>(name); }

    // Types `text` into the box over what it held, and Enter, as a user does.
    static void type(QDoubleSpinBox* box, const QByteArray& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(text));
        QTest::keyClick(box, Qt::Key_Enter);
    }

    QString write(const QString& name, const QByteArray& bytes) const
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }

    WindowFixture f;
    QTemporaryDir dir;
};

QTEST_MAIN(SensorsDialogTest)
#include "sensors_dialog_test.moc"
