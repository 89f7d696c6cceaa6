// The window's serial line: every cycle's sentence also goes out on a serial port or a
// pseudo-terminal (SerialLine, never blocking the cycle), and the newest sentences are kept as
// sent, bytes and all, for "Save log...". The communication window's caption says where the
// sentences go and how many were dropped; its tooltip gives the long form.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>

#include "core/instrument/serial_line.h"
#include "serial/comm_window.h"

class QGroupBox;

// The newest sentences exactly as sent, in a fixed ring beside the shown text (which holds
// control pictures, not the bytes): the same count as the communication window keeps.
class SentenceLog {
public:
    static constexpr int CAPACITY = COMM_WINDOW_LINES;
    // A longer sentence is kept cut to this; the firmware's never is.
    static constexpr std::size_t MAX_LENGTH = SerialLine::MAX_SENTENCE;

    void append(const char* bytes, std::size_t length);
    void clear() { m_count = 0; }
    int size() const { return m_count; }
    // Oldest first, each followed by '\n'.
    QByteArray text() const;

private:
    struct Entry {
        std::array<char, MAX_LENGTH> bytes;
        uint8_t length;
    };
    static_assert(MAX_LENGTH <= UINT8_MAX);

    std::array<Entry, CAPACITY> m_entries{};
    int m_next = 0;  // where the next sentence goes
    int m_count = 0;
};

class SerialOutput final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SerialOutput)

public:
    enum class Destination { Off, PseudoTerminal, Device };

    static constexpr auto TITLE = " Communication Window ";
    // A new drop count reaches the caption at most once a second: a new caption repaints the
    // whole group box, text and scroll bar, and a stalled reader changes the count every cycle.
    static constexpr std::chrono::milliseconds DROPS_INTERVAL{1000};

    // `box` is the communication window's group box; its title and tooltip are kept up to date.
    explicit SerialOutput(QGroupBox& box, QObject* parent = nullptr);

    // The firmware's sentence, once a cycle: to the line (whole or dropped) and to the log.
    void send(const char* sentence);

    // Each closes what was open. A destination that cannot be opened stays chosen, with its
    // fault in the caption; false then, with the fault in `error`.
    bool openPseudoTerminal(QString& error);
    bool openDevice(const QString& path, QString& error);
    void turnOff();
    // New settings; the current destination is opened again with them.
    bool setSettings(const LineSettings& settings, QString& error);
    // Opens the chosen destination again (after an unplugged adapter, say).
    bool reopen(QString& error);

    // From the command line: "pty", a device path, or nothing (only the settings are taken),
    // opened as zr50-run opens it (open_serial_destination): a pseudo-terminal's path goes to
    // standard error as "serial line: PATH"; a device that cannot be opened is reported there
    // too, and the window goes on without it.
    void startFromCommandLine(const QString& destination, const LineSettings& settings);

    Destination destination() const { return m_destination; }
    // The device chosen (also when it failed); empty for the others.
    const QString& devicePath() const { return m_devicePath; }
    const SerialLine& line() const { return m_line; }
    const LineSettings& settings() const { return m_settings; }
    SentenceLog& log() { return m_log; }
    const SentenceLog& log() const { return m_log; }

    // The caption's forms, longest first, of which the box shows the first that fits:
    // " Communication Window  → pts/3 · 12 dropped " then "... → pts/3 · −12 "; and the tooltip.
    QStringList captionForms() const;
    QString toolTipText() const;
    // Shows the state now.
    void updateCaption();
    // Shows a changed state, or a changed drop count (see DROPS_INTERVAL). Called when the
    // communication window shows its gathered lines, so both are painted together.
    void showChanges();

signals:
    void destinationChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool opened(bool ok, const std::string& error, QString& message);

    QGroupBox& m_box;
    SerialLine m_line;
    LineSettings m_settings;
    Destination m_destination = Destination::Off;
    QString m_devicePath;
    SentenceLog m_log;
    QElapsedTimer m_sinceCaption;
    QTimer m_lateDrops;  // shows a count that came too soon after the last one
    // What the caption shows now, so a cycle only compares two numbers.
    uint64_t m_shownDropped = 0;
    SerialLine::State m_shownState = SerialLine::State::Off;
};
