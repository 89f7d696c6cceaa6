// The window's remembered set-up as it is kept in its settings file: what is written comes back,
// and a file that is damaged, foreign or holds bad values gives defaults and a note, never a stop.
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "window/window_setup.h"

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

    // What the window cannot read is set aside, byte for byte, under a name that says why, and the
    // note names that place; what it can read stays where it is.
    void unreadableFilesAreSetAsideWhole_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("suffix");
        const QByteArray written("[General]\nformat=1\n[window]\nzoom=2\n[replay]\nspeed=10\n");
        QTest::newRow("a later version's")
            << QByteArray("[General]\nformat=2\n[window]\nzoom=3\nscale=4\n") << QStringLiteral(".newer-version");
        QTest::newRow("no format line") << QByteArray("[window]\nzoom=2\n") << QStringLiteral(".unreadable");
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\xff\x01", 10) << QStringLiteral(".unreadable");
        QTest::newRow("empty") << QByteArray() << QStringLiteral(".unreadable");
        QTest::newRow("all NUL") << QByteArray(300, '\0') << QStringLiteral(".unreadable");
        QTest::newRow("cut off") << written.left(written.size() - 3) << QStringLiteral(".unreadable");
        QTest::newRow("this version's") << written << QString();
    }

    void unreadableFilesAreSetAsideWhole()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, suffix);
        const QString path = newPath();
        writeFile(path, bytes);
        QStringList notes;
        QVERIFY(set_aside_unreadable_settings(path, notes));
        if (suffix.isEmpty()) {
            QCOMPARE(notes, QStringList());
            QVERIFY(QFile::exists(path));
            return;
        }
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.front().contains(QStringLiteral("kept as ") + path + suffix), qPrintable(notes.front()));
        QVERIFY(!QFile::exists(path));
        QFile aside(path + suffix);
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), bytes);
    }

    // A second unreadable file goes beside the first one set aside, never over it.
    void aSecondFileSetAsideKeepsTheFirst()
    {
        const QString path = newPath();
        QStringList notes;
        writeFile(path, "[General]\nformat=2\nfirst=1\n");
        QVERIFY(set_aside_unreadable_settings(path, notes));
        writeFile(path, "[General]\nformat=3\nsecond=1\n");
        QVERIFY(set_aside_unreadable_settings(path, notes));
        QCOMPARE(notes.size(), 2);
        QVERIFY2(notes.back().contains(path + QStringLiteral(".newer-version.2")), qPrintable(notes.back()));
        QFile first(path + QStringLiteral(".newer-version"));
        QVERIFY(first.open(QIODevice::ReadOnly));
        QCOMPARE(first.readAll(), QByteArray("[General]\nformat=2\nfirst=1\n"));
    }

    // A FIFO is neither opened (that would wait for a writer) nor written at close.
    void aFifoIsLeftAlone()
    {
        const QString path = newPath();
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        QStringList notes;
        QVERIFY(!set_aside_unreadable_settings(path, notes));
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.front().contains(QStringLiteral("it is a FIFO")), qPrintable(notes.front()));
        QVERIFY(QFileInfo(path).isFile() == false && QFileInfo::exists(path));
    }

    // Keys this version does not know, in its groups or in groups of their own, stay at a write.
    void unknownKeysAreKeptAtAWrite()
    {
        const QString path = newPath();
        writeFile(path,
                  "[General]\nformat=1\ntheme=dark\n[window]\nzoom=2\nscale=4\nx=1\ny=2\n"
                  "[folders]\nold=/tmp/gone\n[later]\nthing=7\n");
        WindowSetup setup;
        setup.zoom = 1.5;
        setup.folders.insert(QString::fromLatin1(dialog_folder::REPLAY), QStringLiteral("/srv/logs"));
        {
            QSettings settings(path, QSettings::IniFormat);
            write_window_setup(settings, setup);
        }
        QSettings settings(path, QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("theme")).toString(), QStringLiteral("dark"));
        QCOMPARE(settings.value(QStringLiteral("window/scale")).toInt(), 4);
        QCOMPARE(settings.value(QStringLiteral("later/thing")).toInt(), 7);
        QCOMPARE(settings.value(QStringLiteral("window/zoom")).toDouble(), 1.5);
        // What this version writes is its own: a place or folder it no longer has goes.
        QVERIFY(!settings.contains(QStringLiteral("window/x")));
        QVERIFY(!settings.contains(QStringLiteral("folders/old")));
        QCOMPARE(settings.value(QStringLiteral("folders/replay")).toString(), QStringLiteral("/srv/logs"));
    }

    // A folder that cannot hold the file (a file stands in its place) is found before the close.
    void aSettingsFileThatCannotBeWrittenIsFound()
    {
        const QString blocker = newPath();
        writeFile(blocker, "a file where the folder would be\n");
        QSettings settings(blocker + QStringLiteral("/zr50-sim.conf"), QSettings::IniFormat);
        const QString failure = settings_write_failure(settings);
        QVERIFY2(failure.startsWith(QStringLiteral("Settings cannot be saved: ")), qPrintable(failure));
        QVERIFY2(failure.contains(blocker), qPrintable(failure));
        QSettings good(newPath(), QSettings::IniFormat);
        QCOMPARE(settings_write_failure(good), QString());
    }
};

QTEST_GUILESS_MAIN(WindowSetupTest)
#include "window_setup_test.moc"
