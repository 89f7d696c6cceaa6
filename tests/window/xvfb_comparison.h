// The same clicks for zr50-sim on a virtual X server and for zr50-run: the window's script ends
// with a screenshot, and both programs' output is kept for comparing their frames.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// zr50-run is part of the build (the tests skip without it).
#ifdef ZR50_RUN_PATH

struct XvfbComparison {
    QByteArray window_output;
    QByteArray runner_output;
    QString screenshot;  // the whole window after the clicks, a PNG
};

// Runs `script` in both programs: zr50-sim with `window_args` before --script, on an X screen of
// `screen` ("1280x1024x24"), with `scale_factor` as QT_SCALE_FACTOR (none when empty). Returns
// what went wrong, or an empty text.
inline QString run_window_and_runner(const QTemporaryDir& dir, const QByteArray& script, const QStringList& window_args,
                                     const QString& screen, const QString& scale_factor, XvfbComparison& result)
{
    const QString xvfb_run = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    const QString script_path = dir.filePath(QStringLiteral("clicks.txt"));
    const QString window_script_path = dir.filePath(QStringLiteral("clicks_and_screenshot.txt"));
    result.screenshot = dir.filePath(QStringLiteral("window.png"));
    QFile runner_script(script_path);
    QFile window_script(window_script_path);
    if (!runner_script.open(QIODevice::WriteOnly) || !window_script.open(QIODevice::WriteOnly)) {
        return QStringLiteral("cannot write the scripts");
    }
    runner_script.write(script);
    runner_script.close();
    // The window's own command, which zr50-run does not know.
    window_script.write(script + "screenshot " + result.screenshot.toUtf8() + "\n");
    window_script.close();

    QProcess window;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("QT_SCALE_FACTOR"));
    if (!scale_factor.isEmpty()) {
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale_factor);
    }
    // Only read by sanitizer builds: the X platform brings in libraries with leaks of their own.
    env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=" ZR50_LSAN_SUPPRESSIONS));
    // LeakSanitizer's own thread that stops the others crashes at the end of about half the runs
    // of the window on the X platform at QT_SCALE_FACTOR=2 ("Tracer caught signal 11"), a fault of
    // the tool: here the window is compared with zr50-run, and its leaks are looked for by the
    // offscreen tests, which run the same code.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
    window.setProcessEnvironment(env);
    window.start(xvfb_run, QStringList{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 ") + screen,
                                       QStringLiteral(ZR50_SIM_PATH), QStringLiteral("--no-settings")}
                               + window_args + QStringList{QStringLiteral("--script"), window_script_path});
    if (!window.waitForFinished(90000)) {
        return QStringLiteral("zr50-sim did not finish");
    }
    if (window.exitStatus() != QProcess::NormalExit || window.exitCode() != 0) {
        return QStringLiteral("zr50-sim failed: ") + QString::fromLocal8Bit(window.readAllStandardError());
    }
    result.window_output = window.readAllStandardOutput();

    QProcess runner;
    runner.start(QStringLiteral(ZR50_RUN_PATH), {script_path});
    if (!runner.waitForFinished(60000) || runner.exitCode() != 0) {
        return QStringLiteral("zr50-run failed: ") + QString::fromLocal8Bit(runner.readAllStandardError());
    }
    result.runner_output = runner.readAllStandardOutput();
    return {};
}

#endif
