// The live feed in the window: real datagrams on 127.0.0.1 move the sliders at event points, the
// strip shows the feed's state and rejected datagrams, a busy port is refused and shown, a replay
// takes over while the feed stands by and Stop replay returns to it.
#include <QDeadlineTimer>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <string>

#include "controls/source_controls.h"
#include "controls/source_strip.h"
#include "core/net/feed.h"
#include "core/sensors/input_source.h"
#include "core/sensors/sensor_model.h"
#include "measure/measurements.h"
#include "support/udp_sender.h"
#include "window_fixture.h"

// Tests send datagrams to a port picked at run time, then run the instrument with stepUntil until
// the effect shows, since arrival has no fixed moment. Results are read at several ends of the
// path: the source's own reading, the measurements, the sliders and the strip. Expected counts
// come from the sensor model with default settings, so a change to the model does not break these
// tests.
class FeedWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        f.open();
        f.switchOnAndRunFirstCycle();
    }
    void cleanup() { f.close(); }

    void datagramMovesTheSlidersAtEventPoints()
    {
        // The feed has to listen first: its port is unknown until it is bound, and the sender
        // needs it.
        const uint16_t port = startFeed();
        // The slider is locked as soon as the feed starts, before any sample has come.
        QVERIFY(!f.find<QSlider>("TrackBar1")->isEnabled());
        UdpSender sender(port);
        QVERIFY(sender.send(std::string("900,1200,-5\n")));
        const SensorCounts expected = sensor_counts(PhysicalInputs{900, 1200, -5}, SensorModelSettings{}).counts;
        // Only the pressure is waited for. The other two sliders are compared without further
        // steps, so all three values of a sample must arrive together.
        QVERIFY(f.stepUntil([&] { return f.find<QSlider>("TrackBar1")->value() == expected.pressure; }));
        QCOMPARE(f.find<QSlider>("TrackBar3")->value(), expected.vsi);
        QCOMPARE(f.find<QSlider>("TrackBar2")->value(), expected.oat);
        QCOMPARE(f.find<QLabel>("Label13")->text(), QString::number(expected.pressure));
        // Start and end are checked separately because the text between them varies with timing.
        QVERIFY2(strip()->text().startsWith(QStringLiteral("Live feed 127.0.0.1:%1: live, ").arg(port)),
                 qPrintable(strip()->text()));
        QVERIFY2(strip()->text().endsWith(QStringLiteral(", 0 rejected")), qPrintable(strip()->text()));
        // A live feed has no length to be partway through; -1 is what the strip reports then.
        QCOMPARE(strip()->progress(), -1.0);
    }

    void badDatagramsRaiseTheRejectedCount()
    {
        const uint16_t port = startFeed();
        UdpSender sender(port);
        // One of each kind: no numbers, a field too few, a value that is not a number, and a
        // readable pressure out of range. All four must be counted, hence 4 rejected.
        for (const char* bad : {"hello", "1013.25,0", "nan,0,15", "5000,0,15"}) {
            QVERIFY(sender.send(std::string(bad)));
        }
        QVERIFY(f.stepUntil([&] { return strip()->text().endsWith(QStringLiteral(", 4 rejected")); }));
        // Nothing valid came: the sliders keep what they showed.
        QCOMPARE(f.find<QSlider>("TrackBar1")->value(), 1);
    }

    void silentFeedIsShownAsLost()
    {
        startFeed();
        // Two seconds without a sample make it lost; the cycles go on meanwhile.
        QVERIFY(f.stepUntil([&] { return strip()->text().contains(QStringLiteral(": lost ")); }, 10000));
        // The seconds depend on when the strip is read, so any number is accepted, but the rate
        // must be 0.
        QVERIFY2(strip()->text().contains(QRegularExpression(QStringLiteral(": lost [0-9]+ s, 0 samples/s"))),
                 qPrintable(strip()->text()));
    }

    void menuEntriesStartAndStopTheFeed()
    {
        QAction* start = action("liveFeed");
        QCOMPARE(start->text(), QStringLiteral("Live feed on 127.0.0.1:5505"));
        // A port free now, so the test does not depend on 5505 being free on this machine.
        const QString address = freeAddress();
        // Changing the address renames the menu entry without starting anything; stopFeed is still
        // disabled below.
        sources().setAddress(SourceKind::Feed, address);
        QCOMPARE(start->text(), QStringLiteral("Live feed on %1").arg(address));
        QVERIFY(!action("stopFeed")->isEnabled());
        start->trigger();
        QVERIFY(sources().feedRunning());
        QCOMPARE(QString::fromStdString(sources().live<FeedInput>()->receiver().bound_address()), address);
        // The cast gives both sides the same pointer type, which QCOMPARE needs.
        QCOMPARE(sources().inputs().driving(), static_cast<const InputSource*>(sources().live<FeedInput>()));
        QVERIFY(sources().inputs().attached());
        QVERIFY(action("stopFeed")->isEnabled());
        action("stopFeed")->trigger();
        QVERIFY(!sources().feedRunning());
        // Stopping must also clear the active source outside the window, or the instrument would
        // go on reading from it.
        QCOMPARE(input_source_active(), nullptr);
        QVERIFY(f.find<QSlider>("TrackBar1")->isEnabled());
        QVERIFY(!strip()->isVisibleTo(f.window.get()));
    }

    void busyPortIsRefusedAndShown()
    {
        // Lives to the end of the test and so keeps the port taken while the window tries to open
        // it.
        FeedReceiver other;
        std::string why;
        QVERIFY(other.open(FeedAddress{}, why));
        const QString address = QString::fromStdString(other.bound_address());
        QString error;
        QVERIFY(!sources().start(SourceKind::Feed, address, error));
        QCOMPARE(error,
                 QStringLiteral("Cannot start the live feed: %1 is already in use by another program").arg(address));
        QCOMPARE(strip()->text(), error);
        QCOMPARE(strip()->tone(), SourceStrip::Tone::Error);
        // A refused start leaves no half-started feed behind, and the sliders stay with the user.
        QVERIFY(!sources().feedRunning());
        QVERIFY(f.find<QSlider>("TrackBar1")->isEnabled());
    }

    void aReplayTakesOverTheFeedAndStopReplayReturnsToIt()
    {
        UdpSender sender(startFeed());
        QVERIFY(sender.send(std::string("850,0,5\n")));
        QVERIFY(f.stepUntil([&] { return pressureSlider()->value() == counts_of(850).pressure; }));

        QString error;
        QVERIFY2(sources().start(SourceKind::Replay, levelLog(), error), qPrintable(error));
        QVERIFY(sources().running(SourceKind::Replay));
        QVERIFY(sources().feedRunning());
        QCOMPARE(sources().inputs().driving(), static_cast<const InputSource*>(sources().played<Replay>()));
        // The log is level, so this count stays right for the whole replay, however many cycles
        // the later waits run.
        const int32_t replayed = sources().played<Replay>()->last_reading().counts.pressure;
        QCOMPARE(pressureSlider()->value(), replayed);
        QCOMPARE(measurements.adc_input_pressure, replayed);
        // Position and length; the log's last row is at 60 s.
        QCOMPARE(strip()->text(), QStringLiteral("0:00:00 / 0:01:00"));
        QVERIFY2(strip()->toolTip().contains(QStringLiteral("stands by")), qPrintable(strip()->toolTip()));
        QVERIFY(action("stopFeed")->isEnabled());

        // Standing by, the feed is still read and counted, but its samples do not reach the inputs.
        QVERIFY(sender.send(std::string("hello")));
        // Sent after the bad datagram on purpose: once this sample has been read, the bad one has
        // been counted too, so the rejected total can be checked without another wait.
        QVERIFY(sender.send(std::string("800,0,5\n")));
        // Waits on the feed's own reading, because the sliders and measurements show the replay
        // and would never change to 800 hPa.
        QVERIFY(f.stepUntil(
            [&] { return sources().live<FeedInput>()->last_reading().counts.pressure == counts_of(800).pressure; }));
        QCOMPARE(sources().live<FeedInput>()->rejected_total(), 1u);
        QCOMPARE(pressureSlider()->value(), replayed);
        QCOMPARE(measurements.adc_input_pressure, replayed);
        QVERIFY(strip()->text().startsWith(QStringLiteral("0:00:")));

        // Back to the feed at once, with its newest sample: no datagram came since.
        action("stopReplay")->trigger();
        QVERIFY(!sources().running(SourceKind::Replay));
        QCOMPARE(sources().inputs().driving(), static_cast<const InputSource*>(sources().live<FeedInput>()));
        // No step is run between the trigger and these checks, so the handover itself has to apply
        // the feed's last sample rather than leave it to the next event point.
        QCOMPARE(measurements.adc_input_pressure, counts_of(800).pressure);
        QCOMPARE(pressureSlider()->value(), counts_of(800).pressure);
        QVERIFY(!pressureSlider()->isEnabled());
        QVERIFY2(strip()->text().startsWith(QStringLiteral("Live feed 127.0.0.1:")), qPrintable(strip()->text()));
        QVERIFY2(strip()->text().endsWith(QStringLiteral(", 1 rejected")), qPrintable(strip()->text()));
        QCOMPARE(strip()->toolTip(), QString());
    }

    // The reverse order of the test above: a replay started over a feed keeps it standing by, but
    // a feed started over a replay stops the replay for good.
    void aFeedChosenDuringAReplayEndsIt()
    {
        QString error;
        QVERIFY2(sources().start(SourceKind::Replay, levelLog(), error), qPrintable(error));
        startFeed();
        QVERIFY(!sources().running(SourceKind::Replay));
        QCOMPARE(sources().inputs().driving(), static_cast<const InputSource*>(sources().live<FeedInput>()));
        QVERIFY(sources().inputs().attached());
        QVERIFY(!pressureSlider()->isEnabled());
        QVERIFY(!action("stopReplay")->isEnabled());
    }

    void stoppingTheFeedUnderAReplayLeavesTheReplayPlaying()
    {
        startFeed();
        QString error;
        QVERIFY2(sources().start(SourceKind::Replay, levelLog(), error), qPrintable(error));
        // Moves the replay off its start, so that a restart caused by stopping the feed would show
        // in next_ms.
        f.steps(10);
        const int64_t at = sources().played<Replay>()->next_ms();
        action("stopFeed")->trigger();
        QVERIFY(!sources().feedRunning());
        QCOMPARE(sources().inputs().driving(), static_cast<const InputSource*>(sources().played<Replay>()));
        // No step lies between the two readings, so the position must be exactly the same.
        QCOMPARE(sources().played<Replay>()->next_ms(), at);
        QVERIFY(!pressureSlider()->isEnabled());
        QVERIFY(!strip()->toolTip().contains(QStringLiteral("stands by")));
        // With the feed gone there is nothing to return to: the sliders are freed and no source
        // stays active.
        sources().stop(SourceKind::Replay);
        QVERIFY(pressureSlider()->isEnabled());
        QCOMPARE(input_source_active(), nullptr);
    }

private:
    SourceControls& sources() const { return f.window->sources(); }
    QSlider* pressureSlider() const { return f.find<QSlider>("TrackBar1"); }

    // The vertical speed of 0 and temperature of 5 match the datagrams these tests send, so only
    // the pressure differs.
    static SensorCounts counts_of(double hpa)
    {
        return sensor_counts(PhysicalInputs{hpa, 0, 5}, SensorModelSettings{}).counts;
    }

    // A minute of level flight at 500 ft.
    QString levelLog() const
    {
        // Every call writes the same file again. It is closed when the QFile goes out of scope, so
        // the log is complete before a replay opens it.
        const QString path = dir.filePath(QStringLiteral("level.csv"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("time_s,altitude_ft\n0,500\n60,500\n") <= 0) {
            // Helpers that return a value cannot use QVERIFY, which returns without one; a failed
            // setup ends the whole run instead.
            qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }
    SourceStrip* strip() const { return f.find<SourceStrip>("sourceStrip"); }
    QAction* action(const char* name) const
    {
        // Looks only below the face menu and gives null for an unknown name, which the callers do
        // not expect.
        return f.window->faceMenu()->findChild<QAction*>(QString::fromLatin1(name));
    }

    // Listens on a free port of 127.0.0.1; returns it.
    uint16_t startFeed()
    {
        QString error;
        // Hands over an already opened feed instead of an address text, the way the busy port test
        // does. The default address leaves the port to the system, so it is asked for after the
        // start.
        if (!sources().start(opening_as<DrivingSource>(open_feed(FeedAddress{})), error)) {
            qFatal("%s", qPrintable(error));
        }
        return sources().live<FeedInput>()->receiver().bound_port();
    }

    static QString freeAddress()
    {
        // Binds a port just to learn a free one. The probe is destroyed on return, which releases
        // the port for the feed under test.
        FeedReceiver probe;
        std::string why;
        if (!probe.open(FeedAddress{}, why)) {
            qFatal("%s", why.c_str());
        }
        return QString::fromStdString(probe.bound_address());
    }

    WindowFixture f;
    QTemporaryDir dir;
};

QTEST_MAIN(FeedWindowTest)
#include "feed_window_test.moc"
