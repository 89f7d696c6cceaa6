// The LCD picture: every LCD pixel as a 2 x 2 block of black or LCD ground, nothing else of the
// picture touched, the panel's colour before the first frame, and a repaint only for a new frame.
#include <QRandomGenerator>
#include <QScreen>

#include <cstring>

#include "display/lcd.h"
#include "window/vcl_colours.h"
#include "window_fixture.h"

namespace {

LcdFrame random_frame(quint32 seed)
{
    QRandomGenerator random(seed);
    LcdFrame frame{};
    for (uint8_t& byte : frame.bytes) {
        byte = static_cast<uint8_t>(random.bounded(256));
    }
    return frame;
}

// Checks every picture pixel against the frame, independently of the writer's loop order.
void verify_picture_shows(const QImage& picture, const LcdFrame& frame)
{
    QCOMPARE(picture.size(), QSize(229, 133));
    for (int py = 0; py < picture.height(); ++py) {
        for (int px = 0; px < picture.width(); ++px) {
            const int x = px / 2;
            const int y = py / 2;
            QRgb expected = vcl::clInactiveBorder;
            if (x < LCD_WIDTH && y < LCD_HEIGHT) {
                const bool on = (frame.bytes[114 * (y / 8) + x] >> (y % 8) & 1) != 0;
                expected = on ? vcl::clBlack : vcl::clInactiveBorder;
            }
            if ((picture.pixel(px, py) | 0xFF000000u) != expected) {
                QFAIL(qPrintable(QStringLiteral("picture pixel (%1, %2), LCD pixel (%3, %4) is wrong")
                                     .arg(px)
                                     .arg(py)
                                     .arg(x)
                                     .arg(y)));
            }
        }
    }
}

}  // namespace

class LcdPictureTest : public QObject {
    Q_OBJECT

private slots:
    void init() { f.open(); }
    void cleanup() { f.close(); }

    void pictureEqualsTheFrameAfterEveryCycle()
    {
        f.click("Button1");
        verify_picture_shows(f.lcd()->picture(), lcd_frame);  // first splash frame
        f.steps(SPLASH_FRAME_COUNT + 3);
        verify_picture_shows(f.lcd()->picture(), lcd_frame);
        QVERIFY(f.lcd()->isVisibleTo(f.window.get()));
    }

    void cornerPixelsLandInTheirBlocks()
    {
        LcdFrame frame{};
        // (0, 0), (113, 0), (0, 63), (113, 63) and (5, 9) on, all else off.
        frame.bytes[0] = 0x01;
        frame.bytes[113] = 0x01;
        frame.bytes[114 * 7] = 0x80;
        frame.bytes[114 * 7 + 113] = 0x80;
        frame.bytes[114 * 1 + 5] = 0x02;
        f.window->present_lcd(frame);
        verify_picture_shows(f.lcd()->picture(), frame);
        const QImage& picture = f.lcd()->picture();
        QCOMPARE(picture.pixel(227, 127) | 0xFF000000u, vcl::clBlack);
        QCOMPARE(picture.pixel(228, 127) | 0xFF000000u, vcl::clInactiveBorder);
        QCOMPARE(picture.pixel(11, 19) | 0xFF000000u, vcl::clBlack);
        QCOMPARE(picture.pixel(12, 19) | 0xFF000000u, vcl::clInactiveBorder);
    }

    void randomFramesAreShownExactly()
    {
        for (quint32 seed = 1; seed <= 5; ++seed) {
            const LcdFrame frame = random_frame(seed);
            f.window->present_lcd(frame);
            verify_picture_shows(f.lcd()->picture(), frame);
        }
    }

    void theScreenShowsThePicture()
    {
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        const LcdFrame frame = random_frame(7);
        f.window->present_lcd(frame);
        verify_picture_shows(f.lcd()->grab().toImage(), frame);
        LcdFrame read{};
        QString error;
        QVERIFY2(lcd_picture_read(f.lcd()->grab().toImage(), read, error), qPrintable(error));
        QVERIFY(std::memcmp(read.bytes, frame.bytes, sizeof frame.bytes) == 0);
    }

    void beforeTheFirstFrameThePanelColourShows()
    {
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QVERIFY(!f.lcd()->hasPicture());
        const QImage panel = f.find<QWidget>("Panel1")->grab().toImage();
        QCOMPARE(panel.pixelColor(100, 60), QColor(vcl::clScrollBar));
        // An empty frame still counts as the first picture.
        f.window->present_lcd(LcdFrame{});
        QVERIFY(f.lcd()->hasPicture());
        QCOMPARE(f.lcd()->repaintsRequested(), 1);
        QCOMPARE(f.find<QWidget>("Panel1")->grab().toImage().pixelColor(100, 60), QColor(vcl::clInactiveBorder));
    }

    void onlyAChangedFrameIsRepainted()
    {
        const LcdFrame a = random_frame(1);
        const LcdFrame b = random_frame(2);
        f.window->present_lcd(a);
        f.window->present_lcd(a);
        QCOMPARE(f.lcd()->repaintsRequested(), 1);
        f.window->present_lcd(b);
        f.window->present_lcd(a);  // the last of a burst is the one left in the picture
        QCOMPARE(f.lcd()->repaintsRequested(), 3);
        verify_picture_shows(f.lcd()->picture(), a);
    }

    void unchangedScreenCostsNoRepaintPerCycle()
    {
        f.switchOnAndRunFirstCycle();
        f.steps(10);  // let the filters settle
        const int before = f.lcd()->repaintsRequested();
        f.steps(20);
        // Sliders untouched: the flight page stays the same picture.
        QVERIFY2(f.lcd()->repaintsRequested() - before <= 1,
                 qPrintable(QString::number(f.lcd()->repaintsRequested() - before)));
    }

    // What the window shows, as the screen has it: painted and flushed, not read from the widget.
    bool screenShows(const LcdFrame& expected)
    {
        const QImage shown = f.window->screen()->grabWindow(f.window->winId()).toImage();
        const QPoint origin = f.lcd()->mapTo(f.window.get(), QPoint(0, 0)) * f.window->devicePixelRatio();
        LcdFrame read{};
        QString error;
        return lcd_picture_read(shown, origin, f.lcd()->blockSize(), read, error) &&
               std::memcmp(read.bytes, expected.bytes, sizeof read.bytes) == 0;
    }

    // Frames faster than the paint gap (x60) are not all painted; the last one always is.
    void aBurstOfFramesPaintsOnceAndThenItsLastFrame()
    {
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        f.window->present_lcd(random_frame(1));
        QCoreApplication::processEvents();  // its paint, now: the burst follows within the gap
        QVERIFY(screenShows(random_frame(1)));
        const int first = f.lcd()->paintsAsked();
        for (quint32 seed = 2; seed <= 10; ++seed) {
            f.window->present_lcd(random_frame(seed));
        }
        QCOMPARE(f.lcd()->repaintsRequested(), 10);  // every frame changed the picture
        // A machine stalled mid-burst for a whole gap may paint one frame of it more.
        QVERIFY2(f.lcd()->paintsAsked() - first <= 1, qPrintable(QString::number(f.lcd()->paintsAsked() - first)));
        QTRY_VERIFY(screenShows(random_frame(10)));
        QVERIFY(f.lcd()->paintsAsked() - first <= 2);
        QVERIFY(f.lcd()->paintsAsked() > first);
    }

    // At x1 frames come 50 ms apart, more than the gap: each is painted as it comes.
    void aFrameAfterTheGapIsPaintedAtOnce()
    {
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        f.window->present_lcd(random_frame(1));
        QTest::qWait(static_cast<int>(LcdPicture::SHORTEST_PAINT_GAP.count()) + 20);
        const int before = f.lcd()->paintsAsked();
        f.window->present_lcd(random_frame(2));
        QCOMPARE(f.lcd()->paintsAsked(), before + 1);
        QTRY_VERIFY(screenShows(random_frame(2)));
    }

    void readingBackRejectsAPictureThatIsNotAFrame()
    {
        QImage picture(229, 133, QImage::Format_RGB32);
        picture.fill(vcl::clInactiveBorder);
        LcdFrame frame{};
        QString error;
        QVERIFY(lcd_picture_read(picture, frame, error));
        picture.setPixel(21, 40, vcl::clBlack);  // half a block
        QVERIFY(!lcd_picture_read(picture, frame, error));
        QVERIFY2(error.contains(QStringLiteral("(10, 20)")), qPrintable(error));
        picture.fill(qRgb(1, 2, 3));
        QVERIFY(!lcd_picture_read(picture, frame, error));
        QVERIFY(!lcd_picture_read(QImage(100, 50, QImage::Format_RGB32), frame, error));
    }

private:
    WindowFixture f;
};

QTEST_MAIN(LcdPictureTest)
#include "lcd_picture_test.moc"
