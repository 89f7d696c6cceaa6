// zr50-sim: the simulator window. Without arguments it opens the window and runs until the window
// is closed. For tests, screenshots and measurements, --script FILE works the window from a
// scenario script (see script_runner.h) and --unpaced lets its cycles run as fast as they can.
// The options are listed once, in command_line.cpp.
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>
#include <exception>
#include <memory>

#include "comm_window_menu.h"
#include "command_line.h"
#include "pcmain.h"
#include "script_runner.h"
#include "source_controls.h"
#include "serial_output.h"

namespace {

// The command line is read before the window's application exists, so --help, --version and a
// bad option need no display. Qt's own settings then come from the environment (QT_QPA_PLATFORM,
// QT_SCALE_FACTOR), not from arguments.
int read_command_line(int argc, char* argv[], SimOptions& options, bool& run_window)
{
    run_window = false;
    const QCoreApplication app(argc, argv);
    const CommandLineResult parsed = parse_command_line(QCoreApplication::arguments(), options);
    switch (parsed.outcome) {
    case CommandLineOutcome::Help:
        std::fputs(qPrintable(parsed.usage), stdout);
        return 0;
    case CommandLineOutcome::Version:
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    case CommandLineOutcome::Error:
        std::fprintf(stderr, "zr50-sim: %s\n%s", qPrintable(parsed.error), qPrintable(parsed.usage));
        return 2;
    case CommandLineOutcome::Run:
        break;
    }
    run_window = true;
    return 0;
}

int run(const SimOptions& options)
{
    TForm1 Form1;
    Form1.setZoom(options.zoom);
    Form1.driver().setSpeed(options.speed);
    if (options.unpaced) {
        Form1.driver().setPaced(false);
    }
    Form1.commWindowMenu().output().startFromCommandLine(options.serial, options.line);

    // A log that cannot be read ends the program as a bad script does; a busy port does not:
    // the window opens and its strip says why the feed is not running.
    QString source_error;
    if (!options.replay.isEmpty() && !Form1.sources().startReplay(options.replay, source_error)) {
        std::fprintf(stderr, "zr50-sim: %s\n", qPrintable(source_error));
        return 2;
    }
    if (!options.feed.isEmpty()) {
        Form1.sources().setFeedAddress(options.feed);
        Form1.sources().startFeed(options.feed, source_error);
    }

    std::unique_ptr<ScriptRunner> script;
    if (!options.script.isEmpty()) {
        QFile file(options.script);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "zr50-sim: cannot read %s\n", qPrintable(file.fileName()));
            return 2;
        }
        script = std::make_unique<ScriptRunner>(Form1, file.readAll());
        script->start();
    }

    Form1.show();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("zr50-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZR50_VERSION));
    SimOptions options;
    bool run_window = false;
    if (const int status = read_command_line(argc, argv, options, run_window); !run_window) {
        return status;
    }

    const QApplication app(argc, argv);

    // The title bar and task switcher show the menu's icon; Wayland matches the menu entry by id.
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size));
    }
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zr50sim.Simulator"));

    // Whatever escapes start-up or the event loop is shown to the user before the program ends.
    try {
        return run(options);
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("zr50-sim"), QString::fromLocal8Bit(error.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("zr50-sim"), QStringLiteral("Unknown error"));
    }
    return 1;
}
