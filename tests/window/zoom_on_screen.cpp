// The zoom on a real X screen (a virtual X server of a laptop's or a desktop's size, the window on
// Qt's X platform): the View menu offers only the zooms that fit, the window lies wholly on the
// screen at each, its LCD is solid blocks of the frame it shows, and it draws its menu bar and
// check boxes exactly as the same window does under QT_SCALE_FACTOR at that factor.
//
// The comparison's other side is this program again, started with QT_SCALE_FACTOR and
// ZR50_REFERENCE_SHOT=FILE: it opens the window at zoom 1 and saves what the screen shows of it.
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>

#include <cstring>
#include <map>

#include "core/instrument/instrument.h"
#include "core/pictures/frame_image.h"
#include "lcd/lcd_picture.h"
#include "window/firmware_driver.h"
#include "window/main_window.h"
#include "window/pcmain.h"
#include "window/window_zoom.h"

namespace {

// The zooms whose window (menu bar and area, 621 x about 430 at zoom 1) fits each screen.
const std::map<std::pair<int, int>, QList<double>> ZOOMS_THAT_FIT = {
    {{1366, 768}, {1.0, 1.5}},
    {{1920, 1080}, {1.0, 1.5, 2.0}},
};

// Each entry carries its zoom factor as its data. The menu is found by object name, so renaming it
// breaks this lookup.
QList<QAction*> zoom_entries(const MainWindow& window)
{
    return window.form().faceMenu()->findChild<QMenu*>(QStringLiteral("zoomMenu"))->actions();
}

// Comparing doubles with == works because factors such as 1.5 and 2 are exact in binary. Gives
// nullptr when no entry has that zoom.
QAction* zoom_entry(const MainWindow& window, double zoom)
{
    for (QAction* action : zoom_entries(window)) {
        if (action->data().toDouble() == zoom) {
            return action;
        }
    }
    return nullptr;
}

// What the X server shows of the window, in its own pixels.
QImage on_screen(const QWidget& window)
{
    // Both sides of a comparison are brought to one format, so that only the colours can make them
    // differ.
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Where `widget` lies in the window's screen pixels.
QRect native_rect(const QWidget& window, const QWidget& widget)
{
    // Position and size are rounded separately. At ratio 1.5 a widget at (43, 93) starts at (64.5,
    // 139.5), which becomes (65, 140).
    const qreal ratio = window.devicePixelRatioF();
    const QRect logical(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    return QRect((QPointF(logical.topLeft()) * ratio).toPoint(), (QSizeF(logical.size()) * ratio).toSize());
}

// A zoom has arrived only when the window is exposed and has the new ratio; either alone could
// still describe the state before the change. The window may have no handle yet, so that is asked
// first.
bool exposed_at(const QWidget& window, double ratio)
{
    return window.windowHandle() != nullptr && window.windowHandle()->isExposed() &&
           qFuzzyCompare(window.devicePixelRatioF(), ratio);
}

// The other side of the comparison, run in a process of its own: the scale comes from
// QT_SCALE_FACTOR alone and the window stays at zoom 1. The result is the exit code, 0 only when
// the picture was saved.
int save_reference_shot(const QString& path)
{
    MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    // Exposure can come before the drawing has reached the X server, so the window gets time to
    // paint.
    QTest::qWait(300);
    return on_screen(window).save(path) ? 0 : 1;
}

}  // namespace

// Opens real windows on the X screen and judges them by pixels grabbed from it. The expectations
// come from ZOOMS_THAT_FIT, looked up by the screen's size, and the tests change the zoom through
// the menu entry as a user would.
class ZoomOnScreenTest : public QObject {
    Q_OBJECT

private:
    QList<double> fitting() const
    {
        // The platform screen gives native pixels, as the table needs. QScreen's own size is
        // divided by the scale factor: under QT_SCALE_FACTOR=2 a 1920 x 1080 screen would read 960
        // x 540 and not be found.
        const QSize screen = QGuiApplication::primaryScreen()->handle()->geometry().size();
        const auto it = ZOOMS_THAT_FIT.find({screen.width(), screen.height()});
        return it == ZOOMS_THAT_FIT.end() ? QList<double>() : it->second;
    }

    static void zoomLikeAUser(MainWindow& window, double zoom)
    {
        QAction* entry = zoom_entry(window, zoom);
        QVERIFY(entry != nullptr && entry->isEnabled());
        entry->trigger();
        // The ratio is the product of both factors: zoom 1.5 under an environment factor of 2 has
        // to give 3.
        QTRY_VERIFY(exposed_at(window, zoom * environment_scale_factor()));
        QTest::qWait(100);
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips all the tests of the class.
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            QSKIP("needs Qt's X platform on a virtual X server (xvfb-run)");
        }
        if (fitting().isEmpty()) {
            QSKIP("the screen is none of those the test knows");
        }
    }

    void cleanup()
    {
        // The zoom can outlast the window that set it, so it goes back to 1 for the next test.
        // That window is gone by now, so an empty widget takes its place in the call.
        QWidget anchor;
        apply_window_zoom(1.0, anchor);
    }

    void viewMenuOffersOnlyTheZoomsThatFit()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // As the menu opens.
        emit window.form().faceMenu()->findChild<QMenu*>(QStringLiteral("zoomMenu"))->aboutToShow();
        QList<double> offered;
        for (QAction* action : zoom_entries(window)) {
            if (action->isEnabled()) {
                offered << action->data().toDouble();
            }
        }
        // The order counts as well: the entries have to rise as the table does.
        QCOMPARE(offered, fitting());
        // Refused without a change, whatever asks.
        for (const double zoom : TForm1::ZOOMS) {
            if (!fitting().contains(zoom)) {
                // The form has to refuse by itself, since a caller other than the menu is not held
                // back by a disabled entry.
                QVERIFY(!window.form().setZoom(zoom));
                QCOMPARE(window.form().zoom(), 1.0);
                QCOMPARE(window.devicePixelRatioF(), environment_scale_factor());
            }
        }
    }

    // From the screen's lower right corner up through every zoom that fits and back to 1.
    void windowLiesWhollyOnTheScreenWithSolidLcdBlocksAtEveryZoom()
    {
        firmware_reset_all();
        MainWindow window;
        TForm1& form = window.form();
        // Only the step calls below advance the firmware, so the frame stays the same between the
        // grab and the comparison.
        form.driver().setFreeRunning(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(form.findChild<QWidget*>(QStringLiteral("Button1")), Qt::LeftButton);
        // Steps past the splash, so that the LCD shows something; the search for '#' below fails
        // on a blank one.
        for (int i = 0; i < SPLASH_FRAME_COUNT + 2; ++i) {
            form.driver().step();
        }
        const QRect free = window.screen()->availableGeometry();
        // QRect's right() is the last pixel inside, hence the + 1. On a free width of 1366 a frame
        // 621 wide goes to x = 1365 + 1 - 621 = 745 and ends at 1365. From this corner any growth
        // would leave the screen unless the window is moved back.
        window.move(free.right() + 1 - window.frameGeometry().width(),
                    free.bottom() + 1 - window.frameGeometry().height());
        QTRY_COMPARE(window.frameGeometry().bottomRight(), free.bottomRight());

        QList<double> order = fitting();
        // On a 1920 x 1080 screen the order is 1, 1.5, 2, 1, so shrinking is tested as well.
        order << 1.0;
        for (const double zoom : order) {
            zoomLikeAUser(window, zoom);
            const QString at = QStringLiteral("zoom %1").arg(zoom);
            // Window and screen are both taken from the platform layer, in native pixels, so no
            // scale factor enters the comparison.
            const QRect shown = window.windowHandle()->handle()->geometry();
            const QRect screen = window.screen()->handle()->availableGeometry();
            QVERIFY2(screen.contains(shown),
                     qPrintable(at + QStringLiteral(": (%1, %2) %3 x %4 beyond %5 x %6")
                                         .arg(shown.x())
                                         .arg(shown.y())
                                         .arg(shown.width())
                                         .arg(shown.height())
                                         .arg(screen.width())
                                         .arg(screen.height())));
            // With no environment factor, a 621 x 434 window at zoom 1.5 has to be 932 x 651:
            // 931.5 rounds up.
            QCOMPARE(shown.size(), (QSizeF(window.size()) * zoom * environment_scale_factor()).toSize());

            const auto& lcd = *form.findChild<LcdPicture*>(QStringLiteral("Image1"));
            const QImage picture = on_screen(window);
            LcdFrame read{};
            QString error;
            QVERIFY2(lcd_picture_read(picture, native_rect(window, lcd).topLeft(), lcd.blockSize(), read, error),
                     qPrintable(at + QStringLiteral(": ") + error));
            QVERIFY2(std::memcmp(read.bytes, lcd.frame().bytes, sizeof read.bytes) == 0, qPrintable(at));
            // Two blank frames would also be equal, so the picture must have at least one dark
            // pixel.
            QVERIFY2(frame_to_text(read).find('#') != std::string::npos, qPrintable(at));
        }
    }

    void menuBarAndCheckBoxesAreDrawnAsUnderQtScaleFactor_data()
    {
        QTest::addColumn<double>("zoom");
        for (const double zoom : fitting()) {
            // Zoom 1 is left out, as it would compare two unzoomed windows.
            if (zoom != 1.0) {
                QTest::newRow(qPrintable(QStringLiteral("zoom %1").arg(zoom))) << zoom;
            }
        }
    }

    void menuBarAndCheckBoxesAreDrawnAsUnderQtScaleFactor()
    {
        QFETCH(double, zoom);
        QTemporaryDir dir;
        const QString reference_path = dir.filePath(QStringLiteral("reference.png"));
        QProcess reference;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // This replaces an inherited factor, so that factor is multiplied in; otherwise the
        // reference would be smaller than the zoomed window.
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(zoom * environment_scale_factor()));
        env.insert(QStringLiteral("ZR50_REFERENCE_SHOT"), reference_path);
        reference.setProcessEnvironment(env);
        // No arguments are needed: ZR50_REFERENCE_SHOT makes main save the picture instead of
        // running the tests.
        reference.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(reference.waitForFinished(60000));
        QVERIFY2(reference.exitCode() == 0, reference.readAllStandardError().constData());
        const QImage expected = QImage(reference_path).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!expected.isNull());

        firmware_reset_all();
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        zoomLikeAUser(window, zoom);
        QTest::qWait(200);
        const QImage shown = on_screen(window);
        // The parts below are cut from both pictures at the same place, which means something only
        // if the pictures have the same size.
        QCOMPARE(shown.size(), expected.size());
        for (QWidget* part : QList<QWidget*>{window.menuBar(),
                                             window.form().findChild<QCheckBox*>(QStringLiteral("CheckBox2")),
                                             window.form().findChild<QCheckBox*>(QStringLiteral("CheckBox3"))}) {
            const QRect at = native_rect(window, *part);
            QVERIFY2(shown.copy(at) == expected.copy(at), qPrintable(part->objectName()));
        }
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Asked before the tests run, or the reference process would run them too and start further
    // processes. An empty value counts as unset.
    if (const QString path = qEnvironmentVariable("ZR50_REFERENCE_SHOT"); !path.isEmpty()) {
        return save_reference_shot(path);
    }
    ZoomOnScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "zoom_on_screen.moc"
