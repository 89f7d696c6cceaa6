// The window scaled on a virtual X server: on a doubled screen (QT_SCALE_FACTOR=2) and at
// --zoom 3 every LCD pixel on screen is one solid block, and the screen shows exactly the frames
// zr50-run draws for the same clicks.
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "script_output.h"
#include "xvfb_comparison.h"

#include "core/pictures/frame_image.h"
#include "lcd/lcd_picture.h"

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
        QTest::addColumn<QString>("screen");
        QTest::newRow("QT_SCALE_FACTOR=2") << "2"
                                           << "1" << 2 << "2000x1400x24";
        QTest::newRow("zoom 3") << ""
                                << "3" << 3 << "2000x1400x24";
        QTest::newRow("zoom 1.5, 3 pixel blocks") << ""
                                                  << "1.5" << 0 << "2000x1400x24";
        QTest::newRow("zoom 2 on a 1920 x 1080 screen") << ""
                                                        << "2" << 2 << "1920x1080x24";
        QTest::newRow("zoom 1.5 on a 1366 x 768 screen") << ""
                                                         << "1.5" << 0 << "1366x768x24";
    }

    void scaledWindowShowsSolidBlocksOfTheRunnersFrames()
    {
        QFETCH(QString, scaleFactor);
        QFETCH(QString, zoom);
        QFETCH(int, devicePixelsPerLayoutPixel);
        QFETCH(QString, screen);
        const QString xvfb_run = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfb_run.isEmpty()) {
            QSKIP("xvfb-run is not installed (Debian package xvfb); the window cannot be started on X here");
        }
#ifndef ZR50_RUN_PATH
        QSKIP("zr50-run is not part of this build; nothing to compare the window with");
#else
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        XvfbComparison run;
        const QString failure =
            run_window_and_runner(dir, SCRIPT, {QStringLiteral("--zoom"), zoom}, screen, scaleFactor, run);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        const QStringList shown = frames_of(run.window_output);
        const QStringList drawn = frames_of(run.runner_output);
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown, drawn);

        // The screenshot: the LCD sits at (43, 93) of the layout; each of its pixels is a block of
        // 2 layout pixels, rounded to whole device pixels.
        const QImage window(run.screenshot);
        QVERIFY(!window.isNull());
        const double scale = window.width() / 621.0;
        // The zoom asked for, not one refused for a smaller.
        QCOMPARE(qRound(scale * 2) / 2.0, (scaleFactor.isEmpty() ? 1.0 : scaleFactor.toDouble()) * zoom.toDouble());
        if (devicePixelsPerLayoutPixel != 0) {
            QCOMPARE(window.size(), QSize(621, 434) * devicePixelsPerLayoutPixel);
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
