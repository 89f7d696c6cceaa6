// File > Save report... writes the report zr50-run writes for the same run: the check-point
// profile run by the same script in the window and in zr50-run gives the same page but for the
// line that names the program and the date.
#include <QAction>
#include <QFile>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "controls/report_controls.h"
#include "core/instrument/instrument.h"
#include "script/script_runner.h"
#include "window/main_window.h"
#include "window/pcmain.h"

namespace {

const QByteArray CHECKPOINTS = ZR50_SOURCE_DIR "/docs/profiles/checkpoints.profile";

// The window's sliders start where zr50-run's inputs do not: set as the profile test sets them.
const QByteArray SCRIPT =
    "on\nrun 80\nslider vsi 2048\nslider oat 2300\nzero vsi\nprofile " + CHECKPOINTS + "\nrun 34400\n";

// The report without the line that names who made it and when.
QByteArray without_made_line(QByteArray html)
{
    const QRegularExpression made(QStringLiteral("<p class=\"made\">[^<]*</p>"));
    return QString::fromUtf8(html).replace(made, QStringLiteral("<p class=\"made\"></p>")).toUtf8();
}

QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QAction* find_action(const QMenuBar& bar, const QString& name)
{
    for (QAction* menu : bar.actions()) {
        if (menu->menu() == nullptr) {
            continue;
        }
        for (QAction* action : menu->menu()->actions()) {
            if (action->objectName() == name) {
                return action;
            }
        }
    }
    return nullptr;
}

}  // namespace

class ReportTest : public QObject {
    Q_OBJECT

private slots:
    void saveReportWritesZr50RunsReport()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString window_path = dir.filePath(QStringLiteral("window.html"));

        firmware_reset_all();
        MainWindow window;
        TForm1& form = window.form();
        form.driver().setPaced(false);
        window.show();
        ScriptRunner runner(form, SCRIPT);
        runner.start();
        // The script closes the window when it has run its last line.
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 60000);
        QCOMPARE(form.report().report().rows().size(), std::size_t{9});

        QAction* save = find_action(*window.menuBar(), QStringLiteral("saveReport"));
        QVERIFY(save != nullptr);
        QCOMPARE(save->text(), QStringLiteral("Save report..."));
        // Without an extension the report is a web page.
        form.setSavePathChooser([&](const QString&, const QString&) { return dir.filePath(QStringLiteral("window")); });
        save->trigger();
        const QByteArray from_window = read_all(window_path);
        QVERIFY2(from_window.contains("9 of 9</strong> holds pass"), from_window.constData());

#ifndef ZR50_RUN_PATH
        QSKIP("zr50-run is not part of this build; nothing to compare the window with");
#else
        const QString script_path = dir.filePath(QStringLiteral("profile.zr50"));
        QFile script(script_path);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(SCRIPT);
        script.close();
        const QString run_path = dir.filePath(QStringLiteral("run.html"));
        QProcess run;
        run.start(QStringLiteral(ZR50_RUN_PATH), {QStringLiteral("--report"), run_path, script_path});
        QVERIFY(run.waitForFinished(60000));
        QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
        const QByteArray from_run = read_all(run_path);
        QVERIFY(from_run.contains("<p class=\"made\">zr50-run "));
        QCOMPARE(without_made_line(from_window), without_made_line(from_run));
#endif
    }

    void aReportThatCannotBeWrittenSaysWhy()
    {
        firmware_reset_all();
        MainWindow window;
        QString error;
        QVERIFY(!window.form().report().save(QStringLiteral("/nonexistent/folder/r.html"), error));
        QVERIFY2(error.startsWith(QStringLiteral("Cannot save the report /nonexistent/folder/r.html: ")),
                 qPrintable(error));
    }
};

QTEST_MAIN(ReportTest)
#include "report_test.moc"
