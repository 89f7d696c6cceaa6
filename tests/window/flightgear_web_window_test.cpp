// FlightGear's web server in the window, against a stand-in on 127.0.0.1 (a real WebSocket
// server): its pushes move the sliders at event points and the strip shows its state; a
// FlightGear that quits is lost and found again; the face menu asks for the host and the
// window's set-up remembers it; --flightgear-web subscribes from the command line.
#include <QDeadlineTimer>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <optional>
#include <string>

#include "controls/source_controls.h"
#include "controls/source_strip.h"
#include "core/net/feed.h"
#include "core/net/property_listener.h"
#include "core/sensors/input_source.h"
#include "core/sensors/sensor_model.h"
#include "measure/measurements.h"
#include "support/flightgear_stand_in.h"
#include "window/window_setup.h"
#include "window_fixture.h"

using namespace std::chrono_literals;

class FlightgearWebWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        flightgear = std::make_unique<FlightgearStandIn>();
        f.open();
        f.switchOnAndRunFirstCycle();
    }
    void cleanup()
    {
        f.close();
        flightgear.reset();
    }

    void pushesMoveTheSlidersAndTheStripShowsFlightgear()
    {
        // The flight is set before the feed starts, so no earlier values can reach the sliders
        // first.
        hold(5000, -500, 2);
        flightgear->tick_every(50ms);
        start();
        const SensorCounts expected = counts_of(5000, -500, 2);
        // Only the pressure is waited for. The VSI and OAT sliders are compared straight
        // afterwards, so the three values have to arrive together.
        QVERIFY(f.stepUntil([&] { return pressureSlider()->value() == expected.pressure; }));
        QVERIFY(!pressureSlider()->isEnabled());
        QCOMPARE(f.find<QSlider>("TrackBar3")->value(), expected.vsi);
        QCOMPARE(f.find<QSlider>("TrackBar2")->value(), expected.oat);
        QCOMPARE(measurements.adc_input_pressure, expected.pressure);
        QVERIFY(flightgear->wait_for_messages(FLIGHTGEAR_OPENING_MESSAGES, FlightgearStandIn::Clock::now() + 30s));
        const std::vector<std::string> subscriptions = flightgear->messages();
        // The exact size and the comparison after it catch a surplus, missing or reordered
        // message, which waiting for a number of messages alone would let through.
        QCOMPARE(subscriptions.size(), FLIGHTGEAR_OPENING_MESSAGES);
        QVERIFY(subscriptions == flightgear_opening_messages());
        QVERIFY(f.stepUntil([&] { return strip()->text().contains(QStringLiteral(" updates/s")); }));
        // The host is escaped because the dots of its address would otherwise match any character.
        // The anchors make the pattern cover the whole text, so a single rejected value fails the
        // test.
        QVERIFY2(strip()->text().contains(
                     QRegularExpression(QStringLiteral("^FlightGear %1: live, [0-9]+ updates/s, 0 rejected$")
                                            .arg(QRegularExpression::escape(host())))),
                 qPrintable(strip()->text()));
        QCOMPARE(QString::fromLatin1(sources().inputs().feed()->kind_name()), QStringLiteral("flightgear_web"));
    }

    void aFlightgearThatQuitsIsLostThenLiveAgain()
    {
        hold(1000, 0, 10);
        flightgear->tick_every(50ms);
        start();
        QVERIFY(f.stepUntil([&] { return pressureSlider()->value() == counts_of(1000, 0, 10).pressure; }));
        // The same object is stopped and started again, so it has to come back on the same
        // address: the window retries the host it was given.
        flightgear->stop();
        QVERIFY(f.stepUntil([&] { return strip()->text().contains(QStringLiteral(": lost ")); }, 10000));
        QVERIFY2(strip()->text().contains(QStringLiteral("trying again every 3 s")), qPrintable(strip()->text()));
        // A different altitude from the first 1000 ft: the slider still holds the old count, so
        // only a push received after the reconnection can satisfy the next wait.
        hold(2000, 0, 10);
        flightgear->start();
        QVERIFY(f.stepUntil([&] { return pressureSlider()->value() == counts_of(2000, 0, 10).pressure; }, 10000));
        QVERIFY(f.stepUntil([&] { return strip()->text().contains(QStringLiteral(": live, ")); }));
        QCOMPARE(flightgear->connections(), 2);
    }

    void menuEntryAsksForTheHostAndTheSetupRemembersIt()
    {
        QStringList offered;
        std::optional<QString> answer;
        // Stands in for the dialog. It reads `answer` by reference, so the test changes the reply
        // between triggers; an empty optional means the user cancelled. Both captured locals must
        // outlive every trigger of the entry.
        sources().setAddressChooser([&](SourceKind, const QString& last) {
            offered << last;
            return answer;
        });
        QAction* entry = action("liveFlightgearWeb");
        QVERIFY(entry != nullptr);
        QCOMPARE(entry->text(), QStringLiteral("Live from FlightGear web..."));
        entry->trigger();  // cancelled
        QVERIFY(!sources().feedRunning());

        answer = host();
        entry->trigger();
        QVERIFY(sources().live<FlightgearWebInput>() != nullptr);
        // The cast to the base class gives both sides of QCOMPARE the same pointer type.
        QCOMPARE(sources().inputs().driving(), static_cast<const InputSource*>(sources().live<FlightgearWebInput>()));
        QVERIFY(f.stepUntil([&] { return flightgear->connections() == 1; }));

        answer.reset();
        entry->trigger();
        // The first two offers are the default, since cancelling stored nothing. The third is the
        // host accepted in between, and the line below shows that cancelling again did not clear
        // it.
        QCOMPARE(offered, (QStringList{QStringLiteral("127.0.0.1:5400"), QStringLiteral("127.0.0.1:5400"), host()}));
        QCOMPARE(window_setup_of(*f.window).flightgearWebHost, host());

        action("stopFeed")->trigger();
        QVERIFY(!sources().feedRunning());
        QVERIFY(pressureSlider()->isEnabled());
    }

    void aBadHostIsRefusedAndShown()
    {
        QString error;
        // Port 0 is refused by start() itself, so the error is there at once, with no stepping of
        // the window.
        QVERIFY(!sources().start(SourceKind::FlightgearWeb, QStringLiteral("sim:0"), error));
        QVERIFY2(error.startsWith(QStringLiteral("Cannot follow FlightGear: port '0' is out of range")),
                 qPrintable(error));
        QCOMPARE(strip()->text(), error);
        QCOMPARE(strip()->tone(), SourceStrip::Tone::Error);
        QVERIFY(!sources().feedRunning());
    }

    // The program itself: --flightgear-web follows FlightGear from the first event points of the
    // switched-on instrument (a window script switches it on and runs it for 5 s).
    void commandLineSubscribes()
    {
        hold(3000, 0, 5);
        flightgear->tick_every(50ms);
        QTemporaryFile script;
        QVERIFY(script.open());
        script.write("on\nrun 100\n");
        // The file stays open here, so its buffered text has to be flushed before the other
        // process reads it.
        script.flush();
        QProcess sim;
        sim.start(QStringLiteral(ZR50_SIM_PATH),
                  {QStringLiteral("--no-settings"),
                   QStringLiteral("--flightgear-web"),
                   host(),
                   QStringLiteral("--script"),
                   script.fileName()});
        QVERIFY(sim.waitForStarted(10000));
        QVERIFY(flightgear->wait_for_messages(FLIGHTGEAR_PROPERTIES, FlightgearStandIn::Clock::now() + 30s));
        // The subscriptions go out in a fixed order, with pressure first.
        QCOMPARE(flightgear->messages().front(), flightgear_subscription(FlightgearProperty::PressureInhg));
        QVERIFY(sim.waitForFinished(30000));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
        QVERIFY2(sim.exitCode() == 0, sim.readAllStandardError().constData());
    }

private:
    SourceControls& sources() const { return f.window->sources(); }
    QSlider* pressureSlider() const { return f.find<QSlider>("TrackBar1"); }
    SourceStrip* strip() const { return f.find<SourceStrip>("sourceStrip"); }
    QAction* action(const char* name) const
    {
        return f.window->faceMenu()->findChild<QAction*>(QString::fromLatin1(name));
    }
    QString host() const { return QString::fromStdString(flightgear->address()); }

    // Uses the default sensor settings, so the result matches the sliders only while the window
    // under test has those defaults too.
    static SensorCounts counts_of(double feet, double fpm, double celsius)
    {
        return sensor_counts(PhysicalInputs{pressure_at_altitude_hpa(feet), fpm, celsius}, SensorModelSettings{})
            .counts;
    }

    // FlightGear's properties in their own units for a flight at `feet`, `fpm` and `celsius`.
    void hold(double feet, double fpm, double celsius)
    {
        // At sea level 1013.25 hPa / 33.8638866667 gives about 29.92 inHg. The vertical speed goes
        // from feet per minute to feet per second: -500 / 60 is about -8.33.
        flightgear->set_value("/environment/pressure-inhg", pressure_at_altitude_hpa(feet) / 33.8638866667);
        flightgear->set_value("/velocities/vertical-speed-fps", fpm / 60.0);
        flightgear->set_value("/environment/temperature-degc", celsius);
    }

    void start()
    {
        QString error;
        // A failed QVERIFY in a helper would only return from the helper and let the test go on,
        // so a refused start ends the program with its message.
        if (!sources().start(SourceKind::FlightgearWeb, host(), error)) {
            qFatal("%s", qPrintable(error));
        }
    }

    std::unique_ptr<FlightgearStandIn> flightgear;
    WindowFixture f;
};

QTEST_MAIN(FlightgearWebWindowTest)
#include "flightgear_web_window_test.moc"
