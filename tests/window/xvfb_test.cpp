// End to end: zr50-sim started as a program on a virtual X server opens its window, runs at its
// own pace, and shows on its LCD exactly what zr50-run draws for the same clicks.
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "script_output.h"
#include "xvfb_comparison.h"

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
        XvfbComparison run;
        const QString failure = run_window_and_runner(dir, SCRIPT, {}, QStringLiteral("1280x1024x24"), {}, run);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        const QStringList shown = frames_of(run.window_output);
        const QStringList drawn = frames_of(run.runner_output);
        QCOMPARE(shown.size(), 6);
        QCOMPARE(drawn.size(), 6);
        for (int i = 0; i < shown.size(); ++i) {
            QVERIFY2(shown[i].count(QLatin1Char('#')) > 20, qPrintable(QStringLiteral("frame %1 is blank").arg(i + 1)));
            QVERIFY2(shown[i] == drawn[i], qPrintable(QStringLiteral("frame %1 differs:\nwindow\n%2\nzr50-run\n%3").arg(i + 1).arg(shown[i], drawn[i])));
        }
        QVERIFY(shown[1] != shown[2]);  // the clicks did change the screen

        const QImage window(run.screenshot);
        QCOMPARE(window.size(), QSize(621, 434));
#endif
    }
};

QTEST_MAIN(XvfbTest)
#include "xvfb_test.moc"
