// A session clicked in the window, saved with File > Save session as script..., runs in zr50-run:
// the script passes, ends on the window's last frame byte for byte, shows at any event point the
// frame the timeline shows there, and a checkpoint there goes on as "Resume from here" does.
// Registered twice: offscreen, and on a virtual X server as a real window.
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <iterator>
#include <set>

#include "controls/session_script_controls.h"
#include "controls/timeline_controls.h"
#include "core/pictures/frame_image.h"
#include "script_output.h"
#include "window_fixture.h"

namespace {

const QString FLIGHT = QStringLiteral(ZR50_SOURCE_DIR "/docs/flights/climb-and-descent.csv");

QString frame_text(const LcdFrame& frame)
{
    return QString::fromStdString(frame_to_text(frame));
}

QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// `script` with `insert` placed where the instrument has taken `point` event points: ON takes one
// (its first splash frame), `run N` N while the instrument is on, anything else none. A `run`
// that passes the point is split there.
QByteArray at_point(const QByteArray& script, uint64_t point, const QByteArray& insert)
{
    QByteArray out;
    uint64_t taken = 0;
    bool on = false;
    bool placed = false;
    for (const QByteArray& raw : script.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!placed && on && line.startsWith("run ")) {
            const uint64_t count = line.mid(4).toULongLong();
            if (taken + count >= point) {
                const uint64_t before = point - taken;
                if (before > 0) {
                    out += "run " + QByteArray::number(before) + "\n";
                }
                out += insert;
                if (count > before) {
                    out += "run " + QByteArray::number(count - before) + "\n";
                }
                taken += count;
                placed = true;
                continue;
            }
        }
        out += raw + "\n";
        if (line == "on") {
            on = true;
            ++taken;
        } else if (line == "off") {
            on = false;
        } else if (on && line.startsWith("run ")) {
            taken += line.mid(4).toULongLong();
        }
        if (!placed && taken == point) {
            out += insert;
            placed = true;
        }
    }
    return placed ? out : QByteArray();
}

}  // namespace

class SessionScriptTest : public QObject {
    Q_OBJECT

private:
    // Runs `script` in zr50-run in the script's folder; its standard output.
    QByteArray runScript(const QByteArray& script, const char* name, int& status)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            status = -1;
            return {};
        }
        file.write(script);
        file.close();
        QProcess runner;
        runner.setWorkingDirectory(dir.path());
        runner.start(QStringLiteral(ZR50_RUN_PATH), {path});
        if (!runner.waitForFinished(90000)) {
            status = -1;
            return {};
        }
        status = runner.exitCode();
        errors = runner.readAllStandardError();
        return runner.readAllStandardOutput();
    }

    void press(const char* control, int points)
    {
        f.click(control);
        f.steps(points);
    }

    // ON, keys, the knob, the sliders, a replay at x10, a setting changed in the menu, OFF and ON.
    void clickASession()
    {
        f.click("Button1");
        f.steps(SPLASH_FRAME_COUNT + 20);
        f.find<QSlider>("TrackBar2")->setValue(2300);
        f.find<QSlider>("TrackBar1")->setValue(2950);
        f.steps(40);
        press("Image6", 30);   // F2: the VSI page
        press("Image6", 30);   // the deviation page
        press("Button4", 10);  // the knob
        press("Button3", 10);

        QString error;
        QVERIFY2(f.window->sources().start(SourceKind::Replay, FLIGHT, error), qPrintable(error));
        QVERIFY(f.window->driver().setSpeed(10));
        QSignalSpy done(&f.window->driver(), &FirmwareDriver::advanceDone);
        f.window->driver().advance(400);
        QVERIFY(done.wait(20000));
        f.window->sources().stop(SourceKind::Replay);
        QVERIFY(f.window->driver().setSpeed(1));
        f.steps(20);

        // ALTITUDE SETUP, ALT UNIT from ft to m.
        press("Image5", 3);  // the main menu
        for (int row = 0; row < 3; ++row) {
            press("Image6", 3);
        }
        press("Image5", 3);
        press("Image6", 3);
        press("Image5", 3);
        press("Button4", 3);
        press("Image5", 20);

        press("Button2", 5);  // OFF
        f.click("Button1");
        f.steps(SPLASH_FRAME_COUNT + 60);
        f.window->timeline().refresh();
    }

private slots:
    void init()
    {
        f.open();
        QVERIFY(dir.isValid());
        // A window as the user has it (on the X server a real one).
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        clickASession();
        QString error;
        scriptPath = dir.filePath(QStringLiteral("clicked.zr50"));
        QVERIFY2(f.window->sessionScript().save(scriptPath, error), qPrintable(error));
        script = read_all(scriptPath);
        QVERIFY(!script.isEmpty());
    }
    void cleanup() { f.close(); }

    void savedSessionPassesInZr50RunAndEndsOnTheWindowsFrame()
    {
        int status = 0;
        runScript(script, "as_saved.zr50", status);
        QVERIFY2(status == 0, errors.constData());
        // Every part of the session is said in it.
        for (const char* said : {"on\n",
                                 "off\n",
                                 "key f2",
                                 "key cw",
                                 "key ccw",
                                 "key select",
                                 "slider pressure 2950",
                                 "replay ",
                                 "expect text",
                                 "expect frame"}) {
            QVERIFY2(script.contains(said), said);
        }
        const QStringList frames = frames_of(runScript(script + "frame\n", "with_frame.zr50", status));
        QCOMPARE(status, 0);
        QVERIFY(!frames.isEmpty());
        QCOMPARE(frames.last(), frame_text(f.lcd()->frame()));
    }

    // Ten seconds back, and either side of every screen change the journal marked.
    void scrubbedBackTheWindowShowsWhatZr50RunShowsAtThatEventPoint()
    {
        const Journal& journal = f.window->driver().session().journal();
        const uint64_t back = journal.last_point() - 200;
        const QString live = frame_text(f.lcd()->frame());
        std::set<uint64_t> points{back};
        for (const JournalMark& mark : journal.marks(journal.first_point(), journal.last_point())) {
            if (mark.kind == JournalMark::Kind::Screen && mark.point > journal.first_point()) {
                points.insert(mark.point - 1);
                points.insert(mark.point);
            }
        }
        QVERIFY(points.size() > 10);
        QByteArray marked = script;
        QStringList shown;
        for (const uint64_t point : points) {
            QVERIFY(f.window->timeline().show(point));
            shown << frame_text(f.lcd()->frame());
            marked = at_point(marked, point, "frame\n");
            QVERIFY2(!marked.isEmpty(), qPrintable(QString::number(point)));
        }
        // Ten seconds back lies before the second ON: another screen than the live one.
        QVERIFY(shown[int(std::distance(points.begin(), points.find(back)))] != live);
        int status = 0;
        const QStringList frames = frames_of(runScript(marked, "at_points.zr50", status));
        QVERIFY2(status == 0, errors.constData());
        QCOMPARE(frames, shown);
    }

    void resumeFromHereGoesOnAsTheScriptRestoringACheckpointThere()
    {
        const uint64_t back = f.window->driver().session().journal().last_point() - 200;
        const QString live = frame_text(f.lcd()->frame());
        QVERIFY(f.window->timeline().show(back));
        QString error;
        QVERIFY2(f.window->timeline().resumeHere(error), qPrintable(error));
        QStringList shown;
        for (int i = 0; i < 4; ++i) {
            f.steps(50);
            shown << frame_text(f.lcd()->frame());
        }
        QByteArray marked = at_point(script, back, "checkpoint here\n");
        QVERIFY(!marked.isEmpty());
        marked += "restore here\n";
        for (int i = 0; i < 4; ++i) {
            marked += "run 50\nframe\n";
        }
        int status = 0;
        const QStringList frames = frames_of(runScript(marked, "resumed.zr50", status));
        QVERIFY2(status == 0, errors.constData());
        QCOMPARE(frames, shown);
        // The instrument went on from the menu of ten seconds ago, not from the live page.
        QVERIFY(shown.first() != live);
    }

    void theMenuEntryOffersADatedNameAndRemembersTheFolder()
    {
        QCOMPARE(SessionScriptControls::proposedName(QDateTime(QDate(2027, 1, 4), QTime(8, 30))),
                 QStringLiteral("session-20270104-0830.zr50"));
        const QString chosen = dir.filePath(QStringLiteral("from-menu"));
        f.window->setSavePathChooser([&chosen](const QString&, const QString& filter) {
            return filter.contains(QLatin1String("*.zr50")) ? chosen : QString();
        });
        f.window->sessionScript().saveAction()->trigger();
        // The extension is added, the frame file lies beside it, the folder is remembered.
        QVERIFY(QFile::exists(chosen + QStringLiteral(".zr50")));
        QVERIFY(read_all(chosen + QStringLiteral(".zr50")).contains("expect frame from-menu.frame"));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("from-menu.frame"))));
        QCOMPARE(f.window->dialogFolders().value(QStringLiteral("session-script")), dir.path());
        QCOMPARE(f.find<QStatusBar>("StatusBar1")->currentMessage(), QStringLiteral("Session saved as from-menu.zr50"));

        QString error;
        const QString nowhere = dir.filePath(QStringLiteral("no-such-folder/s.zr50"));
        QVERIFY(!f.window->sessionScript().save(nowhere, error));
        QVERIFY2(error.contains(nowhere), qPrintable(error));
        QVERIFY(!QFile::exists(nowhere));
    }

private:
    WindowFixture f;
    QTemporaryDir dir;
    QString scriptPath;
    QByteArray script;
    QByteArray errors;
};

QTEST_MAIN(SessionScriptTest)
#include "session_script_test.moc"
