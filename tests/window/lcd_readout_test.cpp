// The LCD read out as a screen reader gets it through Qt's accessibility: its description follows
// the screen, its name the screen's first line, each told at most twice a second and only when it
// changed (what the readout tells Qt, read back through QAccessible); "Copy LCD text" puts the same reading on the
// clipboard. Time is the readout's own clock, stepped with the event points: no test sleeps.
#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QSignalSpy>

#include <chrono>
#include <memory>

#include "core/instrument/lcd_reading.h"
#include "lcd_readout.h"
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
    }
    void cleanup()
    {
        m_told.reset();
        f.close();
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
};

QTEST_MAIN(LcdReadoutTest)
#include "lcd_readout_test.moc"
