// The communication window: what the receiver on the serial line gets, one sentence a line.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "core/instrument/serial_line.h"  // COMM_WINDOW_LINES

// The sentence as text to show. Its control characters are part of what the receiver gets (STX,
// ETX, the closing CR), so each is shown as its Unicode control picture (U+2400 + code, U+2421
// for DEL) instead of being swallowed or breaking the line. Codes above 127 are taken as Latin-1.
QString visible_sentence(const char* sentence);

class QAccessibleEvent;
class QPlainTextEdit;
class QWidget;

// Installed as the accessibility update handler while a feed lives; passes on all but the held events.
void pace_speech(QAccessibleEvent* event);

// Feeds Memo1 (a plain QPlainTextEdit, as in the layout). Laying out and painting the text for
// every appended line was most of the running window's processor time, so lines that arrive while
// the instrument runs on its timer are gathered and shown together: one layout and one repaint
// for all of them, however fast the cycles run. They are shown whenever the window is about to
// paint anything (the LCD's new frame, mostly), so the text is painted with the LCD and never
// trails it; and at most FLUSH_INTERVAL after they came when nothing else paints. Every line
// reaches the text; the newest 1000 are kept, and so at most 1000 wait.
class CommWindowFeed final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CommWindowFeed)

public:
    // When nothing else paints, five flushes a second: the text still reads as live, and its
    // layout, the larger part of the window's work at 20 cycles a second, is done a quarter as
    // often as once a cycle.
    static constexpr std::chrono::milliseconds FLUSH_INTERVAL{200};

    // A screen reader is told what changed in the text at most this often, the latest state only:
    // told each paint at x60, it fell behind and never spoke the LCD's menu rows.
    static constexpr std::chrono::milliseconds SPEECH_INTERVAL{200};

    // Sets up `view` as the communication window and feeds it; `view` outlives the feed.
    explicit CommWindowFeed(QPlainTextEdit& view, QObject* parent = nullptr);
    ~CommWindowFeed() override;

    enum class Show { Now, Gathered };
    void appendLine(const QString& line, Show when);
    // Shows every gathered line at once.
    void flush();
    // Empties the communication window, gathered lines too.
    void clear();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Lines were just shown: whatever else changes with them is best shown now, in the same paint.
    void flushed();

private:
    void dropOldestFor(int newLines);
    // Watches the window the view now lies in (it moves into the main window after it is made).
    void followWindow();

    // A screen reader hears the text's changes at most five times a second (see holdsBack).
    friend void pace_speech(QAccessibleEvent* event);
    bool holdsBack(const QAccessibleEvent& event);
    void countRemoved(qsizetype characters);
    void tellChanges();

    QPlainTextEdit& m_view;
    QStringList m_pending;
    QTimer m_flushTimer;
    QPointer<QWidget> m_window;

    // What the screen reader was last told the text is, the characters dropped from its top since,
    // and which kinds of change wait to be told.
    QTimer m_speechTimer;
    QString m_told;
    qsizetype m_removedSinceTold = 0;
    bool m_textHeld = false;
    bool m_caretHeld = false;
    bool m_selectionHeld = false;
};
