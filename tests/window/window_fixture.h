// What every window test starts from: firmware state as at program start and a fresh window
// whose driver advances only when the test says so.
#pragma once

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <memory>

#include "controls/instrument_controls.h"
#include "controls/source_controls.h"
#include "core/instrument/instrument.h"
#include "lcd/lcd_picture.h"
#include "window/firmware_driver.h"
#include "window/panel_widgets.h"
#include "window/pcmain.h"

class WindowFixture {
public:
    // The old window goes first: its destructor detaches it from the instrument.
    void open(bool freeRunning = false)
    {
        window.reset();
        firmware_reset_all();
        window = std::make_unique<TForm1>();
        window->driver().setFreeRunning(freeRunning);
    }
    void close() { window.reset(); }

    template <typename W>
    W* find(const char* name) const
    {
        W* widget = window->findChild<W*>(QString::fromLatin1(name));
        if (widget == nullptr) {
            qFatal("no control named %s", name);
        }
        return widget;
    }

    // Clicks the control the way a user does, with the mouse in its middle.
    void click(const char* name) const { QTest::mouseClick(find<QWidget>(name), Qt::LeftButton); }

    void steps(int count) const
    {
        for (int i = 0; i < count; ++i) {
            window->driver().step();
        }
    }

    // ON, then the 80 splash frames; returns with the first cycle done.
    void switchOnAndRunFirstCycle() const
    {
        click("Button1");
        steps(SPLASH_FRAME_COUNT);
    }

    // One event point at a time, with the strip and sliders brought up to date, until `done`:
    // for sources that arrive in their own time (a feed, a live connection).
    template <typename Done>
    bool stepUntil(Done done, int timeoutMs = 5000) const
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            steps(1);
            window->sources().refresh();
            if (done()) {
                return true;
            }
            QTest::qWait(5);
        }
        return false;
    }

    // The blink timer ticks only when the test asks.
    void stopBlinkTimer() const { find<QTimer>("Timer1")->stop(); }

    // Steps until "Zero VSI at rest" has ended; false when it has not within `limit` event points.
    bool stepUntilZeroed(int limit = 300) const
    {
        for (int i = 0; i < limit && window->instrument().isZeroing(); ++i) {
            window->driver().step();
        }
        return !window->instrument().isZeroing();
    }

    QPlainTextEdit* memo() const { return find<QPlainTextEdit>("Memo1"); }
    LcdPicture* lcd() const { return find<LcdPicture>("Image1"); }

    std::unique_ptr<TForm1> window;
};
