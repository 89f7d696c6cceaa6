// The session's journal as a track under the instrument: its span from the oldest event point
// kept to the newest, a tick at each mark (power-on green, a screen change navy, an alarm red, a
// key grey) and a handle where the moment shown stands. At the right end the handle is the live
// instrument; anywhere else the window shows that moment (TimelineControls does the showing).
//
// It only draws and tells: a drag, a click or a key asks for a point (scrubbed), for the live end
// (liveAsked) or for going on from the moment shown (resumeAsked). Keys while it has focus:
// Left and Right one event point, Ctrl+Left and Ctrl+Right (or Page Up and Page Down) one mark,
// Home the oldest point, End live, Enter "Resume from here" while a moment is shown. The other
// keys go on to the window, where they are the instrument's.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/session/journal.h"

class Timeline final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Timeline)

public:
    explicit Timeline(QWidget* parent = nullptr);

    // The span, both 0 while the journal is empty; marks oldest first, inside the span.
    void setSpan(uint64_t first, uint64_t last, std::vector<JournalMark> marks);
    // Where the handle stands; `live` puts it at the end, whatever `point` says.
    void setPosition(uint64_t point, bool live);

    uint64_t first() const { return m_first; }
    uint64_t last() const { return m_last; }
    bool empty() const { return m_last == 0; }
    bool isLive() const { return m_live; }
    // The point the handle stands at (the last one while live).
    uint64_t position() const { return m_live ? m_last : m_position; }
    const std::vector<JournalMark>& marks() const { return m_marks; }

    // Instrument time of an event point, 50 ms each from the first: "1:02.35".
    static QString timeText(uint64_t point);
    // What a screen reader reads as the timeline's value: "0:42.35 of 0:52.35, key F2".
    QString valueText() const;
    // The labels of the marks at `point`, joined: "key F2, MAIN MENU".
    QString labelsAt(uint64_t point) const;

    // Where a point is drawn and which point a place shows, in the widget's pixels.
    QRect trackRect() const;
    int xOf(uint64_t point) const;
    uint64_t pointAt(int x) const;
    QRect handleRect() const;

    // The neighbouring marks of `point`, as the keys go.
    std::optional<uint64_t> markAfter(uint64_t point) const;
    std::optional<uint64_t> markBefore(uint64_t point) const;

    static QColor markColour(JournalMark::Kind kind);

signals:
    // The user asked for `point` (a drag, a click, a key); it lies inside the span.
    void scrubbed(uint64_t point);
    // The mouse let go of the handle at `point`.
    void letGo(uint64_t point);
    void liveAsked();
    void resumeAsked();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // One event point on (+1) or back (-1) from where the handle stands; past the end is live.
    void stepBy(int direction);
    void toMark(bool forward);
    void ask(uint64_t point);
    QString tooltipAt(int x) const;
    void tellValue();

    uint64_t m_first = 0;
    uint64_t m_last = 0;
    uint64_t m_position = 0;
    bool m_live = true;
    bool m_dragging = false;
    std::vector<JournalMark> m_marks;
};
