// The face menu's entries for the inputs and the pace: all there in order, Replay flight...
// through its path hook, Stop replay, a replay over the live feed and back, Pause and Step one
// cycle, and the Speed group.
#include <QActionGroup>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <string>

#include "controls/source_controls.h"
#include "controls/source_strip.h"
#include "core/net/feed.h"
#include "window_fixture.h"

class SourceMenuTest : public QObject {
    Q_OBJECT

private slots:
    void init() { f.open(); }
    void cleanup() { f.close(); }

    void menuHoldsAllEntriesInOrder()
    {
        QStringList texts;
        for (QAction* entry : f.window->faceMenu()->actions()) {
            texts << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
        }
        const QStringList expected = {"Zoom",
                                      "-",
                                      "Copy LCD picture",
                                      "Copy LCD text",
                                      "Read the screen",
                                      "Save LCD picture...",
                                      "Save window picture...",
                                      "-",
                                      "Record LCD...",
                                      "Stop recording",
                                      "-",
                                      "Replay flight...",
                                      "Stop replay",
                                      "-",
                                      "Live feed on 127.0.0.1:5505",
                                      "Live from X-Plane...",
                                      "Live from FlightGear web...",
                                      "Stop live feed",
                                      "-",
                                      "Sensors...",
                                      "-",
                                      "Zero VSI at rest",
                                      "Forget instrument memory",
                                      "-",
                                      "Pause",
                                      "Step one cycle",
                                      "Speed"};
        QCOMPARE(texts, expected);
        QStringList speeds;
        for (QAction* entry : speedMenu()->actions()) {
            speeds << entry->text();
            QVERIFY(entry->isCheckable());
        }
        QCOMPARE(speeds, (QStringList{"x1", "x2", "x5", "x10", "x30", "x60"}));
        QVERIFY(speedMenu()->actions().first()->actionGroup()->isExclusive());
        // Nothing to stop and nothing to step yet.
        QVERIFY(!action("stopReplay")->isEnabled());
        QVERIFY(!action("stopFeed")->isEnabled());
        QVERIFY(!action("stepOnce")->isEnabled());
        QVERIFY(action("pause")->isCheckable());
    }

    void replayFlightAsksForTheLogAndStopReplayEndsIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("flight.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("time_s,altitude_ft\n0,500\n60,900\n");
        file.close();
        int asked = 0;
        QString answer;
        f.window->sources().setReplayPathChooser([&] {
            ++asked;
            return answer;
        });

        action("replayFlight")->trigger();  // cancelled
        QCOMPARE(asked, 1);
        QVERIFY(!f.window->sources().running(SourceKind::Replay));

        answer = path;
        action("replayFlight")->trigger();
        QCOMPARE(asked, 2);
        QVERIFY(f.window->sources().running(SourceKind::Replay));
        QCOMPARE(f.window->sources().played<Replay>()->duration_ms(), 60000);
        QVERIFY(action("stopReplay")->isEnabled());

        action("stopReplay")->trigger();
        QVERIFY(!f.window->sources().running(SourceKind::Replay));
        QVERIFY(!action("stopReplay")->isEnabled());
        QVERIFY(f.find<QSlider>("TrackBar1")->isEnabled());
    }

    void replayFlightOverTheFeedKeepsItAndLiveFeedReturnsToIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("flight.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("time_s,altitude_ft\n0,500\n60,900\n");
        file.close();
        f.window->sources().setReplayPathChooser([&] { return path; });
        // A port free now, so the test does not depend on 5505 being free on this machine.
        FeedReceiver probe;
        std::string why;
        QVERIFY2(probe.open(FeedAddress{}, why), why.c_str());
        const QString address = QString::fromStdString(probe.bound_address());
        probe.close();
        f.window->sources().setAddress(SourceKind::Feed, address);

        action("liveFeed")->trigger();
        const FeedInput* feed = f.window->sources().live<FeedInput>();
        QVERIFY(feed != nullptr);
        action("replayFlight")->trigger();
        QVERIFY(f.window->sources().running(SourceKind::Replay));
        QCOMPARE(f.window->sources().live<FeedInput>(), feed);
        QVERIFY(action("stopReplay")->isEnabled());
        QVERIFY(action("stopFeed")->isEnabled());

        // The feed open on that address drives again: no second socket, no "in use".
        action("liveFeed")->trigger();
        QVERIFY(!f.window->sources().running(SourceKind::Replay));
        QCOMPARE(f.window->sources().live<FeedInput>(), feed);
        QCOMPARE(f.window->sources().inputs().driving(), static_cast<const InputSource*>(feed));
        QCOMPARE(f.find<SourceStrip>("sourceStrip")->tone(), SourceStrip::Tone::Normal);
        QVERIFY(!action("stopReplay")->isEnabled());
    }

    void pauseStopsTheTimerAndStepRunsOneEventPoint()
    {
        f.window->driver().setFreeRunning(true);
        f.click("Button1");
        QAction* pause = action("pause");
        QAction* step = action("stepOnce");
        pause->trigger();
        QVERIFY(pause->isChecked());
        QVERIFY(f.window->driver().isPaused());
        QVERIFY(!f.window->driver().cycleTimer().isActive());
        QVERIFY(step->isEnabled());
        QSignalSpy points(&f.window->driver(), &FirmwareDriver::eventPoint);
        step->trigger();
        step->trigger();
        QCOMPARE(points.count(), 2);
        pause->trigger();
        QVERIFY(!pause->isChecked());
        QVERIFY(!f.window->driver().isPaused());
        QVERIFY(f.window->driver().cycleTimer().isActive());
        QVERIFY(!step->isEnabled());
    }

    void speedEntriesSetTheDriversSpeed()
    {
        for (QAction* entry : speedMenu()->actions()) {
            entry->trigger();
            QCOMPARE(f.window->driver().speed(), entry->data().toInt());
            QCOMPARE(QStringLiteral("x%1").arg(f.window->driver().speed()), entry->text());
        }
    }

    void menuShowsASpeedSetElsewhere()
    {
        QVERIFY(f.window->driver().setSpeed(30));
        emit f.window->faceMenu()->aboutToShow();
        for (QAction* entry : speedMenu()->actions()) {
            QCOMPARE(entry->isChecked(), entry->text() == QLatin1String("x30"));
        }
    }

private:
    QAction* action(const char* name) const
    {
        auto* found = f.window->faceMenu()->findChild<QAction*>(QString::fromLatin1(name));
        if (found == nullptr) {
            qFatal("no entry %s", name);
        }
        return found;
    }
    QMenu* speedMenu() const { return f.window->faceMenu()->findChild<QMenu*>(QStringLiteral("speedMenu")); }

    WindowFixture f;
};

QTEST_MAIN(SourceMenuTest)
#include "source_menu_test.moc"
