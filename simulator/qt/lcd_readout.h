// The LCD read out for a screen reader: the LCD's accessible name says its first line ("LCD:
// Altimeter MSL") and its description the whole reading (core/instrument/lcd_reading.h), and Qt's
// accessibility is told when either changes. A moving altitude changes the reading every cycle;
// a screen reader hears of it at most twice a second, and the newest reading is never left
// untold once the instrument stops.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

class FirmwareDriver;
class QWidget;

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

signals:
    // A new reading was told to Qt's accessibility (which passes it on only while a screen
    // reader listens).
    void told(const QString& reading);

private:
    void eventPoint();
    // Tells the newest reading if it differs from the one told.
    void tell();

    QWidget& m_lcd;
    Clock m_clock;
    std::chrono::nanoseconds m_lastTold{};
    bool m_toldOnce = false;
    QString m_told;
    // Tells a reading held back by the interval once it has passed.
    QTimer m_heldBack;
};
