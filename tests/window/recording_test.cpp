// Recording the LCD in the window: the face menu's entries and Ctrl+R, the strip's red mark and
// running time, and the file itself, which is zr50-run's for the same script at any speed.
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "controls/recording_controls.h"
#include "controls/source_strip.h"
#include "support/gif_timeline.h"
#include "window_fixture.h"

namespace {

QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write_all(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The splash, the altimeter page and the main menu's first items.
QByteArray recorded_script(const QString& gif)
{
    return "slider vsi 2000\nslider oat 2400\non\nslider pressure 3000\nrecord " + gif.toUtf8() +
           "\nrun 30\nkey select\nrun 10\nkey cw\nrun 10\nrecord off\n";
}

}  // namespace

class RecordingTest final : public QObject {
    Q_OBJECT

private:
    WindowFixture f;
    QTemporaryDir m_dir;

    SourceStrip* strip() const { return f.find<SourceStrip>("sourceStrip"); }
    QAction* action(const char* name) const
    {
        QAction* found = f.window->faceMenu()->findChild<QAction*>(QString::fromLatin1(name));
        if (found == nullptr) {
            found = f.window->findChild<QAction*>(QString::fromLatin1(name));
        }
        if (found == nullptr) {
            qFatal("no action named %s", name);
        }
        return found;
    }

private slots:
    void init() { f.open(); }
    void cleanup() { f.close(); }

    void theMenuStartsCtrlRStopsAndTheStripShowsTheTime()
    {
        const QString path = m_dir.filePath(QStringLiteral("menu"));  // ".gif" is added
        f.window->setSavePathChooser([&](const QString&, const QString&) { return path; });
        f.switchOnAndRunFirstCycle();
        QVERIFY(action("recordLcd")->isEnabled());
        QVERIFY(!action("stopRecording")->isEnabled());
        action("recordLcd")->trigger();
        QVERIFY(f.window->recording().isRecording());
        QCOMPARE(f.window->recording().path(), path + QStringLiteral(".gif"));
        QVERIFY(strip()->isVisibleTo(f.window.get()));
        QCOMPARE(strip()->recordingLength(), QStringLiteral("0:00"));
        QVERIFY(!strip()->recordingRect().isEmpty());
        f.steps(59);
        QCOMPARE(strip()->recordingLength(), QStringLiteral("0:03"));  // 60 event points of 50 ms
        QVERIFY(action("stopRecording")->isEnabled());

        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QTest::keyClick(f.window.get(), Qt::Key_R, Qt::ControlModifier);
        QVERIFY(!f.window->recording().isRecording());
        QVERIFY(!strip()->isVisibleTo(f.window.get()));
        QVERIFY(action("recordLcd")->isEnabled());

        const GifTimeline played = play_gif(read_all(path + QStringLiteral(".gif")).toStdString());
        QCOMPARE(QString::fromStdString(played.error), QString());
        QCOMPARE(played.event_points.size(), std::size_t(60));
        QVERIFY(std::memcmp(played.event_points.back().bytes, f.lcd()->frame().bytes, LCD_FRAME_BYTES) == 0);
    }

    void closingTheWindowWritesARecordingStillRunning()
    {
        const QString path = m_dir.filePath(QStringLiteral("closed.gif"));
        f.switchOnAndRunFirstCycle();
        QString error;
        QVERIFY2(f.window->recording().start(path, error), qPrintable(error));
        f.steps(5);
        f.window->close();
        QCOMPARE(play_gif(read_all(path).toStdString()).event_points.size(), std::size_t(6));
    }

    // The window records at its own event points, paced at any speed or not at all; zr50-run at
    // its. The files are the same, byte for byte.
    void theSameScriptGivesZr50RunsFile_data()
    {
        QTest::addColumn<QStringList>("pace");
        QTest::newRow("x1") << QStringList{QStringLiteral("--speed"), QStringLiteral("1")};
        QTest::newRow("x60") << QStringList{QStringLiteral("--speed"), QStringLiteral("60")};
        QTest::newRow("unpaced") << QStringList{QStringLiteral("--unpaced")};
    }

    void theSameScriptGivesZr50RunsFile()
    {
        QFETCH(QStringList, pace);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString window_gif = m_dir.filePath(tag + QStringLiteral("_window.gif"));
        const QString runner_gif = m_dir.filePath(tag + QStringLiteral("_runner.gif"));
        const QString window_script = m_dir.filePath(tag + QStringLiteral("_window.zr50"));
        const QString runner_script = m_dir.filePath(tag + QStringLiteral("_runner.zr50"));
        QVERIFY(write_all(window_script, recorded_script(window_gif)));
        QVERIFY(write_all(runner_script, recorded_script(runner_gif)));

        QProcess sim;
        sim.start(QStringLiteral(ZR50_SIM_PATH),
                  QStringList{QStringLiteral("--no-settings")} + pace +
                      QStringList{QStringLiteral("--script"), window_script});
        QVERIFY(sim.waitForFinished(60000));
        QVERIFY2(sim.exitCode() == 0, sim.readAllStandardError().constData());
        QProcess runner;
        runner.start(QStringLiteral(ZR50_RUN_PATH), {runner_script});
        QVERIFY(runner.waitForFinished(60000));
        QVERIFY2(runner.exitCode() == 0, runner.readAllStandardError().constData());

        const QByteArray from_window = read_all(window_gif);
        QVERIFY(from_window.startsWith("GIF89a"));
        QCOMPARE(from_window, read_all(runner_gif));
        QCOMPARE(play_gif(from_window.toStdString()).event_points.size(), std::size_t(51));
    }
};

QTEST_MAIN(RecordingTest)
#include "recording_test.moc"
