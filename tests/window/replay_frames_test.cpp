// The window's replay shows the frames zr50-run draws for the same log: the same script with
// `replay FILE` run by zr50-sim --script and by zr50-run, at several points of the example
// flight, its end included.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "script_output.h"

namespace {

const QString FLIGHT = QStringLiteral(ZR50_SOURCE_DIR "/docs/flights/climb-and-descent.csv");

// Event points after ON at which both take a frame: the splash's end, on the ground, climbing,
// over the top, descending, and after the last fix (the flight is 16 min, 19,200 cycles).
constexpr int RUNS[] = {80, 400, 2400, 4000, 8000, 19400};

}  // namespace

class ReplayFramesTest : public QObject {
    Q_OBJECT

private slots:
    void windowReplayShowsTheFramesOfZr50Run()
    {
        QByteArray script = "replay " + QFile::encodeName(FLIGHT) + "\non\n";
        for (const int run : RUNS) {
            script += "run " + QByteArray::number(run) + "\nframe\n";
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString script_path = dir.filePath(QStringLiteral("replay.txt"));
        QFile file(script_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();

        QProcess sim;
        sim.start(QStringLiteral(ZR50_SIM_PATH), {QStringLiteral("--no-settings"), QStringLiteral("--unpaced"), QStringLiteral("--script"), script_path});
        QVERIFY(sim.waitForFinished(90000));
        QVERIFY2(sim.exitCode() == 0, sim.readAllStandardError().constData());
        const QStringList window = frames_of(sim.readAllStandardOutput());

#ifndef ZR50_RUN_PATH
        QSKIP("zr50-run is not part of this build; nothing to compare the window with");
#else
        QProcess runner;
        runner.start(QStringLiteral(ZR50_RUN_PATH), {script_path});
        QVERIFY(runner.waitForFinished(90000));
        QVERIFY2(runner.exitCode() == 0, runner.readAllStandardError().constData());
        const QStringList drawn = frames_of(runner.readAllStandardOutput());
        QCOMPARE(window.size(), drawn.size());
        for (qsizetype i = 0; i < drawn.size(); ++i) {
            QVERIFY2(window[i] == drawn[i], qPrintable(QStringLiteral("frame %1 after %2 more event points differs:\nwindow\n%3\nzr50-run\n%4")
                                                          .arg(i).arg(RUNS[i]).arg(window[i], drawn[i])));
        }
        // The flight shows: the climb's altitude is not the ground's.
        QVERIFY(drawn[1] != drawn[2]);
        QVERIFY(drawn[2] != drawn[3]);
#endif
    }
};

QTEST_MAIN(ReplayFramesTest)
#include "replay_frames_test.moc"
