// X-Plane in the window, against a stand-in X-Plane on 127.0.0.1: its answers move the sliders
// at event points and the strip shows its state; the face menu asks for the host and remembers
// it; it shares the live feed's slot with the UDP feed; a replay takes over while it stands by;
// closing the window, Stop live feed and SIGTERM tell X-Plane to stop sending.
#include <QDeadlineTimer>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>
#include <string>

#include "../core/xplane_stand_in.h"
#include "controls/source_controls.h"
#include "controls/source_strip.h"
#include "core/net/feed.h"
#include "core/sensors/input_source.h"
#include "core/sensors/sensor_model.h"
#include "measure/measurements.h"
#include "window_fixture.h"

class XplaneWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        xplane = std::make_unique<XplaneStandIn>();
        QVERIFY(xplane->is_bound());
        f.open();
        f.switchOnAndRunFirstCycle();
    }
    void cleanup()
    {
        f.close();
        xplane.reset();
    }

    void answersMoveTheSlidersAndTheStripShowsXplane()
    {
        startXplane();
        QVERIFY(!pressureSlider()->isEnabled());
        QVERIFY(xplane->answer({{1, 5000.0f}, {2, -500.0f}, {3, 2.0f}}));
        const SensorCounts expected = counts_of(5000, -500, 2);
        QVERIFY(f.stepUntil([&] { return pressureSlider()->value() == expected.pressure; }));
        QCOMPARE(f.find<QSlider>("TrackBar3")->value(), expected.vsi);
        QCOMPARE(f.find<QSlider>("TrackBar2")->value(), expected.oat);
        QCOMPARE(measurements.adc_input_pressure, expected.pressure);
        QVERIFY2(strip()->text().startsWith(QStringLiteral("X-Plane %1: live, ").arg(host())),
                 qPrintable(strip()->text()));
        QVERIFY2(strip()->text().endsWith(QStringLiteral(", 0 rejected")), qPrintable(strip()->text()));
        QCOMPARE(strip()->progress(), -1.0);
    }

    void silentXplaneIsShownAsLost()
    {
        startXplane();
        QVERIFY(f.stepUntil([&] { return strip()->text().contains(QStringLiteral(": lost ")); }, 10000));
        QVERIFY2(strip()->text().contains(
                     QRegularExpression(QStringLiteral("^X-Plane 127\\.0\\.0\\.1:[0-9]+: lost [0-9]+ s, 0 samples/s"))),
                 qPrintable(strip()->text()));
    }

    void menuEntryAsksForTheHostAndRemembersIt()
    {
        QStringList offered;
        std::optional<QString> answer;
        sources().setAddressChooser([&](SourceKind, const QString& last) {
            offered << last;
            return answer;
        });
        QAction* entry = action("liveXplane");
        QCOMPARE(entry->text(), QStringLiteral("Live from X-Plane..."));
        entry->trigger();  // cancelled
        QVERIFY(!sources().feedRunning());
        QVERIFY(xplane->stays_quiet(std::chrono::milliseconds(20)));

        answer = host();
        entry->trigger();
        QCOMPARE(xplane->requests(3).size(), std::size_t{3});
        QVERIFY(sources().live<XplaneInput>() != nullptr);
        QCOMPARE(sources().inputs().driving(), static_cast<const InputSource*>(sources().live<XplaneInput>()));
        QVERIFY(action("stopFeed")->isEnabled());

        answer.reset();
        entry->trigger();
        QCOMPARE(offered, (QStringList{QStringLiteral("127.0.0.1:49000"), QStringLiteral("127.0.0.1:49000"), host()}));

        action("stopFeed")->trigger();
        expectStopRequests();
        QVERIFY(!sources().feedRunning());
        QCOMPARE(input_source_active(), nullptr);
        QVERIFY(pressureSlider()->isEnabled());
    }

    void aBadHostIsRefusedAndShown()
    {
        QString error;
        QVERIFY(!sources().start(SourceKind::Xplane, QStringLiteral("sim:0"), error));
        QCOMPARE(error, QStringLiteral("Cannot start X-Plane: port '0' is out of range: expected 1 to 65535"));
        QCOMPARE(strip()->text(), error);
        QCOMPARE(strip()->tone(), SourceStrip::Tone::Error);
        QVERIFY(!sources().feedRunning());
    }

    void theUdpFeedAndXplaneTakeEachOthersPlace()
    {
        QString error;
        QVERIFY2(sources().start(opening_as<DrivingSource>(open_feed(FeedAddress{})), error), qPrintable(error));
        startXplane();
        QCOMPARE(sources().live<FeedInput>(), nullptr);
        QCOMPARE(QString::fromLatin1(sources().inputs().feed()->kind_name()), QStringLiteral("xplane"));

        // X-Plane asked at the same host again drives without asking twice.
        QVERIFY2(sources().start(SourceKind::Xplane, host(), error), qPrintable(error));
        QVERIFY(xplane->stays_quiet(std::chrono::milliseconds(20)));

        QVERIFY2(sources().start(opening_as<DrivingSource>(open_feed(FeedAddress{})), error), qPrintable(error));
        expectStopRequests();
        QCOMPARE(sources().live<XplaneInput>(), nullptr);
        QVERIFY(sources().live<FeedInput>() != nullptr);
    }

    void aReplayOverXplaneStandsItByAndStopReplayReturns()
    {
        startXplane();
        QVERIFY(xplane->answer({{1, 3000.0f}, {2, 0.0f}, {3, 5.0f}}));
        QVERIFY(f.stepUntil([&] { return pressureSlider()->value() == counts_of(3000, 0, 5).pressure; }));

        QString error;
        QVERIFY2(sources().start(SourceKind::Replay, levelLog(), error), qPrintable(error));
        QVERIFY(sources().live<XplaneInput>() != nullptr);
        QCOMPARE(sources().inputs().driving(), static_cast<const InputSource*>(sources().played<Replay>()));
        QVERIFY2(strip()->toolTip().contains(QStringLiteral("X-Plane at %1 stands by").arg(host())),
                 qPrintable(strip()->toolTip()));

        action("stopReplay")->trigger();
        QCOMPARE(sources().inputs().driving(), static_cast<const InputSource*>(sources().live<XplaneInput>()));
        QCOMPARE(measurements.adc_input_pressure, counts_of(3000, 0, 5).pressure);
        QVERIFY2(strip()->text().startsWith(QStringLiteral("X-Plane ")), qPrintable(strip()->text()));
    }

    void closingTheWindowTellsXplaneToStop()
    {
        startXplane();
        f.close();
        expectStopRequests();
    }

    // The program itself: --xplane asks at start, SIGTERM ends it after the rate-0 requests.
    void commandLineAsksAndSigtermStops()
    {
        QProcess sim;
        sim.start(QStringLiteral(ZR50_SIM_PATH), {QStringLiteral("--xplane"), host()});
        QVERIFY(sim.waitForStarted(10000));
        const auto asked = xplane->requests(3, std::chrono::seconds(20));
        QCOMPARE(asked.size(), std::size_t{3});
        for (const SeenRequest& request : asked) {
            QCOMPARE(request.freq, 20);
        }
        sim.terminate();
        QVERIFY(sim.waitForFinished(20000));
        expectStopRequests();
        // It still ends by the signal, as before X-Plane was asked.
        QCOMPARE(sim.exitStatus(), QProcess::CrashExit);
    }

private:
    SourceControls& sources() const { return f.window->sources(); }
    QSlider* pressureSlider() const { return f.find<QSlider>("TrackBar1"); }
    SourceStrip* strip() const { return f.find<SourceStrip>("sourceStrip"); }
    QAction* action(const char* name) const
    {
        return f.window->faceMenu()->findChild<QAction*>(QString::fromLatin1(name));
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(xplane->port()); }

    static SensorCounts counts_of(double feet, double fpm, double celsius)
    {
        return sensor_counts(PhysicalInputs{pressure_at_altitude_hpa(feet), fpm, celsius}, SensorModelSettings{})
            .counts;
    }

    void startXplane()
    {
        QString error;
        if (!sources().start(SourceKind::Xplane, host(), error)) {
            qFatal("%s", qPrintable(error));
        }
        QCOMPARE(xplane->requests(3).size(), std::size_t{3});
    }

    void expectStopRequests()
    {
        const auto stops = xplane->requests(3);
        QCOMPARE(stops.size(), std::size_t{3});
        for (const SeenRequest& request : stops) {
            QVERIFY(request.well_formed);
            QCOMPARE(request.freq, 0);
        }
    }

    // A minute of level flight at 500 ft.
    QString levelLog() const
    {
        const QString path = dir.filePath(QStringLiteral("level.csv"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("time_s,altitude_ft\n0,500\n60,500\n") <= 0) {
            qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }

    std::unique_ptr<XplaneStandIn> xplane;
    WindowFixture f;
    QTemporaryDir dir;
};

QTEST_MAIN(XplaneWindowTest)
#include "xplane_window_test.moc"
