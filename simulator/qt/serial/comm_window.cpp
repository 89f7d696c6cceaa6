#include "serial/comm_window.h"

#include <QAccessible>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr char16_t CONTROL_PICTURES = 0x2400;
constexpr char16_t DELETE_PICTURE = 0x2421;
constexpr unsigned char ASCII_DELETE = 0x7F;

// The feeds whose text's changes are paced, and the handler that was there before the first.
std::vector<CommWindowFeed*> paced_feeds;
QAccessible::UpdateHandler previous_handler = nullptr;
bool pacing = false;

void tell(QAccessibleEvent* event)
{
    if (previous_handler != nullptr) {
        previous_handler(event);
        return;
    }
    // Qt's own way on is taken only while no handler is installed.
    const QAccessible::UpdateHandler top = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(top);
}

}  // namespace

void pace_speech(QAccessibleEvent* event)
{
    for (CommWindowFeed* feed : paced_feeds) {
        if (feed->holdsBack(*event)) {
            return;
        }
    }
    tell(event);
}

QString visible_sentence(const char* sentence)
{
    if (sentence == nullptr) {
        return QString();
    }
    // Written in place, a character each: this runs for every cycle's sentence (1200 a second at x60).
    const auto length = static_cast<qsizetype>(std::strlen(sentence));
    QString text(length, Qt::Uninitialized);
    QChar* const out = text.data();
    for (qsizetype i = 0; i < length; ++i) {
        const auto code = static_cast<unsigned char>(sentence[i]);
        if (code < 0x20) {
            out[i] = QChar(static_cast<char16_t>(CONTROL_PICTURES + code));
        } else if (code == ASCII_DELETE) {
            out[i] = QChar(DELETE_PICTURE);
        } else {
            out[i] = QChar(static_cast<char16_t>(code));
        }
    }
    return text;
}

CommWindowFeed::CommWindowFeed(QPlainTextEdit& view, QObject* parent) : QObject(parent), m_view(view)
{
    m_view.setReadOnly(true);
    m_view.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view.setTabChangesFocus(true);
    m_view.setMaximumBlockCount(COMM_WINDOW_LINES);
    // An undo history would keep every appended line alive: memory would grow with every cycle.
    m_view.setUndoRedoEnabled(false);
    // Painting its own ground keeps the group box's title from being drawn again beneath the
    // scroll bar whenever the text moves.
    m_view.setAutoFillBackground(true);
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(FLUSH_INTERVAL);
    connect(&m_flushTimer, &QTimer::timeout, this, &CommWindowFeed::flush);
    m_speechTimer.setSingleShot(true);
    m_speechTimer.setInterval(SPEECH_INTERVAL);
    connect(&m_speechTimer, &QTimer::timeout, this, &CommWindowFeed::tellChanges);
    if (!pacing) {
        previous_handler = QAccessible::installUpdateHandler(&pace_speech);
        pacing = true;
    }
    paced_feeds.push_back(this);
}

CommWindowFeed::~CommWindowFeed()
{
    paced_feeds.erase(std::remove(paced_feeds.begin(), paced_feeds.end(), this), paced_feeds.end());
    if (paced_feeds.empty()) {
        const QAccessible::UpdateHandler top = QAccessible::installUpdateHandler(previous_handler);
        if (top == &pace_speech) {
            previous_handler = nullptr;
            pacing = false;
        } else {
            // A handler installed since calls this one: it stays, and this one passes everything on.
            QAccessible::installUpdateHandler(top);
        }
    }
}

// The text's own events come with every flush, each paint at x60: they are held back, and the
// screen reader is told, once a SPEECH_INTERVAL at most, what changed since it was told last.
bool CommWindowFeed::holdsBack(const QAccessibleEvent& event)
{
    if (event.object() != &m_view && event.object() != m_view.viewport()) {
        return false;
    }
    switch (event.type()) {
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
        m_textHeld = true;
        break;
    case QAccessible::TextCaretMoved:
        m_caretHeld = true;
        break;
    case QAccessible::TextSelectionChanged:
        m_selectionHeld = true;
        break;
    default:
        return false;
    }
    if (!m_speechTimer.isActive()) {
        m_speechTimer.start();
    }
    return true;
}

// Counted only while a screen reader listens: nothing else is told.
void CommWindowFeed::countRemoved(qsizetype characters)
{
    if (QAccessible::isActive()) {
        m_removedSinceTold += characters;
    }
}

void CommWindowFeed::tellChanges()
{
    if (m_textHeld) {
        const QString now = m_view.document()->toPlainText();
        const qsizetype removed = std::min(m_removedSinceTold, m_told.size());
        const QStringView kept = QStringView(m_told).mid(removed);
        if (now.startsWith(kept)) {
            // Lines went from the top and came at the end.
            if (removed > 0) {
                QAccessibleTextRemoveEvent gone(&m_view, 0, m_told.left(removed));
                tell(&gone);
            }
            if (now.size() > kept.size()) {
                QAccessibleTextInsertEvent came(&m_view, static_cast<int>(kept.size()), now.mid(kept.size()));
                tell(&came);
            }
        } else {
            // Not what the feed did (the screen reader came while the text ran): all of it anew.
            if (!m_told.isEmpty()) {
                QAccessibleTextRemoveEvent gone(&m_view, 0, m_told);
                tell(&gone);
            }
            if (!now.isEmpty()) {
                QAccessibleTextInsertEvent came(&m_view, 0, now);
                tell(&came);
            }
        }
        m_told = now;
        m_removedSinceTold = 0;
    }
    const QTextCursor cursor = m_view.textCursor();
    if (m_selectionHeld) {
        QAccessibleTextSelectionEvent selection(&m_view, cursor.selectionStart(), cursor.selectionEnd());
        tell(&selection);
    }
    if (m_caretHeld || m_textHeld) {
        QAccessibleTextCursorEvent caret(&m_view, cursor.position());
        tell(&caret);
    }
    m_textHeld = false;
    m_caretHeld = false;
    m_selectionHeld = false;
}

void CommWindowFeed::appendLine(const QString& line, Show when)
{
    if (m_view.window() != m_window) {
        followWindow();
    }
    m_pending.append(line);
    // Only the newest lines can survive the flush, so the gathered ones stay bounded too.
    if (m_pending.size() > COMM_WINDOW_LINES) {
        m_pending.removeFirst();
    }
    if (when == Show::Now) {
        flush();
    } else if (!m_flushTimer.isActive()) {
        m_flushTimer.start();
    }
}

void CommWindowFeed::followWindow()
{
    if (m_window) {
        m_window->removeEventFilter(this);
    }
    m_window = m_view.window();
    m_window->installEventFilter(this);
}

// The window's backing store is about to paint what changed: the gathered lines join the same
// paint, before it is made.
bool CommWindowFeed::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::UpdateRequest) {
        flush();
    }
    return false;
}

void CommWindowFeed::flush()
{
    m_flushTimer.stop();
    if (m_pending.isEmpty()) {
        return;
    }
    // While the text's updates are off, the view's scrolling moves the top line without measuring
    // the lines between the old top and the new one: the lines dropped from the top make the view
    // jump back, and following the new end would otherwise lay out and shape a page of lines that
    // are never shown. Only the last page is laid out, to be painted once updates come back on
    // (the text only: the scroll bar and the frame repaint only if they changed).
    QWidget& text = *m_view.viewport();
    text.setUpdatesEnabled(false);
    // A full batch replaces every line shown: starting from an empty text spares laying out a
    // document of twice the size only to drop half of it.
    if (m_pending.size() >= COMM_WINDOW_LINES) {
        countRemoved(m_view.document()->characterCount() - 1);
        m_view.clear();
    } else {
        dropOldestFor(static_cast<int>(m_pending.size()));
    }
    m_view.appendPlainText(m_pending.join(QLatin1Char('\n')));
    text.setUpdatesEnabled(true);
    m_pending.clear();
    emit flushed();
}

// The oldest lines go before the new ones come, by position: the view's own limit drops them by
// moving a cursor block by block, which lays out and shapes every line it passes (at x60 most of
// the window's processor time while a replay changes every sentence).
void CommWindowFeed::dropOldestFor(int newLines)
{
    QTextDocument& document = *m_view.document();
    const int shown = document.isEmpty() ? 0 : document.blockCount();
    const int excess = shown + newLines - COMM_WINDOW_LINES;
    if (excess <= 0) {
        return;
    }
    const int removed = document.findBlockByNumber(excess).position();
    countRemoved(removed);
    QTextCursor cursor(&document);
    cursor.setPosition(removed, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void CommWindowFeed::clear()
{
    m_flushTimer.stop();
    m_pending.clear();
    countRemoved(m_view.document()->characterCount() - 1);
    m_view.clear();
}
