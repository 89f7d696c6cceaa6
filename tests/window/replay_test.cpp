// A flight replay in the window: the sliders follow the replayed counts and cannot be moved, the
// strip shows the flight time and the end, stopping gives the inputs back, a log that cannot be
// used changes nothing, and a dropped log or --replay starts one.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include "controls/source_controls.h"
#include "controls/source_strip.h"
#include "core/sensors/input_source.h"
#include "core/sensors/sensor_model.h"
#include "measure/measurements.h"
#include "window/window_zoom.h"
#include "window_fixture.h"

namespace {

// 30 s: level at 1000 ft, a climb to 3000 ft between 10 s and 20 s, level again. Every column
// given, so the counts at a fix are those of the row.
const QByteArray CLIMB =
    "time_s,altitude_ft,vsi_fpm,oat_c\n"
    "0,1000,0,10\n"
    "10,1000,0,10\n"
    "20,3000,600,0\n"
    "30,3000,600,0\n";

constexpr int CYCLES_PER_S = 20;

SensorCounts counts_of(double hpa, double fpm, double celsius)
{
    return sensor_counts(PhysicalInputs{hpa, fpm, celsius}, SensorModelSettings{}).counts;
}

SensorCounts counts_at(double feet, double fpm, double celsius)
{
    return counts_of(pressure_at_altitude_hpa(feet), fpm, celsius);
}

}  // namespace

class ReplayTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        f.open();
        QVERIFY(dir.isValid());
    }
    void cleanup() { f.close(); }

    void slidersShowTheReplayedCountsAndAreDisabled_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<double>("hpa");
        QTest::addColumn<double>("fpm");
        QTest::addColumn<double>("celsius");
        const double low = pressure_at_altitude_hpa(1000);
        const double high = pressure_at_altitude_hpa(3000);
        QTest::addRow("at the start") << 0 << low << 0.0 << 10.0;
        QTest::addRow("level at 5 s") << 5 << low << 0.0 << 10.0;
        // Halfway between two fixes, each input halfway between theirs.
        QTest::addRow("climbing at 15 s") << 15 << (low + high) / 2 << 300.0 << 5.0;
        QTest::addRow("top at 20 s") << 20 << high << 600.0 << 0.0;
    }

    void slidersShowTheReplayedCountsAndAreDisabled()
    {
        QFETCH(int, seconds);
        QFETCH(double, hpa);
        QFETCH(double, fpm);
        QFETCH(double, celsius);
        f.switchOnAndRunFirstCycle();
        start(write("climb.csv", CLIMB));
        f.steps(seconds * CYCLES_PER_S);
        sources().refresh();

        const SensorCounts expected = counts_of(hpa, fpm, celsius);
        const struct {
            const char* slider;
            const char* label;
            int32_t count;
            int32_t input;
        } channels[] = {
            {"TrackBar1", "Label13", expected.pressure, measurements.adc_input_pressure},
            {"TrackBar3", "Label5", expected.vsi, measurements.adc_input_vsi},
            {"TrackBar2", "Label3", expected.oat, measurements.adc_input_oat},
        };
        for (const auto& channel : channels) {
            auto* slider = f.find<QSlider>(channel.slider);
            QCOMPARE(slider->value(), channel.count);
            QCOMPARE(f.find<QLabel>(channel.label)->text(), QString::number(channel.count));
            QCOMPARE(channel.input, channel.count);
            QVERIFY(!slider->isEnabled());
        }
    }

    void stripShowsFlightTimeAndProgress()
    {
        f.switchOnAndRunFirstCycle();
        start(write("climb.csv", CLIMB));
        QVERIFY(strip()->isVisible() || strip()->isVisibleTo(f.window.get()));
        QCOMPARE(strip()->text(), QStringLiteral("0:00:00 / 0:00:30"));
        QCOMPARE(strip()->progress(), 0.0);
        f.steps(15 * CYCLES_PER_S);
        sources().refresh();
        QCOMPARE(strip()->text(), QStringLiteral("0:00:15 / 0:00:30"));
        QCOMPARE(strip()->progress(), 0.5);
        QCOMPARE(strip()->barFill(), qRound(strip()->barRect().width() * 0.5));
        QVERIFY(!sources().played<Replay>()->ended());
    }

    void stripSaysWhenTheReplayHasEnded()
    {
        f.switchOnAndRunFirstCycle();
        start(write("climb.csv", CLIMB));
        f.steps(30 * CYCLES_PER_S - 1);
        sources().refresh();
        QCOMPARE(strip()->text(), QStringLiteral("0:00:29 / 0:00:30"));
        f.steps(1);
        sources().refresh();
        QCOMPARE(strip()->text(), QStringLiteral("0:00:30 / 0:00:30, replay ended"));
        // The clock stands at the end and the inputs hold at the last fix.
        f.steps(100);
        sources().refresh();
        QCOMPARE(strip()->text(), QStringLiteral("0:00:30 / 0:00:30, replay ended"));
        QCOMPARE(f.find<QSlider>("TrackBar1")->value(), counts_at(3000, 600, 0).pressure);
    }

    void countsBeyondTheConverterAreShownAsHeld()
    {
        // 10,000 ft below sea level is over 1216 mB.
        start(write("deep.csv", "time_s,altitude_ft\n0,-10000\n10,-10000\n"));
        QCOMPARE(strip()->text(), QStringLiteral("0:00:00 / 0:00:10, pressure held"));
        QCOMPARE(f.find<QSlider>("TrackBar1")->value(), SLIDER_MAX);
    }

    void pausedReplayIsShownAsPaused()
    {
        f.switchOnAndRunFirstCycle();
        start(write("climb.csv", CLIMB));
        f.window->driver().pause();
        sources().refresh();
        QCOMPARE(strip()->text(), QStringLiteral("0:00:00 / 0:00:30, paused"));
    }

    void theReplayClockStandsStillWhileOffAndOnKeepsTheReplay()
    {
        start(write("climb.csv", CLIMB));
        const int64_t before = sources().played<Replay>()->next_ms();
        f.steps(50);  // off: no event points
        QCOMPARE(sources().played<Replay>()->next_ms(), before);
        f.switchOnAndRunFirstCycle();
        QVERIFY(sources().running(SourceKind::Replay));
        QCOMPARE(sources().inputs().driving(), static_cast<const InputSource*>(sources().played<Replay>()));
        QVERIFY(sources().inputs().attached());
        QVERIFY(sources().played<Replay>()->next_ms() > before);
    }

    void stopGivesTheInputsBackAndKeepsTheValues()
    {
        f.switchOnAndRunFirstCycle();
        start(write("climb.csv", CLIMB));
        f.steps(20 * CYCLES_PER_S);
        sources().refresh();
        const SensorCounts top = counts_at(3000, 600, 0);

        sources().stop(SourceKind::Replay);
        QVERIFY(!sources().running(SourceKind::Replay));
        QCOMPARE(input_source_active(), nullptr);
        QVERIFY(!strip()->isVisibleTo(f.window.get()));
        auto* pressure = f.find<QSlider>("TrackBar1");
        QVERIFY(pressure->isEnabled());
        QCOMPARE(pressure->value(), top.pressure);
        f.steps(5);
        QCOMPARE(measurements.adc_input_pressure, top.pressure);
        QCOMPARE(measurements.adc_input_oat, top.oat);

        pressure->setValue(1234);
        QCOMPARE(measurements.adc_input_pressure, 1234);
        QCOMPARE(f.find<QLabel>("Label13")->text(), QStringLiteral("1234"));
    }

    void theTimerBringsTheSlidersUpToDate()
    {
        f.switchOnAndRunFirstCycle();
        start(write("climb.csv", CLIMB));
        f.steps(20 * CYCLES_PER_S);
        QTRY_COMPARE(f.find<QSlider>("TrackBar1")->value(), counts_at(3000, 600, 0).pressure);
        QTRY_COMPARE(strip()->text(), QStringLiteral("0:00:20 / 0:00:30"));
    }

    void unusableLogChangesNothingAndSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::addRow("no altitude column")
            << QByteArray("time_s,speed\n0,1\n1,2\n") << "pressure_hpa, altitude_ft, altitude_m";
        QTest::addRow("one fix") << QByteArray("time_s,altitude_ft\n0,100\n") << "two usable";
        QTest::addRow("missing file") << QByteArray() << "No such file";
    }

    void unusableLogChangesNothingAndSaysWhy()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        f.switchOnAndRunFirstCycle();
        start(write("climb.csv", CLIMB));
        f.steps(100);
        const Replay* running = sources().played<Replay>();
        const int64_t at = running->next_ms();

        const QString bad = content.isEmpty() ? dir.filePath(QStringLiteral("absent.csv")) : write("bad.csv", content);
        QString error;
        QVERIFY(!sources().start(SourceKind::Replay, bad, error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(error.startsWith(QStringLiteral("Cannot replay ")));
        QCOMPARE(strip()->text(), error);
        QCOMPARE(strip()->tone(), SourceStrip::Tone::Error);
        QCOMPARE(strip()->toolTip(), error);

        QCOMPARE(sources().played<Replay>(), running);
        QCOMPARE(sources().inputs().driving(), static_cast<const InputSource*>(running));
        f.steps(1);
        QCOMPARE(running->next_ms(), at + Replay::CYCLE_MS);
        QVERIFY(!f.find<QSlider>("TrackBar1")->isEnabled());
    }

    void unusableLogWithNoReplayLeavesTheSlidersFree()
    {
        QString error;
        QVERIFY(!sources().start(SourceKind::Replay, write("bad.csv", "nothing"), error));
        QVERIFY(!sources().running(SourceKind::Replay));
        QVERIFY(f.find<QSlider>("TrackBar1")->isEnabled());
        QVERIFY(strip()->isVisibleTo(f.window.get()));
        QCOMPARE(strip()->text(), error);
    }

    void readerNotesAndSkippedLinesAreInTheTooltip()
    {
        start(write("rough.csv", "time_s,altitude_ft\n0,100\nx,200\n1,300\n2,400\n"));
        const QString tip = strip()->toolTip();
        QVERIFY2(tip.contains(QStringLiteral("rough.csv")), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("1 line skipped:")), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("line 3")), qPrintable(tip));
        for (const std::string& note : sources().played<Replay>()->log().notes) {
            QVERIFY2(tip.contains(QString::fromStdString(note)), qPrintable(tip));
        }
    }

    void droppedLogFileStartsAReplay()
    {
        const QString path = write("climb.csv", CLIMB);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.window.get(), &drop);
        QVERIFY(drop.isAccepted());
        QVERIFY(sources().running(SourceKind::Replay));
        QCOMPARE(sources().played<Replay>()->duration_ms(), 30000);
    }

    void dropOfAnythingButOneFileIsRefused()
    {
        QMimeData text;
        text.setText(QStringLiteral("time_s,altitude_ft"));
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QApplication::sendEvent(f.window.get(), &enter);
        QVERIFY(!enter.isAccepted());

        QMimeData web;
        web.setUrls({QUrl(QStringLiteral("https://example.org/flight.igc"))});
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.window.get(), &drop);
        QVERIFY(!sources().running(SourceKind::Replay));
    }

    void stripScalesWithTheZoom()
    {
        start(write("climb.csv", CLIMB));
        QCOMPARE(strip()->geometry(), SourceStrip::LAYOUT);
        QVERIFY(f.window->setZoom(2.0));
        // At its place in the layout, drawn on twice the screen pixels.
        QCOMPARE(strip()->geometry(), SourceStrip::LAYOUT);
        QCOMPARE(strip()->grab().size(), SourceStrip::LAYOUT.size() * 2 * environment_scale_factor());
        // Between the knob buttons and ON/OFF, overlapping neither.
        for (const char* name : {"Button1", "Button2", "Button3", "Button4", "Image2"}) {
            QVERIFY2(!strip()->geometry().intersects(f.find<QWidget>(name)->geometry()), name);
        }
        QVERIFY(f.window->setZoom(1.0));
    }

    void replayOfAMissingFileOnTheCommandLineIsAnError()
    {
        QProcess sim;
        sim.start(
            QStringLiteral(ZR50_SIM_PATH),
            {QStringLiteral("--no-settings"), QStringLiteral("--replay"), dir.filePath(QStringLiteral("absent.igc"))});
        QVERIFY(sim.waitForFinished(30000));
        QCOMPARE(sim.exitCode(), 2);
        const QList<QByteArray> lines = sim.readAllStandardError().trimmed().split('\n');
        const QByteArray last = lines.last();
        QVERIFY2(last.startsWith("zr50-sim: Cannot replay absent.igc: ") && last.contains("No such file"),
                 last.constData());
    }

private:
    SourceControls& sources() const { return f.window->sources(); }
    SourceStrip* strip() const { return f.find<SourceStrip>("sourceStrip"); }

    QString write(const char* name, const QByteArray& content) const
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
            qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }

    void start(const QString& path)
    {
        QString error;
        QVERIFY2(sources().start(SourceKind::Replay, path, error), qPrintable(error));
    }

    WindowFixture f;
    QTemporaryDir dir;
};

QTEST_MAIN(ReplayTest)
#include "replay_test.moc"
