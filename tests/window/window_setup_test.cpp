// The window's remembered set-up as it is kept in its settings file: what is written comes back,
// and a file that is damaged, foreign or holds bad values gives defaults and a note, never a stop.
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "window_setup.h"

class WindowSetupTest final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_files = 0;

    QString newPath() { return m_dir.filePath(QStringLiteral("setup%1.conf").arg(++m_files)); }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static WindowSetup readFrom(const QString& path, QStringList& notes)
    {
        QSettings settings(path, QSettings::IniFormat);
        return read_window_setup(settings, notes);
    }

private slots:
    void everyValueComesBack()
    {
        WindowSetup setup;
        setup.zoom = 1.5;
        setup.position = QPoint(123, -45);
        setup.serialDestination = QStringLiteral("/dev/ttyUSB3");
        setup.line = LineSettings{19200, 7, 'E', 2};
        setup.replaySpeed = 30;
        setup.folders.insert(QString::fromLatin1(dialog_folder::RECORDING), QStringLiteral("/tmp/gifs"));
        setup.folders.insert(QString::fromLatin1(dialog_folder::REPLAY), QStringLiteral("/home/pilot/flights"));
        setup.feedAddress = QStringLiteral("127.0.0.1:5600");
        setup.flightgearWebHost = QStringLiteral("sim.local:5401");
        const QString path = newPath();
        {
            QSettings settings(path, QSettings::IniFormat);
            write_window_setup(settings, setup);
        }
        QStringList notes;
        const WindowSetup read = readFrom(path, notes);
        QCOMPARE(notes, QStringList());
        QCOMPARE(read.zoom, 1.5);
        QCOMPARE(read.position, std::optional<QPoint>(QPoint(123, -45)));
        QCOMPARE(read.serialDestination, setup.serialDestination);
        QCOMPARE(read.line.baud, 19200);
        QCOMPARE(read.line.data_bits, 7);
        QCOMPARE(read.line.parity, 'E');
        QCOMPARE(read.line.stop_bits, 2);
        QCOMPARE(read.replaySpeed, 30);
        QCOMPARE(read.folders, setup.folders);
        QCOMPARE(read.feedAddress, setup.feedAddress);
        QCOMPARE(read.flightgearWebHost, setup.flightgearWebHost);
    }

    void noFileIsTheDefaultsWithoutANote()
    {
        QStringList notes;
        const WindowSetup read = readFrom(newPath(), notes);
        QCOMPARE(notes, QStringList());
        QCOMPARE(read.zoom, 1.0);
        QVERIFY(!read.position);
        QCOMPARE(read.replaySpeed, 1);
        QVERIFY(read.serialDestination.isEmpty());
    }

    void unusableFilesGiveTheDefaultsAndANote_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray noise(4096, '\0');
        QRandomGenerator generator(50);
        for (char& byte : noise) {
            byte = static_cast<char>(generator.bounded(256));
        }
        QTest::newRow("random bytes") << noise;
        QTest::newRow("another program's") << QByteArray("[General]\ntheme=dark\nrecent=a.txt\n");
        QTest::newRow("a later format") << QByteArray("[General]\nformat=2\n[window]\nzoom=3\n");
    }

    void unusableFilesGiveTheDefaultsAndANote()
    {
        QFETCH(QByteArray, bytes);
        const QString path = newPath();
        writeFile(path, bytes);
        QStringList notes;
        const WindowSetup read = readFrom(path, notes);
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.front().contains(path), qPrintable(notes.front()));
        QCOMPARE(read.zoom, 1.0);
        QVERIFY(!read.position);
    }

    // Each bad value falls back alone; the good ones beside it are kept.
    void aBadValueFallsBackAloneWithANote()
    {
        const QString path = newPath();
        writeFile(path,
                  "[General]\nformat=1\n"
                  "[window]\nzoom=7\nx=10\n"
                  "[serial]\ndestination=pty\nline=9600,9X1\n"
                  "[replay]\nspeed=3\n"
                  "[feed]\naddress=not-an-address\n"
                  "[folders]\nreplay=/srv/logs\n");
        QStringList notes;
        const WindowSetup read = readFrom(path, notes);
        QCOMPARE(notes.size(), 5);
        for (const char* key : {"window/zoom", "window/y", "serial/line", "replay/speed", "feed/address"}) {
            QVERIFY2(notes.filter(QString::fromLatin1(key)).size() == 1, key);
        }
        QCOMPARE(read.zoom, 1.0);
        QVERIFY(!read.position);
        QCOMPARE(read.line.baud, 9600);
        QCOMPARE(read.replaySpeed, 1);
        QVERIFY(read.feedAddress.isEmpty());
        QCOMPARE(read.serialDestination, QStringLiteral("pty"));
        QCOMPARE(read.folders.value(QString::fromLatin1(dialog_folder::REPLAY)), QStringLiteral("/srv/logs"));
    }
};

QTEST_GUILESS_MAIN(WindowSetupTest)
#include "window_setup_test.moc"
