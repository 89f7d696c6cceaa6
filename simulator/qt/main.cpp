// zr50-sim: the simulator window. Without arguments it opens the window and runs until the window
// is closed. For tests, screenshots and measurements, --script FILE works the window from a
// scenario script (see script_runner.h) and --unpaced lets its cycles run as fast as they can.
// The options are listed once, in command_line.cpp.
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QSettings>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>

#include "controls/source_controls.h"
#include "core/text/file_save.h"
#include "core/text/outside_text.h"
#include "script/script_runner.h"
#include "serial/comm_window_menu.h"
#include "serial/serial_output.h"
#include "window/command_line.h"
#include "window/main_window.h"
#include "window/pcmain.h"
#include "window/window_setup.h"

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
        std::printf("%s %s\n",
                    qPrintable(QCoreApplication::applicationName()),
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

// SIGINT and SIGTERM end the event loop as closing the window does, so everything is let go of
// in order (X-Plane is told to stop sending); main() then ends by the same signal, as before.
// The handler only writes the signal's number to a socket the event loop watches.
class StopSignals {
public:
    StopSignals()
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_fds) != 0) {
            return;
        }
        m_notifier = std::make_unique<QSocketNotifier>(s_fds[1], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            unsigned char number = 0;
            if (::read(s_fds[1], &number, 1) == 1 && m_received == 0) {
                m_received = number;
                QCoreApplication::quit();
            }
        });
        for (const int number : {SIGINT, SIGTERM}) {
            std::signal(number, on_signal);
        }
    }
    ~StopSignals()
    {
        for (const int number : {SIGINT, SIGTERM}) {
            std::signal(number, SIG_DFL);
        }
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal that ended the event loop, 0 if none.
    int received() const { return m_received; }

private:
    static void on_signal(int number)
    {
        const auto byte = static_cast<unsigned char>(number);
        [[maybe_unused]] const ssize_t written = ::write(s_fds[0], &byte, 1);
    }

    static inline int s_fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_received = 0;
};
// The window's set-up from its settings file, unless --no-settings; problems are notes only.
// `save` says whether the file may be written at close.
WindowSetup remembered_setup(const SimOptions& options, bool& save)
{
    save = !options.noSettings;
    if (options.noSettings) {
        return WindowSetup{};
    }
    QStringList notes;
    save = set_aside_unreadable_settings(window_settings_path(), notes);
    WindowSetup setup;
    if (save) {
        QSettings settings(window_settings_path(), QSettings::IniFormat);
        setup = read_window_setup(settings, notes);
    }
    for (const QString& note : notes) {
        std::fprintf(stderr, "zr50-sim: note: %s\n", qPrintable(note));
    }
    return setup;
}

// `signal_ends_cleanly`: a script's `run forever` was running, which a stop signal ends as in
// zr50-run, with status 0.
int run(const SimOptions& options, bool& signal_ends_cleanly)
{
    // The menu bar over the instrument's area; Form1 is the area, as it always was.
    MainWindow window;
    TForm1& Form1 = window.form();
    bool save_settings = false;
    for (const QString& note : apply_window_setup(Form1, remembered_setup(options, save_settings), options)) {
        std::fprintf(stderr, "zr50-sim: note: %s\n", qPrintable(note));
    }
    if (options.unpaced) {
        Form1.driver().setPaced(false);
    }

    // A log that cannot be read ends the program as a bad script does; a busy port does not:
    // the window opens and its strip says why the feed is not running.
    // A host that cannot be found opens the window with the reason in the strip, as a busy port does.
    QString source_error;
    if (options.source) {
        const SourceKind kind = *options.source;
        const bool live = source_kind_row(kind).timing == SourceTiming::Live;
        if (live) {
            Form1.sources().setAddress(kind, options.sourceText);
        }
        if (!Form1.sources().start(kind, options.sourceText, source_error) && !live) {
            std::fprintf(stderr, "zr50-sim: %s\n", qPrintable(source_error));
            return 2;
        }
    }

    std::unique_ptr<ScriptRunner> script;
    if (!options.script.isEmpty()) {
        QFile file(options.script);
        if (!file.open(QIODevice::ReadOnly)) {
            // zr50-run's words for a script it cannot open.
            std::fprintf(stderr,
                         "zr50-sim: cannot open script %s: %s; expected a readable script file\n",
                         quote_path(file.fileName().toStdString()).c_str(),
                         qPrintable(file.errorString()));
            return 2;
        }
        script = std::make_unique<ScriptRunner>(Form1, file.readAll());
        script->start();
    }

    window.show();
    // Known while the window is open, not only in a note at close: its set-up will not be kept.
    if (save_settings) {
        QSettings settings(window_settings_path(), QSettings::IniFormat);
        show_settings_write_failure(Form1, settings);
    }
    const int status = QApplication::exec();
    signal_ends_cleanly = script && script->runsForever();
    if (save_settings) {
        QSettings settings(window_settings_path(), QSettings::IniFormat);
        write_window_setup(settings, window_setup_of(Form1));
        if (settings.status() != QSettings::NoError) {
            std::fprintf(
                stderr, "zr50-sim: note: the settings file %s cannot be written\n", qPrintable(settings.fileName()));
        }
    }
    return status;
}

}  // namespace

int main(int argc, char* argv[])
{
    hold_closed_standard_streams();
    // QSettings keeps the window's set-up under these names (~/.config/zr50sim/zr50-sim.conf).
    QCoreApplication::setOrganizationName(QStringLiteral("zr50sim"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("zr50sim.org"));
    QCoreApplication::setApplicationName(QStringLiteral("zr50-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZR50_VERSION));
    SimOptions options;
    bool run_window = false;
    if (const int status = read_command_line(argc, argv, options, run_window); !run_window) {
        return status;
    }

    // Qt asks the accessibility bus once, at start or when the bus appears, whether a screen
    // reader runs, and never again: a window opened before Orca was switched on stayed unseen by
    // it. Always on, the window joins the bus as soon as there is one; while nothing listens it
    // sends nothing (the bus tells each program which events have listeners).
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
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
        StopSignals stop;
        bool signal_ends_cleanly = false;
        const int status = run(options, signal_ends_cleanly);
        if (stop.received() != 0 && !signal_ends_cleanly) {
            std::signal(stop.received(), SIG_DFL);
            std::raise(stop.received());
        }
        return status;
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("zr50-sim"), QString::fromLocal8Bit(error.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("zr50-sim"), QStringLiteral("Unknown error"));
    }
    return 1;
}
