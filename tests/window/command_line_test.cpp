// zr50-sim's command line: the option table, and the program's exit status and messages.
#include <QProcess>
#include <QTest>

#include "window/command_line.h"

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void optionsAreReadOrRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("speed");
        QTest::addColumn<QString>("error");
        const auto run = int(CommandLineOutcome::Run);
        const auto bad = int(CommandLineOutcome::Error);
        QTest::newRow("nothing") << QStringList{} << run << 1.0 << 1 << "";
        QTest::newRow("zoom 1.5") << QStringList{"--zoom", "1.5"} << run << 1.5 << 1 << "";
        QTest::newRow("zoom 3, speed 60") << QStringList{"--zoom=3", "--speed", "60"} << run << 3.0 << 60 << "";
        QTest::newRow("zoom 4") << QStringList{"--zoom", "4"} << bad << 1.0 << 1
                                << "--zoom '4': expected 1, 1.5, 2 or 3";
        QTest::newRow("zoom word") << QStringList{"--zoom", "big"} << bad << 1.0 << 1
                                   << "--zoom 'big': expected 1, 1.5, 2 or 3";
        QTest::newRow("speed 3") << QStringList{"--speed", "3"} << bad << 1.0 << 1
                                 << "--speed '3': expected 1, 2, 5, 10, 30 or 60";
        QTest::newRow("unknown") << QStringList{"--frob"} << bad << 1.0 << 1 << "unknown option '--frob'";
        QTest::newRow("missing value") << QStringList{"--zoom"} << bad << 1.0 << 1
                                       << "option '--zoom' is missing its value FACTOR";
        QTest::newRow("value on a switch")
            << QStringList{"--unpaced=yes"} << bad << 1.0 << 1 << "option '--unpaced' takes no value";
        QTest::newRow("stray word") << QStringList{"file"} << bad << 1.0 << 1 << "unexpected argument 'file'";
        QTest::newRow("help") << QStringList{"--help"} << int(CommandLineOutcome::Help) << 1.0 << 1 << "";
        QTest::newRow("version") << QStringList{"--version"} << int(CommandLineOutcome::Version) << 1.0 << 1 << "";
    }

    void optionsAreReadOrRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, outcome);
        QFETCH(double, zoom);
        QFETCH(int, speed);
        QFETCH(QString, error);
        SimOptions options;
        const CommandLineResult result = parse_command_line(QStringList{"zr50-sim"} + arguments, options);
        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(result.error, error);
        QCOMPARE(options.zoom, zoom);
        QCOMPARE(options.speed, speed);
    }

    void xplaneHostIsCheckedAndOneSourceKept_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("xplane");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty is this machine") << QStringList{"--xplane", ""} << "127.0.0.1:49000"
                                               << "";
        QTest::newRow("name alone") << QStringList{"--xplane=sim-pc.local"} << "sim-pc.local:49000"
                                    << "";
        QTest::newRow("port alone") << QStringList{"--xplane", ":49010"} << "127.0.0.1:49010"
                                    << "";
        QTest::newRow("port 0") << QStringList{"--xplane", "sim:0"} << ""
                                << "--xplane: port '0' is out of range: expected 1 to 65535";
        QTest::newRow("blank in name") << QStringList{"--xplane", "my sim"} << ""
                                       << "--xplane: host 'my sim' is not a host name or IPv4 address: expected "
                                          "[HOST][:PORT], such as 127.0.0.1:49000 or sim.local";
        QTest::newRow("with feed") << QStringList{"--xplane", "", "--feed", "5505"} << ""
                                   << "--xplane cannot be used with --feed: the inputs have one source";
        QTest::newRow("with replay") << QStringList{"--replay", "f.igc", "--xplane", ""} << ""
                                     << "--xplane cannot be used with --replay: the inputs have one source";
    }

    void xplaneHostIsCheckedAndOneSourceKept()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, xplane);
        QFETCH(QString, error);
        SimOptions options;
        const CommandLineResult result = parse_command_line(QStringList{"zr50-sim"} + arguments, options);
        QCOMPARE(int(result.outcome), int(error.isEmpty() ? CommandLineOutcome::Run : CommandLineOutcome::Error));
        QCOMPARE(result.error, error);
        QCOMPARE(options.source == SourceKind::Xplane ? options.sourceText : QString(), xplane);
    }

    // Any two source options meet the one-source rule, named as zr50-run names them; an address
    // is checked and kept as its kind writes it, a path as it was given.
    void everySourceOptionKeepsOneSource_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("replay") << QStringList{"--replay", "f.igc"} << "replay"
                                << "f.igc"
                                << "";
        QTest::newRow("feed port alone") << QStringList{"--feed", "5505"} << "flightgear"
                                         << "127.0.0.1:5505"
                                         << "";
        QTest::newRow("flightgear web default") << QStringList{"--flightgear-web="} << "flightgear_web"
                                                << "127.0.0.1:5400"
                                                << "";
        QTest::newRow("feed without port")
            << QStringList{"--feed", "sim"} << ""
            << ""
            << "--feed: port 'sim' is not a number: expected [ADDRESS:]PORT, such as 5505 or "
               "0.0.0.0:5505";
        QTest::newRow("replay and feed") << QStringList{"--feed", "5505", "--replay", "f.igc"} << ""
                                         << ""
                                         << "--feed cannot be used with --replay: the inputs have one source";
        QTest::newRow("web and xplane") << QStringList{"--flightgear-web", "", "--xplane", ""} << ""
                                        << ""
                                        << "--flightgear-web cannot be used with --xplane: the inputs have one source";
        QTest::newRow("web and replay, bad address")
            << QStringList{"--flightgear-web", "a b", "--replay", "f.igc"} << ""
            << ""
            << "--flightgear-web cannot be used with --replay: the inputs "
               "have one source";
    }

    void everySourceOptionKeepsOneSource()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, error);
        SimOptions options;
        const CommandLineResult result = parse_command_line(QStringList{"zr50-sim"} + arguments, options);
        QCOMPARE(result.error, error);
        QCOMPARE(int(result.outcome), int(error.isEmpty() ? CommandLineOutcome::Run : CommandLineOutcome::Error));
        if (error.isEmpty()) {
            QCOMPARE(QString::fromLatin1(source_kind_name(*options.source)), kind);
            QCOMPARE(options.sourceText, text);
        }
    }

    void programExitsWithItsStatusAndOneLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("version") << QStringList{"--version"} << 0 << "zr50-sim 1.07";
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: zr50-sim [options]";
        QTest::newRow("unknown") << QStringList{"--frob"} << 2 << "zr50-sim: unknown option '--frob'";
        QTest::newRow("zoom") << QStringList{"--zoom", "2.5"} << 2 << "zr50-sim: --zoom '2.5': expected 1, 1.5, 2 or 3";
    }

    void programExitsWithItsStatusAndOneLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, firstLine);
        QProcess sim;
        sim.start(QStringLiteral(ZR50_SIM_PATH), arguments);
        QVERIFY(sim.waitForFinished(30000));
        QCOMPARE(sim.exitCode(), status);
        const QByteArray text = status == 0 ? sim.readAllStandardOutput() : sim.readAllStandardError();
        QString first = QString::fromUtf8(text.split('\n').first());
        // Usage names the program by the path it was started with.
        first.replace(QStringLiteral(ZR50_SIM_PATH), QStringLiteral("zr50-sim"));
        QCOMPARE(first, firstLine);
        if (status == 2) {
            QVERIFY(text.contains("Usage: "));
        }
    }
};

QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
