// zr50-sim: the simulator window. Without arguments it opens the window and runs until the window
// is closed. For tests, screenshots and measurements, --script FILE works the window from a
// scenario script (see script_runner.h) and --unpaced lets its cycles run as fast as they can.
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>
#include <exception>
#include <memory>

#include "script_runner.h"
#include "pcmain.h"

namespace {

int run(QApplication& app)
{
    QCommandLineParser options;
    options.addHelpOption();
    const QCommandLineOption script_option(QStringLiteral("script"), QStringLiteral("Work the window from a scenario script."),
                                           QStringLiteral("FILE"));
    const QCommandLineOption unpaced_option(QStringLiteral("unpaced"),
                                            QStringLiteral("Run the cycles as fast as they go instead of 20 a second."));
    options.addOption(script_option);
    options.addOption(unpaced_option);
    options.process(app);

    TForm1 Form1;
    if (options.isSet(unpaced_option)) {
        Form1.driver().setPaced(false);
    }

    std::unique_ptr<ScriptRunner> script;
    if (options.isSet(script_option)) {
        QFile file(options.value(script_option));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "zr50-sim: cannot read %s\n", qPrintable(file.fileName()));
            return 2;
        }
        script = std::make_unique<ScriptRunner>(Form1, QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')));
        script->start();
    }

    Form1.show();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zr50-sim"));

    // The title bar and task switcher show the menu's icon; Wayland matches the menu entry by id.
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size));
    }
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zr50sim.Simulator"));

    // Whatever escapes start-up or the event loop is shown to the user before the program ends.
    try {
        return run(app);
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("zr50-sim"), QString::fromLocal8Bit(error.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("zr50-sim"), QStringLiteral("Unknown error"));
    }
    return 1;
}
