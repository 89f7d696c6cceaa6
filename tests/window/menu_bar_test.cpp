// The menu bar over the instrument's area: every entry of the face's context menu is in it, the
// very same action; the area below it keeps its 621 x 434 (times the zoom) and is, pixel for
// pixel, what the form shows without a bar; Quit closes the window.
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QtTest>

#include <algorithm>

#include "core/instrument/instrument.h"
#include "window/main_window.h"
#include "window/pcmain.h"
#include "window/window_zoom.h"

namespace {

// Every action of `menu` and of its submenus, the submenus' own entries included.
void collect(const QMenu& menu, QSet<QAction*>& actions)
{
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            continue;
        }
        actions.insert(action);
        if (action->menu() != nullptr) {
            collect(*action->menu(), actions);
        }
    }
}

}  // namespace

class MenuBarTest final : public QObject {
    Q_OBJECT

private slots:
    void init() { firmware_reset_all(); }
    void cleanup() { firmware_reset_all(); }

    void theBarReachesEveryEntryOfTheFaceMenu()
    {
        MainWindow window;
        QSet<QAction*> face;
        collect(*window.form().faceMenu(), face);
        QSet<QAction*> bar;
        for (QAction* top : window.menuBar()->actions()) {
            QVERIFY(top->menu() != nullptr);
            collect(*top->menu(), bar);
        }
        QVERIFY(face.size() > 20);
        for (QAction* action : face) {
            QVERIFY2(bar.contains(action), qPrintable(QStringLiteral("the bar lacks \"%1\"").arg(action->text())));
        }
        // The menus of the bar, in their order, each with its mnemonic.
        QStringList titles;
        for (QAction* top : window.menuBar()->actions()) {
            titles << top->text();
        }
        QCOMPARE(titles, (QStringList{"&File", "&Instrument", "&Connect", "&View", "&Help"}));
    }

    void theWorkOfTheBarHasItsShortcuts()
    {
        MainWindow window;
        QSet<QAction*> bar;
        for (QAction* top : window.menuBar()->actions()) {
            collect(*top->menu(), bar);
        }
        int keyed = 0;
        for (QAction* action : bar) {
            keyed += action->shortcut().isEmpty() ? 0 : 1;
        }
        // The zoom factors, the speeds and the serial ports are picked from their submenus by
        // arrow keys; the actions of the work itself each have a key.
        for (const char* name : {"replayFlight",
                                 "runProfileAction",
                                 "recordLcd",
                                 "saveLcd",
                                 "copyLcd",
                                 "quit",
                                 "zeroVsi",
                                 "sensors",
                                 "forgetMemory",
                                 "liveFeed",
                                 "pause",
                                 "switchOn",
                                 "switchOff",
                                 "readScreen"}) {
            const auto found = std::find_if(
                bar.begin(), bar.end(), [name](QAction* a) { return a->objectName() == QLatin1String(name); });
            QVERIFY2(found != bar.end(), name);
            QVERIFY2(!(*found)->shortcut().isEmpty(), name);
        }
        QVERIFY(keyed >= 15);
    }

    // The ON and OFF buttons take no focus; a keyboard reaches them through the bar.
    void onAndOffAreInTheInstrumentMenu()
    {
        MainWindow window;
        window.form().driver().setFreeRunning(false);
        QMenu* instrument = window.menuBar()->actions().at(1)->menu();
        QCOMPARE(instrument->actions().at(0)->objectName(), QStringLiteral("switchOn"));
        QCOMPARE(instrument->actions().at(1)->objectName(), QStringLiteral("switchOff"));
        instrument->actions().at(0)->trigger();
        QCOMPARE(power_state, PowerState::Splash);
        for (int i = 0; i < SPLASH_FRAME_COUNT; ++i) {
            window.form().driver().step();
        }
        QCOMPARE(power_state, PowerState::Running);
        instrument->actions().at(1)->trigger();
        window.form().driver().step();
        QCOMPARE(power_state, PowerState::Off);
    }

    void theAreaUnderTheBarIsTheFormPixelForPixel()
    {
        QImage alone;
        {
            TForm1 form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            alone = form.grab().toImage();
        }
        QCOMPARE(alone.size(), QSize(TForm1::CLIENT_WIDTH, TForm1::CLIENT_HEIGHT));
        firmware_reset_all();
        for (const double zoom : {1.0, 2.0}) {
            MainWindow window;
            QVERIFY(window.form().setZoom(zoom));
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The zoom scales the bar and the area alike, on the screen's pixels.
            const QSize area(TForm1::CLIENT_WIDTH, TForm1::CLIENT_HEIGHT);
            QTRY_COMPARE(window.form().size(), area);
            QCOMPARE(window.form().geometry().topLeft(), QPoint(0, window.menuBar()->height()));
            QTRY_COMPARE(window.size(), QSize(area.width(), area.height() + window.menuBar()->height()));
            QVERIFY(window.menuBar()->height() > 0);
            QCOMPARE(window.menuBar()->devicePixelRatioF(), zoom * environment_scale_factor());
            const QImage form = window.form().grab().toImage();
            QCOMPARE(form.size(), alone.size() * zoom);
            if (zoom == 1.0) {
                QCOMPARE(form, alone);
            }
            QVERIFY(window.form().setZoom(1.0));
        }
    }

    void quitClosesTheWindow()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.form().quitAction()->trigger();
        QTRY_VERIFY(!window.isVisible());
        QVERIFY(window.form().driver().isShutDown());
    }
};

QTEST_MAIN(MenuBarTest)
#include "menu_bar_test.moc"
