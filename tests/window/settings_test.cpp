// The window remembers how it was set up: closed and started again in a home of its own it comes
// back at the same zoom, place, speed and line settings; --no-settings writes nothing; a settings
// file of random bytes starts the window with its defaults and a note; a remembered serial device
// that is gone shows in the caption instead of being opened.
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "controls/source_strip.h"
#include "serial/comm_window_menu.h"
#include "serial/serial_output.h"
#include "window/command_line.h"
#include "window/window_setup.h"
#include "window_fixture.h"

namespace {

struct Run {
    int status = -1;
    QByteArray err;
    QSize shot;  // the window's size in its screenshot
};

}  // namespace

class SettingsTest final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;  // XDG_CONFIG_HOME of the programs started here
    WindowFixture f;

    QString settingsFile() const { return m_home.filePath(QStringLiteral("zr50sim/zr50-sim.conf")); }

    // zr50-sim with `arguments`, closing itself after a screenshot.
    Run start(const QStringList& arguments, const QString& platform = {})
    {
        const QString script = m_home.filePath(QStringLiteral("shot.zr50"));
        const QString shot = m_home.filePath(QStringLiteral("shot.png"));
        QFile::remove(shot);
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly)) {
            qFatal("cannot write %s", qPrintable(script));
        }
        file.write("screenshot " + shot.toUtf8() + "\n");
        file.close();
        QProcess sim;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
        if (!platform.isEmpty()) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        }
        sim.setProcessEnvironment(env);
        sim.start(QStringLiteral(ZR50_SIM_PATH), arguments + QStringList{QStringLiteral("--script"), script});
        Run run;
        if (!sim.waitForFinished(60000)) {
            sim.kill();
            sim.waitForFinished();
            return run;
        }
        run.status = sim.exitCode();
        run.err = sim.readAllStandardError();
        run.shot = QImage(shot).size();
        return run;
    }

    QVariant saved(const char* key) const
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        return settings.value(QString::fromLatin1(key));
    }

private slots:
    void init() { QDir(m_home.filePath(QStringLiteral("zr50sim"))).removeRecursively(); }
    void cleanup() { f.close(); }

    void closedAndStartedAgainItComesBackAsItWas()
    {
        const Run first = start({QStringLiteral("--zoom"),
                                 QStringLiteral("1.5"),
                                 QStringLiteral("--speed"),
                                 QStringLiteral("10"),
                                 QStringLiteral("--line"),
                                 QStringLiteral("4800,7E1")});
        QVERIFY2(first.status == 0, first.err.constData());
        QCOMPARE(first.shot, QSize(932, 651));
        QVERIFY(QFile::exists(settingsFile()));
        {
            // As if the user had moved the window before closing it.
            QSettings settings(settingsFile(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("window/x"), 40);
            settings.setValue(QStringLiteral("window/y"), 30);
        }

        const Run second = start({});
        QVERIFY2(second.status == 0, second.err.constData());
        QVERIFY2(!second.err.contains("note:"), second.err.constData());
        QCOMPARE(second.shot, first.shot);
        QCOMPARE(saved("window/zoom").toDouble(), 1.5);
        QCOMPARE(saved("window/x").toInt(), 40);
        QCOMPARE(saved("window/y").toInt(), 30);
        QCOMPARE(saved("replay/speed").toInt(), 10);
        QCOMPARE(saved("serial/line").toString(), QStringLiteral("4800,7E1"));
    }

    // On a laptop's screen (1366 x 768) zoom 3 does not fit: the window opens at the largest zoom
    // that does, 1.5, and says so in one line, whether the zoom came from the command line or
    // from the remembered set-up.
    void aZoomThatDoesNotFitTheScreenIsRefusedWithANote_data()
    {
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<QByteArray>("note");
        QTest::newRow("--zoom 3") << false
                                  << QByteArray(
                                         "zr50-sim: note: --zoom 3 does not fit the screen's free 1366 x 768 "
                                         "pixels; the window opens at 1.5 x\n");
        QTest::newRow("remembered zoom 3") << true
                                           << QByteArray(
                                                  "zr50-sim: note: the remembered zoom 3 does not fit the "
                                                  "screen's free 1366 x 768 pixels; the window opens at 1.5 x\n");
    }

    void aZoomThatDoesNotFitTheScreenIsRefusedWithANote()
    {
        QFETCH(bool, remembered);
        QFETCH(QByteArray, note);
        const QString screen = m_home.filePath(QStringLiteral("laptop.json"));
        QFile config(screen);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(
            R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        config.close();
        if (remembered) {
            QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("zr50sim"))));
            QSettings settings(settingsFile(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("format"), 1);
            settings.setValue(QStringLiteral("window/zoom"), 3);
        }
        const QStringList zoom =
            remembered ? QStringList() : QStringList{QStringLiteral("--zoom"), QStringLiteral("3")};
        const Run run = start(zoom, QStringLiteral("offscreen:configfile=") + screen);
        QVERIFY2(run.status == 0, run.err.constData());
        QCOMPARE(run.shot, QSize(932, 651));
        QVERIFY2(run.err.contains(note), run.err.constData());
        QCOMPARE(run.err.count("note:"), 1);
    }

    void noSettingsWritesNothing()
    {
        const Run run = start({QStringLiteral("--no-settings"), QStringLiteral("--zoom"), QStringLiteral("2")});
        QVERIFY2(run.status == 0, run.err.constData());
        QCOMPARE(run.shot, QSize(1242, 868));
        QVERIFY(!QFile::exists(settingsFile()));
        QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("zr50sim"))));
    }

    void aFileOfRandomBytesStartsTheDefaultsWithANote()
    {
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("zr50sim"))));
        QByteArray noise(2048, '\0');
        QRandomGenerator generator(7);
        for (char& byte : noise) {
            byte = static_cast<char>(generator.bounded(256));
        }
        QFile file(settingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(noise);
        file.close();
        const Run run = start({});
        QVERIFY2(run.status == 0, run.err.constData());
        QCOMPARE(run.shot, QSize(621, 434));
        QVERIFY2(run.err.contains("zr50-sim: note: the settings file " + settingsFile().toUtf8()), run.err.constData());
    }

    // A later version's settings survive a start and a close byte for byte, beside the file this
    // version writes, and the note says where they are.
    void aLaterVersionsSettingsSurviveAStartAndClose()
    {
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("zr50sim"))));
        const QByteArray later("[General]\nformat=2\n[window]\nzoom=2\nlayout=wide\n[replay]\nspeed=30\n");
        QFile file(settingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(later);
        file.close();
        const Run run = start({});
        QVERIFY2(run.status == 0, run.err.constData());
        const QString aside = settingsFile() + QStringLiteral(".newer-version");
        QVERIFY2(run.err.contains("zr50-sim: note: the settings file " + settingsFile().toUtf8() +
                                  " is a later version's (it is format 2, newer than this version's 1); it is kept "
                                  "as " +
                                  aside.toUtf8() + " and the window starts as new\n"),
                 run.err.constData());
        QCOMPARE(run.shot, QSize(621, 434));  // zoom 1: the later file's zoom was not taken
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), later);
        QCOMPARE(saved("format").toInt(), 1);
        QVERIFY(!QSettings(settingsFile(), QSettings::IniFormat).contains(QStringLiteral("window/layout")));
    }

    // A FIFO where the settings file would be is neither read (that would wait for a writer for
    // ever) nor replaced at close.
    void aFifoInPlaceOfTheSettingsIsLeftAlone()
    {
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("zr50sim"))));
        QVERIFY(::mkfifo(QFile::encodeName(settingsFile()).constData(), 0600) == 0);
        const Run run = start({});
        QVERIFY2(run.status == 0, run.err.constData());
        QVERIFY2(run.err.contains("the settings file " + settingsFile().toUtf8() + ": it is a FIFO, not a file"),
                 run.err.constData());
        QVERIFY(!QFileInfo(settingsFile()).isFile());
        QFile::remove(settingsFile());
    }

    // A set-up that cannot be saved (a file stands where its folder would be) is said in the strip
    // at start; at close a note says it again.
    void aSetupThatCannotBeSavedShowsInTheStrip()
    {
        f.open();
        const QString blocker = m_home.filePath(QStringLiteral("blocker"));
        QFile block(blocker);
        QVERIFY(block.open(QIODevice::WriteOnly));
        block.close();
        QSettings settings(blocker + QStringLiteral("/zr50-sim.conf"), QSettings::IniFormat);
        show_settings_write_failure(*f.window, settings);
        const QString strip = f.find<SourceStrip>("sourceStrip")->text();
        QVERIFY2(strip.startsWith(QStringLiteral("Settings cannot be saved: ")) && strip.contains(blocker),
                 qPrintable(strip));
    }

    // A device remembered from an earlier run that is no longer there is not opened: the caption
    // says it is not found.
    void aRememberedDeviceThatIsGoneShowsInTheCaption()
    {
        f.open();
        WindowSetup setup;
        setup.serialDestination = QStringLiteral("/dev/zr50-gone-adapter");
        apply_window_setup(*f.window, setup, SimOptions{});
        const SerialOutput& output = f.window->commWindowMenu().output();
        QCOMPARE(output.destination(), SerialOutput::Destination::Device);
        QVERIFY(output.line().state() != SerialLine::State::Open);
        const QString caption = f.find<QGroupBox>("GroupBox1")->title();
        QVERIFY2(caption.contains(QStringLiteral("\u2715")) && caption.contains(QStringLiteral("not found")),
                 qPrintable(caption));
        // And it is remembered as chosen, for when the adapter is back.
        QCOMPARE(window_setup_of(*f.window).serialDestination, setup.serialDestination);
    }

    // What the command line names wins over the remembered value, and the rest is still applied.
    void theCommandLineWinsOverTheSettings()
    {
        f.open();
        WindowSetup setup;
        setup.zoom = 2.0;
        setup.replaySpeed = 30;
        SimOptions options;
        options.zoom = 1.5;
        options.given.insert(QStringLiteral("zoom"));
        apply_window_setup(*f.window, setup, options);
        QCOMPARE(f.window->zoom(), 1.5);
        QCOMPARE(f.window->driver().speed(), 30);
    }
};

QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
