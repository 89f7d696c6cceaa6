// zr50-sim's serial options: --serial and --line in the option table, and the program started as
// it is from a script: `--serial pty` names the pseudo-terminal on standard error at once and
// sends the sentences there; a bad --line stops it with one line and the usage; a missing port
// does not stop the window.
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "pty_receiver.h"
#include "window/command_line.h"

namespace {

QString write_script(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath(QStringLiteral("script.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

void start_offscreen(QProcess& sim, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    sim.setProcessEnvironment(env);
    sim.start(QStringLiteral(ZR50_SIM_PATH), QStringList{QStringLiteral("--no-settings")} + arguments);
}

}  // namespace

class SerialProgramTest : public QObject {
    Q_OBJECT

private slots:
    void serialOptionsAreRead_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("line");
        QTest::newRow("none") << QStringList{} << ""
                              << "9600,8N1";
        QTest::newRow("pty") << QStringList{"--serial", "pty"} << "pty"
                             << "9600,8N1";
        QTest::newRow("device and line") << QStringList{"--serial=/dev/ttyUSB0", "--line", "1200,7e1"} << "/dev/ttyUSB0"
                                         << "1200,7E1";
        QTest::newRow("line alone") << QStringList{"--line", "115200,8O2"} << ""
                                    << "115200,8O2";
    }

    void serialOptionsAreRead()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, serial);
        QFETCH(QString, line);
        SimOptions options;
        const CommandLineResult result = parse_command_line(QStringList{"zr50-sim"} + arguments, options);
        QCOMPARE(int(result.outcome), int(CommandLineOutcome::Run));
        QCOMPARE(options.serial, serial);
        QCOMPARE(QString::fromStdString(format_line_settings(options.line)), line);
    }

    void badLineSettingsAreACommandLineError_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("nine data bits") << "9600,9X1"
                                        << "--line '9600,9X1': data bits must be 7 or 8";
        QTest::newRow("odd baud")
            << "9601,8N1"
            << "--line '9601,8N1': baud rate 9601 is not one of 1200 2400 4800 9600 19200 38400 57600 115200";
        QTest::newRow("no framing")
            << "9600"
            << "--line '9600': line settings look like 9600,8N1: baud rate, data bits, parity, stop bits";
    }

    void badLineSettingsAreACommandLineError()
    {
        QFETCH(QString, value);
        QFETCH(QString, error);
        SimOptions options;
        const CommandLineResult result = parse_command_line({"zr50-sim", "--line", value}, options);
        QCOMPARE(int(result.outcome), int(CommandLineOutcome::Error));
        QCOMPARE(result.error, error);
        QCOMPARE(QString::fromStdString(format_line_settings(options.line)), QStringLiteral("9600,8N1"));
    }

    void programWithBadLineExitsTwoWithOneLineAndUsage()
    {
        QProcess sim;
        start_offscreen(
            sim,
            {QStringLiteral("--serial"), QStringLiteral("pty"), QStringLiteral("--line"), QStringLiteral("9600,9X1")});
        QVERIFY(sim.waitForFinished(30000));
        QCOMPARE(sim.exitCode(), 2);
        const QList<QByteArray> lines = sim.readAllStandardError().split('\n');
        QCOMPARE(lines.first(), QByteArray("zr50-sim: --line '9600,9X1': data bits must be 7 or 8"));
        QVERIFY(lines.size() > 2 && lines[1].startsWith("Usage: "));
        // Refused before anything was opened.
        QVERIFY(
            std::none_of(lines.begin(), lines.end(), [](const QByteArray& l) { return l.startsWith("serial line:"); }));
    }

    // The script runs long enough at ten times the pace (200 cycles a second) for the test to
    // open the pseudo-terminal; what was sent before it did waits in the queue.
    void programNamesItsPseudoTerminalAndSendsThere()
    {
        QTemporaryDir dir;
        const QString script = write_script(dir, "slider pressure 2400\non\nrun 80\nrun 600\nclose\n");
        QProcess sim;
        start_offscreen(sim,
                        {QStringLiteral("--serial"),
                         QStringLiteral("pty"),
                         QStringLiteral("--speed"),
                         QStringLiteral("10"),
                         QStringLiteral("--script"),
                         script});
        QByteArray err;
        const QRegularExpression named(QStringLiteral("(^|\\n)serial line: (/dev/pts/\\d+)\\n"));
        QRegularExpressionMatch match;
        const QDeadlineTimer deadline(30000);
        while (!(match = named.match(QString::fromLocal8Bit(err))).hasMatch() && !deadline.hasExpired() &&
               sim.state() != QProcess::NotRunning) {
            sim.waitForReadyRead(100);
            err += sim.readAllStandardError();
        }
        QVERIFY2(match.hasMatch(), err.constData());
        PtyReceiver receiver(match.captured(2));
        QVERIFY(receiver.isOpen());
        const QByteArray got = receiver.readUntil([](const QByteArray& bytes) { return bytes.count('\r') >= 5; });
        const QList<QByteArray> sentences = got.split('\r');
        QVERIFY2(sentences.size() >= 6, got.constData());
        const QRegularExpression garmin(QStringLiteral("^#AL [+-]\\d{5}T\\+25[0-9A-F]{2}$"));
        for (qsizetype i = 0; i < 5; ++i) {
            QVERIFY2(garmin.match(QString::fromLatin1(sentences[i])).hasMatch(), sentences[i].constData());
        }
        QVERIFY(sim.waitForFinished(60000));
        QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.exitCode(), 0);
    }

    void missingPortDoesNotStopTheWindow()
    {
        QTemporaryDir dir;
        const QString script = write_script(dir, "on\nrun 85\nclose\n");
        QProcess sim;
        start_offscreen(sim,
                        {QStringLiteral("--serial"),
                         QStringLiteral("/dev/ttyZR50-missing"),
                         QStringLiteral("--unpaced"),
                         QStringLiteral("--script"),
                         script});
        QVERIFY(sim.waitForFinished(60000));
        const QByteArray err = sim.readAllStandardError();
        QCOMPARE(sim.exitCode(), 0);
        QVERIFY2(err.contains("zr50-sim: cannot open /dev/ttyZR50-missing: No such file or directory\n"),
                 err.constData());
    }
};

QTEST_MAIN(SerialProgramTest)
#include "serial_program_test.moc"
