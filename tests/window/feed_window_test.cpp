// The live feed in the window: real datagrams on 127.0.0.1 move the sliders at event points, the
// strip shows the feed's state and rejected datagrams, a busy port is refused and shown, and one
// source at a time.
#include <QDeadlineTimer>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <string>

#include "../core/udp_sender.h"
#include "core/feed.h"
#include "core/input_source.h"
#include "core/sensor_model.h"
#include "source_controls.h"
#include "source_strip.h"
#include "window_fixture.h"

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
        const uint16_t port = startFeed();
        QVERIFY(!f.find<QSlider>("TrackBar1")->isEnabled());
        UdpSender sender(port);
        QVERIFY(sender.send(std::string("900,1200,-5\n")));
        const SensorCounts expected = sensor_counts(PhysicalInputs{900, 1200, -5}, SensorModelSettings{}).counts;
        QVERIFY(stepUntil([&] { return f.find<QSlider>("TrackBar1")->value() == expected.pressure; }));
        QCOMPARE(f.find<QSlider>("TrackBar3")->value(), expected.vsi);
        QCOMPARE(f.find<QSlider>("TrackBar2")->value(), expected.oat);
        QCOMPARE(f.find<QLabel>("Label13")->text(), QString::number(expected.pressure));
        QVERIFY2(strip()->text().startsWith(QStringLiteral("Live feed 127.0.0.1:%1: live, ").arg(port)),
                 qPrintable(strip()->text()));
        QVERIFY2(strip()->text().endsWith(QStringLiteral(", 0 rejected")), qPrintable(strip()->text()));
        QCOMPARE(strip()->progress(), -1.0);
    }

    void badDatagramsRaiseTheRejectedCount()
    {
        const uint16_t port = startFeed();
        UdpSender sender(port);
        for (const char* bad : {"hello", "1013.25,0", "nan,0,15", "5000,0,15"}) {
            QVERIFY(sender.send(std::string(bad)));
        }
        QVERIFY(stepUntil([&] { return strip()->text().endsWith(QStringLiteral(", 4 rejected")); }));
        // Nothing valid came: the sliders keep what they showed.
        QCOMPARE(f.find<QSlider>("TrackBar1")->value(), 1);
    }

    void silentFeedIsShownAsLost()
    {
        startFeed();
        // Two seconds without a sample make it lost; the cycles go on meanwhile.
        QVERIFY(stepUntil([&] { return strip()->text().contains(QStringLiteral(": lost ")); }, 10000));
        QVERIFY2(strip()->text().contains(QRegularExpression(QStringLiteral(": lost [0-9]+ s, 0 samples/s"))),
                 qPrintable(strip()->text()));
    }

    void menuEntriesStartAndStopTheFeed()
    {
        QAction* start = action("liveFeed");
        QCOMPARE(start->text(), QStringLiteral("Live feed on 127.0.0.1:5505"));
        // A port free now, so the test does not depend on 5505 being free on this machine.
        const QString address = freeAddress();
        sources().setFeedAddress(address);
        QCOMPARE(start->text(), QStringLiteral("Live feed on %1").arg(address));
        QVERIFY(!action("stopFeed")->isEnabled());
        start->trigger();
        QVERIFY(sources().feedRunning());
        QCOMPARE(QString::fromStdString(sources().feed()->receiver().bound_address()), address);
        QCOMPARE(input_source_active(), static_cast<const InputSource*>(sources().feed()));
        QVERIFY(action("stopFeed")->isEnabled());
        action("stopFeed")->trigger();
        QVERIFY(!sources().feedRunning());
        QCOMPARE(input_source_active(), nullptr);
        QVERIFY(f.find<QSlider>("TrackBar1")->isEnabled());
        QVERIFY(!strip()->isVisibleTo(f.window.get()));
    }

    void busyPortIsRefusedAndShown()
    {
        FeedReceiver other;
        std::string why;
        QVERIFY(other.open(FeedAddress{}, why));
        const QString address = QString::fromStdString(other.bound_address());
        QString error;
        QVERIFY(!sources().startFeed(address, error));
        QCOMPARE(error, QStringLiteral("Cannot start the live feed: %1 is already in use by another program").arg(address));
        QCOMPARE(strip()->text(), error);
        QCOMPARE(strip()->tone(), SourceStrip::Tone::Error);
        QVERIFY(!sources().feedRunning());
        QVERIFY(f.find<QSlider>("TrackBar1")->isEnabled());
    }

    void oneSourceAtATime()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("level.csv"));
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("time_s,altitude_ft\n0,500\n60,500\n");
        file.close();

        startFeed();
        QString error;
        QVERIFY2(sources().startReplay(log, error), qPrintable(error));
        QVERIFY(!sources().feedRunning());
        QCOMPARE(input_source_active(), static_cast<const InputSource*>(sources().replay()));

        startFeed();
        QVERIFY(!sources().replayRunning());
        QCOMPARE(input_source_active(), static_cast<const InputSource*>(sources().feed()));
        QVERIFY(!f.find<QSlider>("TrackBar1")->isEnabled());
    }

private:
    SourceControls& sources() const { return f.window->sources(); }
    SourceStrip* strip() const { return f.find<SourceStrip>("sourceStrip"); }
    QAction* action(const char* name) const { return f.window->faceMenu()->findChild<QAction*>(QString::fromLatin1(name)); }

    // Listens on a free port of 127.0.0.1; returns it.
    uint16_t startFeed()
    {
        QString error;
        if (!sources().startFeed(FeedAddress{}, error)) {
            qFatal("%s", qPrintable(error));
        }
        return sources().feed()->receiver().bound_port();
    }

    static QString freeAddress()
    {
        FeedReceiver probe;
        std::string why;
        if (!probe.open(FeedAddress{}, why)) {
            qFatal("%s", why.c_str());
        }
        return QString::fromStdString(probe.bound_address());
    }

    // One event point at a time, with the strip and sliders brought up to date, until `done`.
    template <typename Done>
    bool stepUntil(Done done, int timeoutMs = 5000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            f.steps(1);
            sources().refresh();
            if (done()) {
                return true;
            }
            QTest::qWait(5);
        }
        return false;
    }

    WindowFixture f;
};

QTEST_MAIN(FeedWindowTest)
#include "feed_window_test.moc"
