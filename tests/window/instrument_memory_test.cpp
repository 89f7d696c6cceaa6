// The window's "Zero VSI at rest" and its memory: the action presses the instrument's keys until the
// zero is captured at the sensor's rest, with the VSI slider there; while off it refuses in the
// status bar; a replay on an unzeroed instrument makes the strip offer it, and a click on the
// offer zeroes; the Sensors dialog says "not zeroed" until then. Across program runs the zero is
// kept in the window's settings: a second window replays a flight with the VSI following it, as
// zr50-run does with that memory; --no-settings keeps nothing; a damaged memory is a first run
// and a note; `zero vsi` while off refuses with zr50-run's very line.
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

#include "controls/instrument_controls.h"
#include "controls/sensors_dialog.h"
#include "controls/source_controls.h"
#include "controls/source_strip.h"
#include "core/instrument/instrument_memory.h"
#include "core/sensors/sensor_model.h"
#include "device/settings.h"
#include "measure/measurements.h"
#include "script_output.h"
#include "ui/screens.h"
#include "window_fixture.h"

namespace {

// Two kinds of test share this class. Some drive a window inside the test process and read the
// instrument's own globals, such as settings.vsi_zero_count and key_pending, to see what the
// action did. The others run zr50-sim and zr50-run as child processes on short scripts and compare
// their exit status, messages and drawn frames. The child processes share one configuration
// folder, m_home, so a test that depends on the saved settings empties or prepares that folder
// first.
constexpr int32_t REST = SensorModelSettings{}.vsi_rest_count;
const QString FLIGHT = QStringLiteral(ZR50_SOURCE_DIR "/docs/flights/climb-and-descent.csv");

// The status stays -1, with both outputs empty, when the program could not be started or did not
// finish in time. A comparison with 0 or 2 then fails.
struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Writes the script to a temporary file and passes its path as the last argument. `home` becomes
// the child's XDG_CONFIG_HOME, which keeps its settings away from the user's own. The temporary
// folder is deleted on return, by which time the child has ended.
Run run_program(const QString& program, const QStringList& args, const QByteArray& script, const QString& home)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("script.zr50"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    // Closing writes out the buffered script before the child opens it.
    file.close();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    process.setProcessEnvironment(env);
    process.start(program, args + QStringList{path});
    Run run;
    if (!process.waitForFinished(90000)) {
        process.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while its
        // child still runs.
        process.waitForFinished();
        return run;
    }
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// --script has to stay the last option, because run_program() appends the script's path right
// after it.
Run window(const QStringList& options, const QByteArray& script, const QString& home)
{
    return run_program(QStringLiteral(ZR50_SIM_PATH),
                       options + QStringList{QStringLiteral("--unpaced"), QStringLiteral("--script")},
                       script,
                       home);
}

}  // namespace

class InstrumentMemoryTest final : public QObject {
    Q_OBJECT

private:
    WindowFixture f;
    // Belongs to the test object, not to a single test, so settings saved by one test are still
    // there for the next.
    QTemporaryDir m_home;

    InstrumentControls& instrument() const { return f.window->instrument(); }
    SourceStrip* strip() const { return f.find<SourceStrip>("sourceStrip"); }
    // The place where a child started with m_home as its configuration folder keeps its settings;
    // it has to match the folder and file name the program uses.
    QString settingsFile() const { return m_home.filePath(QStringLiteral("zr50sim/zr50-sim.conf")); }

private slots:
    // The window opens with the instrument off. Tests that need it running call
    // switchOnAndRunFirstCycle() themselves, and the refusal test relies on its being off.
    void init()
    {
        f.open();
        f.stopBlinkTimer();
    }
    void cleanup() { f.close(); }

    void theFaceMenuZeroesTheVsiAtRestThroughTheInstrumentsKeys()
    {
        // Moves the slider away from rest first, so that finding it at REST later proves that the
        // action moved it.
        f.find<QSlider>("TrackBar3")->setValue(3000);
        f.switchOnAndRunFirstCycle();
        QVERIFY(f.window->faceMenu()->actions().contains(instrument().zeroVsiAction()));
        instrument().zeroVsiAction()->trigger();
        QVERIFY(instrument().isZeroing());
        // Checked before any stepping: the slider goes to rest as soon as the action is triggered,
        // ahead of the capture.
        QCOMPARE(f.find<QSlider>("TrackBar3")->value(), REST);
        QCOMPARE(key_pending, KEY_SELECT);  // the first key, at once
        QVERIFY(f.stepUntilZeroed());
        QCOMPARE(instrument().zeroing().state(), VsiZeroing::State::Done);
        QCOMPARE(settings.vsi_zero_count, static_cast<uint32_t>(REST));
        QVERIFY(current_screen == &screen_flight);
        // The count is written out here, which also ties REST, taken from the sensor model's
        // defaults, to 2048.
        QCOMPARE(f.find<QStatusBar>("StatusBar1")->currentMessage(), QStringLiteral("VSI zeroed at rest: count 2048"));
    }

    void whileOffItRefusesInTheStatusBar()
    {
        instrument().zeroVsiAction()->trigger();
        QVERIFY(!instrument().isZeroing());
        // Besides the message, a refusal must leave no trace: no key pressed and no zero stored.
        QCOMPARE(key_pending, KEY_NONE);
        QCOMPARE(f.find<QStatusBar>("StatusBar1")->currentMessage(),
                 QStringLiteral("Cannot zero the VSI while the instrument is off; expected on first."));
        QCOMPARE(settings.vsi_zero_count, 0u);
    }

    void aReplayOnAnUnzeroedInstrumentOffersTheActionAndAClickZeroes()
    {
        f.switchOnAndRunFirstCycle();
        QString error;
        QVERIFY2(f.window->sources().start(SourceKind::Replay, FLIGHT, error), qPrintable(error));
        QTRY_COMPARE(strip()->offer(), InstrumentControls::offerText());
        QCOMPARE(strip()->offer(), QStringLiteral("VSI not zeroed: Zero VSI at rest"));
        QVERIFY(strip()->text().startsWith(QStringLiteral("0:00:")));  // the replay's state stays
        // Clicks inside the offer's own rectangle, since the strip shows the replay's state beside
        // it.
        QTest::mouseClick(strip(), Qt::LeftButton, {}, strip()->offerRect().center());
        QVERIFY(instrument().isZeroing());
        QVERIFY(f.stepUntilZeroed());
        QCOMPARE(settings.vsi_zero_count, static_cast<uint32_t>(REST));
        // The offer goes away without a further click, but only once the event loop has run, hence
        // the retrying comparison.
        QTRY_COMPARE(strip()->offer(), QString());
    }

    void theSensorsDialogSaysNotZeroedUntilTheZeroIsCaptured()
    {
        f.switchOnAndRunFirstCycle();
        SensorsDialog& dialog = f.window->sensors();
        dialog.show();
        dialog.refresh();
        auto* box = dialog.findChild<QDoubleSpinBox*>(QStringLiteral("vsiBox"));
        QVERIFY(box != nullptr);
        // The words are visible only in the spin box's inner line edit, as value() can return
        // nothing but a number.
        QCOMPARE(box->findChild<QLineEdit*>()->text(), QStringLiteral("not zeroed"));
        dialog.findChild<QPushButton*>(QStringLiteral("zeroVsiButton"))->click();
        QVERIFY(f.stepUntilZeroed());
        dialog.refresh();
        // At rest against its own zero: level.
        QVERIFY(box->findChild<QLineEdit*>()->text() != QStringLiteral("not zeroed"));
        // QCOMPARE's tolerance for doubles is relative, so against 0.0 it accepts nothing but an
        // exact zero.
        QCOMPARE(qAbs(box->value()), 0.0);
        dialog.setInput(500, SensorUnit::FeetPerMinute);
        dialog.refresh();
        // The 500 ft/min set as input reads back unchanged only if the dialog measures from the
        // captured zero.
        QCOMPARE(box->value(), 500.0);
        dialog.hide();
    }

    void forgettingTheMemoryIsAFirstRun()
    {
        f.switchOnAndRunFirstCycle();
        instrument().zeroVsiAction()->trigger();
        QVERIFY(f.stepUntilZeroed());
        // Makes sure that there is a zero to forget; without it the comparison below could pass
        // with nothing done.
        QVERIFY(instrument_vsi_zeroed());
        instrument().forgetMemoryAction()->trigger();
        QCOMPARE(instrument_memory_now(), FIRST_RUN_MEMORY);
    }

    // ---- across program runs ----

    void aSecondWindowKeepsTheZeroAndTheVsiFollowsTheReplay()
    {
        // Starts from no settings at all, so the zero read back below can only come from this
        // first run.
        QDir(m_home.filePath(QStringLiteral("zr50sim"))).removeRecursively();
        const Run first = window({}, "on\nrun 80\nzero vsi\nrun 20\nclose\n", m_home.path());
        QCOMPARE(first.status, 0);
        QSettings saved(settingsFile(), QSettings::IniFormat);
        const QString memory_text = saved.value(QStringLiteral("instrument/memory")).toString();
        const InstrumentMemoryRead memory = read_instrument_memory(memory_text.toStdString());
        // An empty note means that the saved text was accepted as it stands.
        QCOMPARE(memory.note, std::string());
        QCOMPARE(memory.memory.vsi_zero_count, static_cast<uint32_t>(REST));

        // ON, and the first seconds of the example flight, on the ground.
        const QByteArray replay = "on\nrun 80\nreplay " + QFile::encodeName(FLIGHT) + "\nrun 60\nframe\n";
        const Run second = window({}, replay + "close\n", m_home.path());
        QCOMPARE(second.status, 0);
        QVERIFY2(!second.err.contains("note:"), second.err.constData());
        const QString memory_file = m_home.filePath(QStringLiteral("kept.memory"));
        QFile kept(memory_file);
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.write(memory_text.toUtf8());
        kept.close();
        // zr50-run gets the very text the window saved, through a file, and the same script lines.
        // Its frame must therefore equal the window's; only the runner's script also asks for the
        // dump that is read below.
        const Run runner = run_program(
            QStringLiteral(ZR50_RUN_PATH), {QStringLiteral("--memory"), memory_file}, replay + "dump\n", m_home.path());
        QCOMPARE(runner.status, 0);
        const QStringList shown = frames_of(second.out);
        QCOMPARE(shown.size(), 1);
        // value(0) yields an empty string if the runner drew no frame, so the comparison fails
        // instead of indexing past the end.
        QCOMPARE(shown[0], frames_of(runner.out).value(0));
        // The VSI reads the level replay as level, not as a full-scale descent.
        const qsizetype at = runner.out.indexOf("\nvsi_fpm=");
        QVERIFY(at >= 0);
        // The searched text is 9 characters long, counting its leading newline, so the number
        // starts at `at` + 9. Searching for the end from `at` + 1 skips that leading newline. With
        // `at` 100 and the value -20, the digits start at 109, the newline is at 112 and the
        // length is 3.
        const int fpm = runner.out.mid(at + 9, runner.out.indexOf('\n', at + 1) - at - 9).toInt();
        QVERIFY2(std::abs(fpm) < 200, qPrintable(QString::number(fpm)));

        // Without settings the zero starts at 0, as zr50-run without --memory.
        const Run unset = window({QStringLiteral("--no-settings")}, replay + "close\n", m_home.path());
        QCOMPARE(unset.status, 0);
        const Run plain = run_program(QStringLiteral(ZR50_RUN_PATH), {}, replay, m_home.path());
        QCOMPARE(frames_of(unset.out).value(0), frames_of(plain.out).value(0));
        // Shows that the zero changes the picture; otherwise the equal frames above would prove
        // nothing about the memory.
        QVERIFY(frames_of(plain.out).value(0) != shown[0]);
    }

    void aDamagedMemoryIsAFirstRunAndANote()
    {
        QDir(m_home.filePath(QStringLiteral("zr50sim"))).removeRecursively();
        {
            // The inner block matters: QSettings writes its file at the latest when destroyed,
            // which has to happen before the child starts.
            QSettings settings(settingsFile(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("format"), 1);
            settings.setValue(QStringLiteral("instrument/memory"),
                              QStringLiteral("zr50 instrument memory 1\nvsi_zero_count 99999\n"));
        }
        // A damaged memory does not stop the program: the script runs to its end and the exit
        // status is 0.
        const Run run = window({}, "on\nrun 80\nframe\nclose\n", m_home.path());
        QCOMPARE(run.status, 0);
        QVERIFY2(run.err.contains("zr50-sim: note: the settings file "), run.err.constData());
        QVERIFY2(
            run.err.contains("the instrument's memory was not taken (line 2: 'vsi_zero_count' 99999 is out of range"),
            run.err.constData());
        QSettings settings(settingsFile(), QSettings::IniFormat);
        // Closing the window replaced the damaged text with a valid first-run memory, as this
        // script never zeroes the VSI.
        QCOMPARE(settings.value(QStringLiteral("instrument/memory")).toString().toStdString(),
                 instrument_memory_text(FIRST_RUN_MEMORY));
    }

    void zeroVsiWhileOffRefusesWithTheLineOfZr50Run()
    {
        const Run runner = run_program(QStringLiteral(ZR50_RUN_PATH), {}, "zero vsi\n", m_home.path());
        const Run sim = window({QStringLiteral("--no-settings")}, "zero vsi\n", m_home.path());
        QCOMPARE(runner.status, 2);
        QCOMPARE(sim.status, 2);
        const QByteArray message = "line 1: cannot zero the VSI while the instrument is off; expected on first\n";
        QCOMPARE(runner.err, "zr50-run: " + message);
        // Only the end is compared, so other lines may come before the message in the window's
        // error output, while the runner's must match in full.
        QVERIFY2(sim.err.endsWith("zr50-sim: " + message), sim.err.constData());
    }
};

QTEST_MAIN(InstrumentMemoryTest)
#include "instrument_memory_test.moc"
