// The LCD read out for a screen reader. The LCD's accessible name says its first line ("LCD:
// Altimeter MSL") and its description the whole reading (core/instrument/lcd_reading.h), "Off"
// while the instrument is off; a moving altitude changes the reading every cycle, and they follow
// it at most twice a second, the newest never left untold once the instrument stops.
//
// What a screen reader speaks is the announcement (core/instrument/screen_announcer.h): a new
// page, menu or message, or the screen after a key, at most once every 2 s. It goes out as a
// notification, which Orca speaks wherever the focus is. The LCD itself takes focus; a screen
// reader speaks every change of the focused object, so while it has focus its name and
// description stay as they were when it took it, and the altitude ticking by says nothing.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>

#include "core/instrument/screen_announcer.h"

class FirmwareDriver;

// What carries the announcements to a screen reader: its accessible object is a notification
// (accessible_names.cpp), named with what is announced.
class ScreenNote final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScreenNote)

public:
    explicit ScreenNote(QWidget* parent);
};

class LcdReadout final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LcdReadout)

public:
    static constexpr std::chrono::milliseconds MIN_INTERVAL{500};

    // Follows the reading at each of `driver`'s event points and names and describes `lcd`.
    LcdReadout(QWidget& lcd, FirmwareDriver& driver, QObject* parent = nullptr);

    // What "now" is, in nanoseconds of a steady clock; tests step their own. The default is a
    // QElapsedTimer started with the readout.
    using Clock = std::function<std::chrono::nanoseconds()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // The reading as the LCD shows it now, not held back by the interval ("Copy LCD text").
    static QString currentReading();

    // The whole screen said now, the interval notwithstanding ("Read the screen").
    void readScreen();

    // While the window shows a moment of the past, the LCD is named and described by that
    // moment's reading (lcd_reading's words) and the instrument's own is not told; release()
    // follows the instrument again.
    void hold(const QString& reading);
    void release();
    bool isHeld() const { return m_held; }

signals:
    // A new reading was told to Qt's accessibility (which passes it on only while a screen
    // reader listens).
    void told(const QString& reading);
    // The screen was announced.
    void announced(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void eventPoint();
    // Tells the newest reading if it differs from the one told.
    void tell();
    // Says what the announcer has due, or waits for it.
    void announce();
    struct Reading {
        QString name;
        QString description;  // empty for a blank screen
    };
    // The LCD's name and reading as it stands ("Off" while off).
    static Reading readingNow();
    void describe(const Reading& reading);

    QWidget& m_lcd;
    ScreenNote* m_note;
    bool m_held = false;
    Reading m_heldReading;
    Clock m_clock;
    std::chrono::nanoseconds m_lastTold{};
    bool m_toldOnce = false;
    QString m_told;
    // Tells a reading held back by the interval once it has passed.
    QTimer m_heldBack;
    ScreenAnnouncer m_announcer;
    QTimer m_announceLater;
    uint32_t m_keysSeen = 0;
    // Event points still to read after a key, for the screen it brings.
    int m_afterKey = 0;
};
