// Copy and save of the LCD picture and the face's context menu: Ctrl+C puts the frame on the
// clipboard as shown, Ctrl+S writes PNG (2 x 2) or PBM (1:1) files that decode to the frame, and
// the menu offers both with their shortcuts. Also the zoom, which scales the whole layout.
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTemporaryDir>

#include "display/lcd.h"
#include "window/window_zoom.h"
#include "window_fixture.h"

namespace {

bool pixel_on(const LcdFrame& frame, int x, int y)
{
    return (frame.bytes[LCD_WIDTH * (y / 8) + x] >> (y % 8) & 1) != 0;
}

// Every LCD pixel as a `scale` x `scale` block: dark where the frame's pixel is on, light elsewhere.
void verify_image_shows(const QImage& image, const LcdFrame& frame, int scale)
{
    QCOMPARE(image.size(), QSize(scale * LCD_WIDTH, scale * LCD_HEIGHT));
    for (int py = 0; py < image.height(); ++py) {
        for (int px = 0; px < image.width(); ++px) {
            const bool dark = qGray(image.pixel(px, py)) < 100;
            if (dark != pixel_on(frame, px / scale, py / scale)) {
                QFAIL(qPrintable(QStringLiteral("image pixel (%1, %2) is wrong").arg(px).arg(py)));
            }
        }
    }
}

}  // namespace

class CopySaveTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        f.open();
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        // The altimeter page with digits: a frame with plenty of both colours.
        f.find<QSlider>("TrackBar1")->setValue(2400);
        f.switchOnAndRunFirstCycle();
        QVERIFY(std::memcmp(f.lcd()->frame().bytes, lcd_frame.bytes, sizeof lcd_frame.bytes) == 0);
    }
    void cleanup() { f.close(); }

    void ctrlCCopiesTheFrameAsShown()
    {
        QApplication::clipboard()->clear();
        QTest::keyClick(f.window.get(), Qt::Key_C, Qt::ControlModifier);
        const QImage copied = QApplication::clipboard()->image();
        QVERIFY(!copied.isNull());
        LcdFrame read{};
        QString error;
        QVERIFY2(lcd_picture_read(copied, read, error), qPrintable(error));
        QVERIFY(std::memcmp(read.bytes, lcd_frame.bytes, sizeof read.bytes) == 0);
        QCOMPARE(copied.size(), QSize(2 * LCD_WIDTH, 2 * LCD_HEIGHT));
    }

    void ctrlSSavesPngAndPbmThatDecodeToTheFrame_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("scale");
        QTest::newRow("png") << "lcd.png"
                             << "lcd.png" << 2;
        QTest::newRow("pbm") << "lcd.pbm"
                             << "lcd.pbm" << 1;
        QTest::newRow("no extension is png") << "lcd"
                                             << "lcd.png" << 2;
    }

    void ctrlSSavesPngAndPbmThatDecodeToTheFrame()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QFETCH(int, scale);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        int asked = 0;
        f.window->setSavePathChooser([&](const QString&, const QString& filter) {
            ++asked;
            return filter.contains(QLatin1String("*.pbm")) ? dir.filePath(chosen) : QString();
        });
        QTest::keyClick(f.window.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(asked, 1);
        const QImage saved(dir.filePath(written));
        QVERIFY2(!saved.isNull(), qPrintable(dir.filePath(written)));
        verify_image_shows(saved, lcd_frame, scale);
    }

    void cancelledSaveWritesNothing()
    {
        QTemporaryDir dir;
        f.window->setSavePathChooser([](const QString&, const QString&) { return QString(); });
        QTest::keyClick(f.window.get(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void windowPictureIsTheWholeWindow()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("window.png"));
        f.window->setSavePathChooser([&](const QString&, const QString&) { return path; });
        const auto entries = f.window->faceMenu()->actions();
        const auto it = std::find_if(entries.begin(), entries.end(), [](QAction* a) {
            return a->text() == QLatin1String("Save window picture...");
        });
        QVERIFY(it != entries.end());
        (*it)->trigger();
        const QImage saved(path);
        QCOMPARE(saved.size(), QSize(621, 434) * f.window->devicePixelRatio());
    }

    void faceMenuHoldsZoomCopyAndSaveWithShortcuts()
    {
        QMenu* menu = f.window->faceMenu();
        QVERIFY(menu != nullptr);
        QStringList texts;
        QStringList shortcuts;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                texts << action->text();
                shortcuts << action->shortcut().toString();
            }
        }
        QCOMPARE(texts,
                 QStringList({"Zoom",
                              "Copy LCD picture",
                              "Copy LCD text",
                              "Read the screen",
                              "Save LCD picture...",
                              "Save window picture...",
                              "Record LCD...",
                              "Stop recording",
                              "Replay flight...",
                              "Stop replay",
                              "Live feed on 127.0.0.1:5505",
                              "Live from X-Plane...",
                              "Live from FlightGear web...",
                              "Stop live feed",
                              "Sensors...",
                              "Zero VSI at rest",
                              "Forget instrument memory",
                              "Pause",
                              "Step one cycle",
                              "Speed"}));
        QCOMPARE(
            shortcuts,
            QStringList(
                {"", "Ctrl+C", "Ctrl+Shift+C", "Ctrl+Shift+R",   "Ctrl+S", "", "Ctrl+R", "Ctrl+R", "", "", "", "", "",
                 "", "",       "Ctrl+Shift+Z", "Ctrl+Shift+Del", "",       "", ""}));
        QStringList zooms;
        for (QAction* action : menu->actions().first()->menu()->actions()) {
            zooms << action->text() + (action->isChecked() ? "*" : "");
        }
        QCOMPARE(zooms, QStringList({"1 x*", "1.5 x", "2 x", "3 x"}));
    }

    void zoomScalesEveryControlAndGoesBackExactly_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("block");
        QTest::newRow("1.5") << 1.5 << 3;
        QTest::newRow("2") << 2.0 << 4;
        QTest::newRow("3") << 3.0 << 6;
    }

    // Qt's own scale factor times the zoom: the layout keeps its coordinates and every control
    // is drawn on that many screen pixels, and zoom 1 gives back the window as it was.
    void zoomScalesEveryControlAndGoesBackExactly()
    {
        QFETCH(double, zoom);
        QFETCH(int, block);
        const QRect panel = f.find<QWidget>("Panel1")->geometry();
        const QRect memo = f.find<QWidget>("Memo1")->geometry();
        const QImage before = f.window->grab().toImage();
        const double screen = environment_scale_factor();
        QVERIFY(f.window->setZoom(zoom));
        QCOMPARE(f.window->size(), QSize(621, 434));
        QCOMPARE(f.find<QWidget>("Panel1")->geometry(), panel);
        QCOMPARE(f.window->devicePixelRatioF(), zoom * screen);
        QCOMPARE(f.find<QWidget>("Memo1")->devicePixelRatioF(), zoom * screen);
        QCOMPARE(f.window->grab().toImage().size(), QSize(qRound(621 * zoom * screen), qRound(434 * zoom * screen)));
        QCOMPARE(f.lcd()->blockSize(), block * qRound(screen));
        // What the widget paints is the frame in solid blocks of that size.
        const QImage shown = f.lcd()->grab().toImage();
        LcdFrame read{};
        QString error;
        QVERIFY2(lcd_picture_read(shown, QPoint(0, 0), f.lcd()->blockSize(), read, error), qPrintable(error));
        QVERIFY(std::memcmp(read.bytes, lcd_frame.bytes, sizeof read.bytes) == 0);
        QVERIFY(f.window->setZoom(1.0));
        QCOMPARE(f.window->devicePixelRatioF(), screen);
        QCOMPARE(f.find<QWidget>("Memo1")->geometry(), memo);
        // The focus too comes back where it was (the LCD's, shown on its frame).
        QTRY_VERIFY(f.window->grab().toImage() == before);
    }

    void unknownZoomChangesNothing()
    {
        QVERIFY(!f.window->setZoom(2.5));
        QCOMPARE(f.window->zoom(), 1.0);
        QCOMPARE(f.window->devicePixelRatioF(), environment_scale_factor());
    }

private:
    WindowFixture f;
};

QTEST_MAIN(CopySaveTest)
#include "copy_save_test.moc"
