// The window scaled on a virtual X server: on a doubled screen (QT_SCALE_FACTOR=2) and at
// --zoom 3 every LCD pixel on screen is one solid block, and the screen shows exactly the frames
// zr50-run draws for the same clicks.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "script_output.h"

#include "core/frame_image.h"
#include "lcd_picture.h"

namespace {

const QByteArray SCRIPT = R"(slider pressure 2400
slider vsi 2100
slider oat 2600
on
run 40
frame
run 40
frame
key f2
run 2
key cw
run 3
frame
)";

}  // namespace

class XvfbZoomTest : public QObject {
    Q_OBJECT

private slots:
    void scaledWindowShowsSolidBlocksOfTheRunnersFrames_data()
    {
        QTest::addColumn<QString>("scaleFactor");
        QTest::addColumn<QString>("zoom");
        QTest::addColumn<int>("devicePixelsPerLayoutPixel");
        QTest::newRow("QT_SCALE_FACTOR=2") << "2" << "1" << 2;
        QTest::newRow("zoom 3") << "" << "3" << 3;
        QTest::newRow("zoom 1.5, 3 pixel blocks") << "" << "1.5" << 0;
    }

    void scaledWindowShowsSolidBlocksOfTheRunnersFrames()
    {
        QFETCH(QString, scaleFactor);
        QFETCH(QString, zoom);
        QFETCH(int, devicePixelsPerLayoutPixel);
        const QString xvfb_run = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfb_run.isEmpty()) {
            QSKIP("xvfb-run is not installed (Debian package xvfb); the window cannot be started on X here");
        }
#ifndef ZR50_RUN_PATH
        QSKIP("zr50-run is not part of this build; nothing to compare the window with");
#else
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString script_path = dir.filePath(QStringLiteral("clicks.txt"));
        const QString sim_script_path = dir.filePath(QStringLiteral("clicks_and_screenshot.txt"));
        const QString screenshot = dir.filePath(QStringLiteral("window.png"));
        {
            QFile script(script_path);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(SCRIPT);
            QFile sim_script(sim_script_path);
            QVERIFY(sim_script.open(QIODevice::WriteOnly));
            sim_script.write(SCRIPT + "screenshot " + screenshot.toUtf8() + "\n");
        }

        QProcess sim;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        if (!scaleFactor.isEmpty()) {
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), scaleFactor);
        }
        env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=" ZR50_LSAN_SUPPRESSIONS));
        sim.setProcessEnvironment(env);
        sim.start(xvfb_run, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 2000x1400x24"),
                             QStringLiteral(ZR50_SIM_PATH), QStringLiteral("--zoom"), zoom, QStringLiteral("--script"),
                             sim_script_path});
        QVERIFY2(sim.waitForFinished(90000), "zr50-sim did not finish");
        const QByteArray sim_err = sim.readAllStandardError();
        QVERIFY2(sim.exitCode() == 0, sim_err.constData());

        QProcess runner;
        runner.start(QStringLiteral(ZR50_RUN_PATH), {script_path});
        QVERIFY(runner.waitForFinished(60000));
        QCOMPARE(runner.exitCode(), 0);

        const QStringList shown = frames_of(sim.readAllStandardOutput());
        const QStringList drawn = frames_of(runner.readAllStandardOutput());
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown, drawn);

        // The screenshot: the LCD sits at (43, 93) of the layout; each of its pixels is a block of
        // 2 layout pixels, rounded to whole device pixels.
        const QImage window(screenshot);
        QVERIFY(!window.isNull());
        const double scale = window.width() / 621.0;
        if (devicePixelsPerLayoutPixel != 0) {
            QCOMPARE(window.size(), QSize(621, 404) * devicePixelsPerLayoutPixel);
        }
        const int block = qRound(2 * scale);
        const QPoint origin(qRound(43 * scale), qRound(93 * scale));
        LcdFrame read{};
        QString error;
        QVERIFY2(lcd_picture_read(window, origin, block, read, error), qPrintable(error));
        QCOMPARE(QString::fromStdString(frame_to_text(read)), drawn.last());
#endif
    }
};

QTEST_MAIN(XvfbZoomTest)
#include "xvfb_zoom_test.moc"
