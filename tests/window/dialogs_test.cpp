// The window's dialogs open beside it on its screen and never over the LCD: the Sensors dialog
// and the file dialogs, wherever the window stands and at zoom 3 too; the replay and profile
// dialogs start in the examples; the record and picture dialogs offer a name of the date and time.
#include <QFileDialog>
#include <QRegularExpression>
#include <QScreen>

#include "controls/recording_controls.h"
#include "controls/sensors_dialog.h"
#include "window/pcmain.h"
#include "window_fixture.h"

namespace {

// A child widget's own geometry is relative to its parent, while a dialog's frame is in screen
// coordinates, so both must be in the same system before they can be intersected. The result
// covers the widget without any window frame.
QRect global_rect(const QWidget& widget)
{
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

// Searches all descendants of the window by object name and returns null when none matches. The
// file dialog test uses that null to fall back on the action held by the sensors controls.
QAction* face_action(const TForm1& window, const QString& name)
{
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->objectName() == name) {
            return action;
        }
    }
    return nullptr;
}

// What a file dialog showed when it opened.
struct Opened {
    QString folder;
    QString name;  // in the name box of a save dialog
    // Stays a default, invalid rectangle when no dialog was seen, which is how the test tells that
    // nothing opened.
    QRect frame;
};

}  // namespace

// Each row gets a freshly opened and shown window. The tests place or zoom it, trigger an action,
// and hand the dialog's frame to verifyBeside, which does the geometry checks for both kinds of
// dialog. Sensors stays open and is examined directly; a file dialog blocks its caller, so
// openAndCancel examines it from a timer.
class DialogsTest : public QObject {
    Q_OBJECT

private:
    // Where the window stands on the screen.
    enum class Stand { Centred, RightEdge, LeftEdge };

    // Moves the window sideways only, keeping its top. Centred moves nothing: the window stays
    // where it opened.
    void standAt(Stand stand) const
    {
        const QRect free = f.window->screen()->availableGeometry();
        const QRect frame = f.window->frameGeometry();
        if (stand == Stand::RightEdge) {
            // QRect::right() is left + width - 1, hence the + 1. On a screen 1920 wide starting at
            // 0, right() is 1919; a frame 600 wide goes to 1919 + 1 - 600 = 1320 and covers 1320
            // to 1919.
            f.window->move(free.right() + 1 - frame.width(), frame.top());
        } else if (stand == Stand::LeftEdge) {
            f.window->move(free.left(), frame.top());
        }
    }

    // Beside the window where the screen has room for it, else off the LCD, and on the screen.
    void verifyBeside(const QRect& dialog, bool roomBeside) const
    {
        const QRect free = f.window->screen()->availableGeometry();
        // A failed QVERIFY returns from this helper alone; the calling test is marked failed but
        // runs on to its next statement.
        QVERIFY2(free.contains(dialog),
                 qPrintable(QStringLiteral("off the screen: %1, %2").arg(dialog.x()).arg(dialog.y())));
        QVERIFY(!dialog.intersects(global_rect(*f.find<QWidget>("Panel1"))));
        if (roomBeside) {
            QVERIFY(!dialog.intersects(f.window->frameGeometry()));
        }
    }

    // Relies on trigger() returning only once the dialog has closed. Meanwhile the dialog's own
    // event loop fires the timer, which copies what is shown and cancels. If no dialog opens, the
    // default Opened comes back.
    Opened openAndCancel(QAction& action) const
    {
        Opened opened;
        QTimer look;
        look.setInterval(10);
        connect(&look, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // Early ticks may find no dialog, or one not yet shown whose frame is not final; they
            // leave the timer running for another look.
            if (dialog == nullptr || !dialog->isVisible()) {
                return;
            }
            // Stopped before the reject, so no later tick can overwrite what was copied.
            look.stop();
            opened.folder = dialog->directory().absolutePath();
            opened.name = dialog->selectedFiles().value(0);
            opened.frame = dialog->frameGeometry();
            dialog->reject();
        });
        // Must run before the trigger, which does not return while the dialog is open.
        look.start();
        action.trigger();
        return opened;
    }

private slots:
    void init()
    {
        f.open();
        f.window->show();
        // Frame and screen positions are only meaningful once the window system has put the window
        // up.
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    }
    void cleanup()
    {
        if (f.window) {
            // Undoes the zoom 3 row before the window closes.
            f.window->setZoom(1.0);
        }
        f.close();
    }

    void sensorsDialogOpensBesideTheWindow_data()
    {
        // The enum travels as an int, which QFETCH handles without registering a type.
        QTest::addColumn<int>("stand");
        QTest::newRow("window centred") << static_cast<int>(Stand::Centred);
        QTest::newRow("window at the screen's right edge") << static_cast<int>(Stand::RightEdge);
        QTest::newRow("window at the screen's left edge") << static_cast<int>(Stand::LeftEdge);
    }

    void sensorsDialogOpensBesideTheWindow()
    {
        QFETCH(int, stand);
        standAt(static_cast<Stand>(stand));
        face_action(*f.window, QStringLiteral("sensors"))->trigger();
        auto* dialog = f.find<SensorsDialog>("sensorsDialog");
        // The dialog does not block, so the test waits for it to appear instead of using
        // openAndCancel.
        QTRY_VERIFY(dialog->isVisible());
        verifyBeside(dialog->frameGeometry(), true);
    }

    void fileDialogsOpenBesideInTheirFolderWithTheirName_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("folder");  // empty: the folder is not the test's business
        QTest::addColumn<QString>("name");    // a pattern for the offered name; empty: none offered
        QTest::addColumn<double>("zoom");
        // Eight digits, a dash and four digits, as produced by yyyyMMdd-HHmm.
        const QString stamp = QStringLiteral("-[0-9]{8}-[0-9]{4}");
        QTest::newRow("replay") << "replayFlight" << ZR50_SOURCE_DIR "/docs/flights"
                                << "" << 1.0;
        QTest::newRow("run profile") << "runProfile" << ZR50_SOURCE_DIR "/docs/profiles"
                                     << "" << 1.0;
        QTest::newRow("record") << "recordLcd"
                                << ""
                                << "zr50" + stamp + "\\.gif" << 1.0;
        QTest::newRow("LCD picture") << "saveLcd"
                                     << ""
                                     << "zr50" + stamp + "\\.png" << 1.0;
        QTest::newRow("window picture") << "saveWindowPicture"
                                        << ""
                                        << "zr50-window" + stamp + "\\.png" << 1.0;
        QTest::newRow("record at zoom 3, little room beside") << "recordLcd"
                                                              << ""
                                                              << "zr50" + stamp + "\\.gif" << 3.0;
    }

    void fileDialogsOpenBesideInTheirFolderWithTheirName()
    {
        QFETCH(QString, action);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(double, zoom);
        QVERIFY(f.window->setZoom(zoom));
        QAction* entry = face_action(*f.window, action);
        if (entry == nullptr) {
            entry = f.window->sensors().runProfileAction();
        }
        QVERIFY(entry != nullptr);
        // Taken on both sides of the dialog because the minute may turn while it opens; the
        // offered name may carry either one.
        const QDateTime before = QDateTime::currentDateTime();
        const Opened opened = openAndCancel(*entry);
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY2(opened.frame.isValid(), "no file dialog opened");
        // Exact comparison works because zoom comes straight from the row's literal. At zoom 3 the
        // dialog may overlap the window, but still not Panel1.
        verifyBeside(opened.frame, zoom == 1.0);
        if (!folder.isEmpty()) {
            QCOMPARE(opened.folder, QDir::cleanPath(folder));
        }
        if (!name.isEmpty()) {
            const QString offered = QFileInfo(opened.name).fileName();
            // Anchored, so the whole name has to match; extra text before or after it fails.
            QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(name)).match(offered).hasMatch(),
                     qPrintable(offered));
            // The date and time of now.
            const QString minute = offered.section(QLatin1Char('-'), -2).section(QLatin1Char('.'), 0, 0);
            const auto format = QStringLiteral("yyyyMMdd-HHmm");
            QVERIFY2(minute == before.toString(format) || minute == after.toString(format), qPrintable(minute));
        }
        // Cancelling the record dialog must not start a recording.
        QVERIFY(!f.window->recording().isRecording());
    }

private:
    WindowFixture f;
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
