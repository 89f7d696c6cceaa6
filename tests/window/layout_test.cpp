// The window as it opens: caption, fixed size, every control at its place with its caption and
// settings, the stacking of the live elements over the face, and the tab order.
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>

#include <algorithm>
#include <cstdlib>

#include "window_fixture.h"

class LayoutTest : public QObject {
    Q_OBJECT

private slots:
    void init() { f.open(); }
    void cleanup() { f.close(); }

    void windowIsFixedCentredAndCaptioned()
    {
        TForm1& w = *f.window;
        QCOMPARE(w.windowTitle(), QStringLiteral("Cloudwarden Orvanta ZR-40 / ZR-50"));
        QCOMPARE(w.size(), QSize(621, 434));
        QCOMPARE(w.minimumSize(), QSize(621, 434));
        QCOMPARE(w.maximumSize(), QSize(621, 434));
        const Qt::WindowFlags flags = w.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(qAbs(w.geometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(w.geometry().center().y() - screen.center().y()) <= 1);
        QCOMPARE(w.font().family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(w.font().pointSize(), 8);
        QCOMPARE(w.palette().color(QPalette::Window), QColor(240, 240, 240));
    }

    void controlsSitWhereTheLayoutPutsThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("className");
        // The labels size themselves to their text; the test checks their corner only.
        QTest::newRow("Image2") << "Image2" << QRect(0, 0, 310, 310) << "QLabel";
        QTest::newRow("Shape1") << "Shape1" << QRect(145, 17, 22, 23) << "LampShape";
        QTest::newRow("Image3") << "Image3" << QRect(65, 234, 49, 49) << "ClickArea";
        QTest::newRow("Image5") << "Image5" << QRect(131, 247, 49, 49) << "ClickArea";
        QTest::newRow("Image6") << "Image6" << QRect(195, 235, 49, 49) << "ClickArea";
        QTest::newRow("TrackBar1") << "TrackBar1" << QRect(416, 8, 201, 45) << "TrackBar";
        QTest::newRow("TrackBar3") << "TrackBar3" << QRect(416, 40, 201, 45) << "TrackBar";
        QTest::newRow("TrackBar2") << "TrackBar2" << QRect(416, 72, 201, 45) << "TrackBar";
        QTest::newRow("Button1") << "Button1" << QRect(24, 328, 129, 49) << "QPushButton";
        QTest::newRow("Button2") << "Button2" << QRect(176, 328, 137, 49) << "QPushButton";
        QTest::newRow("StatusBar1") << "StatusBar1" << QRect(0, 415, 621, 19) << "QStatusBar";
        QTest::newRow("Panel1") << "Panel1" << QRect(42, 92, 231, 135) << "QFrame";
        QTest::newRow("Image1") << "Image1" << QRect(1, 1, 229, 133) << "LcdPicture";
        QTest::newRow("CheckBox2") << "CheckBox2" << QRect(352, 125, 97, 17) << "QCheckBox";
        QTest::newRow("CheckBox3") << "CheckBox3" << QRect(432, 125, 97, 17) << "QCheckBox";
        QTest::newRow("GroupBox1") << "GroupBox1" << QRect(344, 157, 265, 220) << "QGroupBox";
        QTest::newRow("Memo1") << "Memo1" << QRect(2, 15, 261, 203) << "QPlainTextEdit";
        QTest::newRow("Button3") << "Button3" << QRect(264, 285, 75, 25) << "QPushButton";
        QTest::newRow("Button4") << "Button4" << QRect(1, 284, 61, 25) << "QPushButton";
        QTest::newRow("Label13") << "Label13" << QRect(392, 16, 0, 0) << "QLabel";
        QTest::newRow("Label1") << "Label1" << QRect(344, 16, 0, 0) << "QLabel";
        QTest::newRow("Label2") << "Label2" << QRect(344, 80, 0, 0) << "QLabel";
        QTest::newRow("Label3") << "Label3" << QRect(392, 80, 0, 0) << "QLabel";
        QTest::newRow("Label4") << "Label4" << QRect(344, 48, 0, 0) << "QLabel";
        QTest::newRow("Label5") << "Label5" << QRect(392, 48, 0, 0) << "QLabel";
        // The timeline's band between the instrument and the status bar.
        QTest::newRow("timeline") << "timeline" << QRect(24, 387, 289, 26) << "Timeline";
        QTest::newRow("timelineTime") << "timelineTime" << QRect(344, 393, 0, 0) << "QLabel";
        QTest::newRow("resumeHere") << "resumeHere" << QRect(449, 388, 104, 23) << "QPushButton";
        QTest::newRow("goLive") << "goLive" << QRect(559, 388, 50, 23) << "QPushButton";
    }

    void controlsSitWhereTheLayoutPutsThem()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, className);
        QWidget* control = f.find<QWidget>(name.toLatin1().constData());
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
        if (geometry.isEmpty()) {
            auto* label = qobject_cast<QLabel*>(control);
            QCOMPARE(control->pos(), geometry.topLeft());
            QVERIFY(control->width() >= label->fontMetrics().horizontalAdvance(label->text()));
        } else {
            QCOMPARE(control->geometry(), geometry);
        }
    }

    void captionsAreTheInstrumentsTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Label1") << "Label1"
                                << "Altitude";
        QTest::newRow("Label2") << "Label2"
                                << "OAT";
        QTest::newRow("Label4") << "Label4"
                                << "VSI";
        QTest::newRow("Label13") << "Label13"
                                 << "0";
        QTest::newRow("Label3") << "Label3"
                                << "0";
        QTest::newRow("Label5") << "Label5"
                                << "0";
        QTest::newRow("Button1") << "Button1"
                                 << "ON";
        QTest::newRow("Button2") << "Button2"
                                 << "OFF";
        QTest::newRow("Button3") << "Button3"
                                 << "AntiClockwise";
        QTest::newRow("Button4") << "Button4"
                                 << "Clockwise";
        QTest::newRow("CheckBox2") << "CheckBox2"
                                   << "Calibrate";
        QTest::newRow("CheckBox3") << "CheckBox3"
                                   << "KeyFast";
        QTest::newRow("GroupBox1") << "GroupBox1"
                                   << " Communication Window ";
    }

    void captionsAreTheInstrumentsTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QObject* control = f.find<QObject>(name.toLatin1().constData());
        const char* property = qobject_cast<QGroupBox*>(control) != nullptr ? "title" : "text";
        QCOMPARE(control->property(property).toString(), caption);
    }

    void slidersOpenAtOneOfFullScale()
    {
        for (const char* name : {"TrackBar1", "TrackBar2", "TrackBar3"}) {
            auto* slider = f.find<QSlider>(name);
            QCOMPARE(slider->orientation(), Qt::Horizontal);
            QCOMPARE(slider->minimum(), 0);
            QCOMPARE(slider->maximum(), 4096);
            QCOMPARE(slider->value(), 1);
            QCOMPARE(slider->tickInterval(), 100);
            QCOMPARE(slider->tickPosition(), QSlider::NoTicks);
        }
    }

    void faceIsTheCompiledInPicture()
    {
        auto* face = f.find<QLabel>("Image2");
        QVERIFY(face->hasScaledContents());
        const QPixmap picture = face->pixmap();
        QCOMPARE(picture.size(), QSize(310, 310));
        const QImage image = picture.toImage();
        // The form's own colour around the round bezel, no white square; black bezel at the edge of
        // the circle, the light LCD glass in the middle, the red LED at the top.
        for (const QPoint corner : {QPoint(3, 3), QPoint(306, 3), QPoint(3, 306), QPoint(306, 306)}) {
            const QColor around = image.pixelColor(corner);
            const QColor form = f.window->palette().color(QPalette::Window);
            // Within the JPEG's rounding.
            QVERIFY2(std::abs(around.red() - form.red()) <= 3 && std::abs(around.green() - form.green()) <= 3 &&
                         std::abs(around.blue() - form.blue()) <= 3,
                     qPrintable(around.name() + QStringLiteral(" beside the form's ") + form.name()));
        }
        QVERIFY(qGray(image.pixel(155, 4)) < 90);
        QVERIFY(qGray(image.pixel(155, 160)) > 160);
        const QColor led = image.pixelColor(156, 28);
        QVERIFY2(led.red() > 150 && led.green() < 90, qPrintable(led.name()));
    }

    // Only the live elements lie over the bezel: every other control over the face picture covers
    // nothing but the form's colour around it (within the JPEG's rounding and the bezel's soft edge).
    void onlyTheLiveElementsCoverTheBezel()
    {
        const QImage face = f.find<QLabel>("Image2")->pixmap().toImage();
        const QColor form = f.window->palette().color(QPalette::Window);
        const QStringList live = {"Image2", "Shape1", "Image3", "Image5", "Image6", "Panel1"};
        for (QWidget* control : f.window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control->isWindow() || live.contains(control->objectName()) ||
                !control->geometry().intersects(TForm1::FACE)) {
                continue;
            }
            const QRect covered = control->geometry() & TForm1::FACE;
            for (int y = covered.top(); y <= covered.bottom(); ++y) {
                for (int x = covered.left(); x <= covered.right(); ++x) {
                    const QColor under = face.pixelColor(x, y);
                    const int off = std::max({std::abs(under.red() - form.red()),
                                              std::abs(under.green() - form.green()),
                                              std::abs(under.blue() - form.blue())});
                    QVERIFY2(off <= 12,
                             qPrintable(QStringLiteral("%1 covers the bezel at (%2, %3): %4")
                                            .arg(control->objectName())
                                            .arg(x)
                                            .arg(y)
                                            .arg(under.name())));
                }
            }
        }
    }

    void liveElementsLieOverTheFace_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("name");
        QTest::newRow("lamp over the LED") << QPoint(156, 28) << "Shape1";
        QTest::newRow("F1 area") << QPoint(89, 258) << "Image3";
        QTest::newRow("centre area") << QPoint(155, 271) << "Image5";
        QTest::newRow("F2 area") << QPoint(219, 259) << "Image6";
        QTest::newRow("LCD picture") << QPoint(157, 159) << "Image1";
        QTest::newRow("Clockwise at lower left") << QPoint(30, 296) << "Button4";
        QTest::newRow("AntiClockwise at lower right") << QPoint(272, 297) << "Button3";
        QTest::newRow("face elsewhere") << QPoint(20, 150) << "Image2";
    }

    void liveElementsLieOverTheFace()
    {
        QFETCH(QPoint, point);
        QFETCH(QString, name);
        QWidget* top = f.window->childAt(point);
        // The lamp lets the mouse through, so ask for the topmost widget by stacking instead.
        if (name == QLatin1String("Shape1")) {
            QWidget* lamp = f.find<QWidget>("Shape1");
            QVERIFY(lamp->geometry().contains(point));
            const QObjectList& children = f.window->children();
            QVERIFY(children.indexOf(lamp) > children.indexOf(f.find<QWidget>("Image2")));
            return;
        }
        QVERIFY(top != nullptr);
        QCOMPARE(top->objectName(), name);
    }

    void tabVisitsTheFocusableControlsInLayoutOrder()
    {
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        // The LCD first: a read-only display that a screen reader's user reads by its focus.
        const QStringList expected = {
            "Image1", "TrackBar1", "CheckBox2", "CheckBox3", "TrackBar2", "TrackBar3", "Memo1"};
        f.find<QWidget>("Image1")->setFocus();
        QStringList visited;
        for (int i = 0; i < expected.size(); ++i) {
            visited << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(visited, expected);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Image1"));
    }

    void buttonsAndKeyAreasTakeNoFocus()
    {
        for (const char* name : {"Button1", "Button2", "Button3", "Button4", "Image3", "Image5", "Image6"}) {
            QCOMPARE(f.find<QWidget>(name)->focusPolicy(), Qt::NoFocus);
        }
    }

    void statusBarStaysEmpty()
    {
        auto* bar = f.find<QStatusBar>("StatusBar1");
        QVERIFY(bar->currentMessage().isEmpty());
        QVERIFY(!bar->isSizeGripEnabled());
    }

private:
    WindowFixture f;
};

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
