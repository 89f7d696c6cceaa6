// End to end: zr50-sim started as a program on a virtual X server opens its window, runs at its
// own pace, and shows on its LCD exactly what zr50-run draws for the same clicks.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "script_output.h"

namespace {

// Splash, then flight pages, the knob, the menu, with the sensors moved: several different screens.
const QByteArray SCRIPT = R"(# the same clicks for both programs
slider pressure 2400
slider vsi 2100
slider oat 2600
on
run 40
frame
run 40
frame
key f2
run 2
frame
key cw
run 3
frame
key select
run 2
frame
key cw
run 2
frame
)";

}  // namespace

class XvfbTest : public QObject {
    Q_OBJECT

private slots:
    void windowOnXShowsWhatTheRunnerDraws()
    {
        const QString xvfb_run = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfb_run.isEmpty()) {
            QSKIP("xvfb-run is not installed (Debian package xvfb); the window cannot be started on X here");
        }
#ifndef ZR50_RUN_PATH
        QSKIP("zr50-run is not part of this build; nothing to compare the window with");
#else
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString script_path = dir.filePath(QStringLiteral("clicks.txt"));
        const QString sim_script_path = dir.filePath(QStringLiteral("clicks_and_screenshot.txt"));
        const QString screenshot = dir.filePath(QStringLiteral("window.png"));
        {
            QFile script(script_path);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(SCRIPT);
            // The window's own command, which zr50-run does not know.
            QFile sim_script(sim_script_path);
            QVERIFY(sim_script.open(QIODevice::WriteOnly));
            sim_script.write(SCRIPT + "screenshot " + screenshot.toUtf8() + "\n");
        }

        QProcess sim;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Only read by sanitizer builds: the X platform brings in libraries with leaks of their own.
        env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=" ZR50_LSAN_SUPPRESSIONS));
        sim.setProcessEnvironment(env);
        sim.start(xvfb_run, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
                             QStringLiteral(ZR50_SIM_PATH), QStringLiteral("--script"), sim_script_path});
        QVERIFY2(sim.waitForFinished(90000), "zr50-sim did not finish");
        const QByteArray sim_err = sim.readAllStandardError();
        QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
        QVERIFY2(sim.exitCode() == 0, sim_err.constData());

        QProcess runner;
        runner.start(QStringLiteral(ZR50_RUN_PATH), {script_path});
        QVERIFY(runner.waitForFinished(60000));
        QCOMPARE(runner.exitCode(), 0);

        const QStringList shown = frames_of(sim.readAllStandardOutput());
        const QStringList drawn = frames_of(runner.readAllStandardOutput());
        QCOMPARE(shown.size(), 6);
        QCOMPARE(drawn.size(), 6);
        for (int i = 0; i < shown.size(); ++i) {
            QVERIFY2(shown[i].count(QLatin1Char('#')) > 20, qPrintable(QStringLiteral("frame %1 is blank").arg(i + 1)));
            QVERIFY2(shown[i] == drawn[i], qPrintable(QStringLiteral("frame %1 differs:\nwindow\n%2\nzr50-run\n%3").arg(i + 1).arg(shown[i], drawn[i])));
        }
        QVERIFY(shown[1] != shown[2]);  // the clicks did change the screen

        const QImage window(screenshot);
        QCOMPARE(window.size(), QSize(621, 404));
#endif
    }
};

QTEST_MAIN(XvfbTest)
#include "xvfb_test.moc"
