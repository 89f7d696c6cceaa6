// The LCD read out as a screen reader gets it through Qt's accessibility: its description follows
// the screen, its name the screen's first line, each told at most twice a second and only when it
// changed (what the readout tells Qt, read back through QAccessible); "Copy LCD text" puts the same reading on the
// clipboard. What is spoken, the announcements, comes with a new page, menu or row, never with the
// altitude alone. Time is the readout's own clock, stepped with the event points: no test sleeps.
#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <chrono>
#include <memory>

#include "core/instrument/lcd_reading.h"
#include "lcd/lcd_readout.h"
#include "window_fixture.h"

class LcdReadoutTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        f.open();
        f.stopBlinkTimer();
        m_now = std::chrono::nanoseconds{};
        f.window->lcdReadout().setClock([this] { return m_now; });
        m_told = std::make_unique<QSignalSpy>(&f.window->lcdReadout(), &LcdReadout::told);
        m_announced = std::make_unique<QSignalSpy>(&f.window->lcdReadout(), &LcdReadout::announced);
    }
    void cleanup()
    {
        m_told.reset();
        m_announced.reset();
        f.close();
    }

    void theLcdReadsOffWhileTheInstrumentIsOff()
    {
        QCOMPARE(text(QAccessible::Description), QStringLiteral("Off"));
        f.switchOnAndRunFirstCycle();
        QVERIFY(text(QAccessible::Description) != QStringLiteral("Off"));
        f.click("Button2");
        steps(2);
        QCOMPARE(text(QAccessible::Description), QStringLiteral("Off"));
        QCOMPARE(text(QAccessible::Name), QStringLiteral("LCD"));
    }

    void theAltitudePageTheMenuAndItsNextRowAreAnnouncedAndTheAltitudeAloneIsNot()
    {
        f.switchOnAndRunFirstCycle();
        pass(3000);
        QVERIFY2(lastAnnounced().startsWith(QStringLiteral("Altimeter MSL / ")), qPrintable(lastAnnounced()));
        pass(2000);  // at most one announcement every 2 s
        f.click("Image5");
        steps(2);
        QVERIFY2(lastAnnounced().startsWith(QStringLiteral("MAIN MENU / > EXIT MENU")), qPrintable(lastAnnounced()));
        pass(2000);
        f.click("Button4");
        steps(2);
        QVERIFY2(lastAnnounced().startsWith(QStringLiteral("MAIN MENU / > MAX/MIN VALUES")),
                 qPrintable(lastAnnounced()));
        pass(2000);
        f.click("Button3");
        steps(2);
        f.click("Image5");  // EXIT MENU: back to the altimeter page
        pass(3000);
        QVERIFY2(lastAnnounced().startsWith(QStringLiteral("Altimeter MSL / ")), qPrintable(lastAnnounced()));
        const qsizetype before = m_announced->size();
        QSlider* altitude = f.find<QSlider>("TrackBar1");
        const QString shown = text(QAccessible::Description);
        for (int i = 0; i < 10 * FirmwareDriver::CYCLES_PER_SECOND; ++i) {
            altitude->setValue(altitude->value() + 5);
            steps(1);
        }
        QVERIFY2(text(QAccessible::Description) != shown, "the altitude did not move");
        QCOMPARE(m_announced->size(), before);
    }

    void theNotificationCarriesWhatIsAnnounced()
    {
        f.switchOnAndRunFirstCycle();
        pass(3000);
        auto* note = f.window->findChild<QWidget*>(QStringLiteral("screenNote"));
        QVERIFY(note != nullptr);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(note);
        QVERIFY(iface != nullptr);
        QCOMPARE(iface->role(), QAccessible::Notification);
        QCOMPARE(iface->text(QAccessible::Name), lastAnnounced());
        QCOMPARE(note->focusPolicy(), Qt::NoFocus);
    }

    void readTheScreenSaysItAtOnce()
    {
        f.switchOnAndRunFirstCycle();
        pass(3000);
        const qsizetype before = m_announced->size();
        for (QAction* action : f.window->faceMenu()->actions()) {
            if (action->objectName() == QStringLiteral("readScreen")) {
                QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
                action->trigger();
            }
        }
        QCOMPARE(m_announced->size(), before + 1);
        QCOMPARE(lastAnnounced(), QString::fromStdString(lcd_reading()));
    }

    // A screen reader speaks every change of the focused object: while the LCD has focus its
    // description stands still, and the announcements say the new screens.
    void theFocusedLcdStandsStillAndTheAnnouncementsGoOn()
    {
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.lcd()->setFocus();
        QVERIFY(f.lcd()->hasFocus());
        QCOMPARE(text(QAccessible::Description), QStringLiteral("Off"));
        f.switchOnAndRunFirstCycle();
        pass(3000);
        QCOMPARE(text(QAccessible::Description), QStringLiteral("Off"));
        QVERIFY2(lastAnnounced().startsWith(QStringLiteral("Altimeter MSL / ")), qPrintable(lastAnnounced()));
        pass(2000);
        f.click("Image5");
        steps(2);
        QVERIFY2(lastAnnounced().startsWith(QStringLiteral("MAIN MENU")), qPrintable(lastAnnounced()));
        QCOMPARE(text(QAccessible::Description), QStringLiteral("Off"));
        // Taking focus again, it reads the screen as it stands.
        f.find<QWidget>("TrackBar1")->setFocus();
        f.lcd()->setFocus();
        QCOMPARE(text(QAccessible::Description), QString::fromStdString(lcd_reading()));
    }

    void theDescriptionFollowsTheScreen()
    {
        QCOMPARE(text(QAccessible::Name), QStringLiteral("LCD"));
        f.find<QSlider>("TrackBar2")->setValue(2300);
        f.click("Button1");
        steps(SPLASH_FRAME_COUNT + 20);
        const QString flight = text(QAccessible::Description);
        QVERIFY2(flight.contains(QStringLiteral(" ft")), qPrintable(flight));
        QVERIFY(!flight.contains(QStringLiteral("MAIN MENU")));
        QCOMPARE(flight, QString::fromStdString(lcd_reading()));

        f.click("Image5");  // the centre button opens the main menu
        steps(20);
        const QString menu = text(QAccessible::Description);
        QVERIFY2(menu.startsWith(QStringLiteral("MAIN MENU / > EXIT MENU")), qPrintable(menu));
        QCOMPARE(text(QAccessible::Name), QStringLiteral("LCD: MAIN MENU"));
        // Told: the blank LCD at ON, then the splash, the flight page and the menu at least.
        QVERIFY(m_told->size() >= 3);
        QCOMPARE(m_told->last().first().toString(), menu);
    }

    void anUnchangedScreenIsNotToldAgain()
    {
        f.click("Button1");
        steps(SPLASH_FRAME_COUNT + 1);
        f.click("Image5");
        steps(20);
        QVERIFY(text(QAccessible::Description).startsWith(QStringLiteral("MAIN MENU")));
        const qsizetype told = m_told->size();
        steps(100);  // five seconds of the same menu
        QCOMPARE(m_told->size(), told);
    }

    void aMovingAltitudeIsToldAtMostTwiceASecond()
    {
        QSlider* altitude = f.find<QSlider>("TrackBar1");
        altitude->setValue(3346);
        f.click("Button1");
        steps(SPLASH_FRAME_COUNT + 40);
        const qsizetype before = m_told->size();
        QStringList heard{text(QAccessible::Description)};
        // Ten seconds of a steady climb: the shown altitude changes nearly every cycle.
        constexpr int SECONDS = 10;
        for (int i = 0; i < SECONDS * FirmwareDriver::CYCLES_PER_SECOND; ++i) {
            altitude->setValue(altitude->value() - 3);
            steps(1);
            const QString now = text(QAccessible::Description);
            if (heard.last() != now) {
                heard << now;
            }
        }
        const int told = static_cast<int>(m_told->size() - before);
        QVERIFY2(told <= 2 * SECONDS, qPrintable(QString::number(told)));
        // It did follow the climb, every half second or so.
        QVERIFY2(told >= SECONDS, qPrintable(QString::number(told)));
        // Told only when it changed, and every change told.
        QCOMPARE(heard.size() - 1, told);
    }

    void theNewestReadingIsToldOnceTheInstrumentStops()
    {
        f.click("Button1");
        steps(SPLASH_FRAME_COUNT + 1);
        m_now += std::chrono::milliseconds(100);  // held back: less than half a second since
        f.click("Image5");
        steps(2);
        QVERIFY(!text(QAccessible::Description).startsWith(QStringLiteral("MAIN MENU")));
        // Nothing more steps the instrument; the held-back reading is told on the readout's timer.
        QTRY_VERIFY_WITH_TIMEOUT(text(QAccessible::Description).startsWith(QStringLiteral("MAIN MENU")), 5000);
    }

    void copyLcdTextPutsTheReadingOnTheClipboard()
    {
        f.click("Button1");
        steps(SPLASH_FRAME_COUNT + 1);
        f.click("Image5");
        steps(2);
        QAction* copy = nullptr;
        for (QAction* action : f.window->faceMenu()->actions()) {
            copy = action->text() == QStringLiteral("Copy LCD text") ? action : copy;
        }
        QVERIFY(copy != nullptr);
        QCOMPARE(copy->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
        QGuiApplication::clipboard()->clear();
        copy->trigger();
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY2(copied.startsWith(QStringLiteral("MAIN MENU / > EXIT MENU")), qPrintable(copied));
        QCOMPARE(copied, QString::fromStdString(lcd_reading()));
    }

private:
    QString lastAnnounced() const
    {
        return m_announced->isEmpty() ? QString() : m_announced->last().first().toString();
    }

    // Event points for `ms` of the readout's clock, and its held-back timers given their turn.
    void pass(int ms)
    {
        steps(ms / 50);
        QCoreApplication::processEvents();
    }

    QString text(QAccessible::Text which) const
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(f.lcd());
        return iface != nullptr ? iface->text(which) : QString();
    }

    // Event points 50 ms apart on the readout's clock.
    void steps(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_now += std::chrono::milliseconds(50);
            f.steps(1);
        }
    }

    WindowFixture f;
    std::chrono::nanoseconds m_now{};
    std::unique_ptr<QSignalSpy> m_told;
    std::unique_ptr<QSignalSpy> m_announced;
};

QTEST_MAIN(LcdReadoutTest)
#include "lcd_readout_test.moc"
