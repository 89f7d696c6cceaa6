// The strip between the face and ON/OFF that says what the inputs come from: a replay's flight
// time as a thin bar and "0:12:34 / 2:05:10", a live feed's state, or why a log or a port could
// not be used. Hidden while the sliders are the inputs and there is nothing to say. While the LCD
// is being recorded, its right end shows a red mark and the recording's length, "0:42".
//
// It lies at 0,310 344 x 18 in the layout: the 8 px under ON and OFF (above the status bar) hold no
// readable text, while the band between the knob buttons (ending at y 310) and ON/OFF (from y 328)
// is free across the face's width and takes the window's own font. No control moves.
//
// It may also offer an action at its right end, as a link ("VSI not zeroed: Zero VSI at rest"): a
// click on it emits offerClicked().
//
// The source's text is the strip's key figure (the flight time, a ramp's time left, a feed's
// state) and takes its room first, whole. The recording's mark and the offer follow where room is
// left; one that does not fit goes to the status bar given to setOverflow(), at its right end. The
// bar comes last, in what remains. Only a text wider than the whole strip is shortened, in its
// middle, so that its start and its end (the time) stay; the tooltip and the accessible
// description keep it whole.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

class QLabel;
class QStatusBar;

class SourceStrip final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SourceStrip)

public:
    static constexpr QRect LAYOUT{0, 310, 344, 18};

    enum class Tone { Normal, Error };

    explicit SourceStrip(QWidget* parent = nullptr);

    // `progress` 0..1 draws the bar, a negative one none. Repaints only on a change.
    void display(const QString& text, double progress, Tone tone = Tone::Normal);
    void clear();
    // The recording's mark and length; an empty `length` takes the mark away.
    void setRecording(const QString& length);
    QString recordingLength() const { return m_recording; }
    // Where the mark and the length are painted; empty while not recording.
    QRect recordingRect() const;

    // An empty `offer` takes it away.
    void setOffer(const QString& offer);
    QString offer() const { return m_offer; }
    // Where the offer is painted; empty while there is none or it stands in the status bar.
    QRect offerRect() const;

    // Where the offer and the recording's mark go when the strip has no room for them beside its
    // text (not owned; without one they are left out of the strip).
    void setOverflow(QStatusBar* bar);
    // The status bar's offer and mark; null before setOverflow. Shown only while spilled.
    QLabel* overflowOffer() const { return m_overflowOffer; }
    QLabel* overflowRecording() const { return m_overflowRecording; }

    // The source's text as painted and where; equal to text() unless wider than the strip.
    QString shownText() const;
    QRect textRect() const;

    QString text() const { return m_text; }
    double progress() const { return m_progress; }
    Tone tone() const { return m_tone; }
    // The bar's length in pixels of its whole, as painted.
    int barFill() const;
    QRect barRect() const;

signals:
    void offerClicked();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Where each part goes, from the text's width and the strip's; empty rects for parts not on
    // the strip.
    struct Layout {
        QRect bar;
        QRect text;
        QRect recording;
        QRect offer;
    };
    Layout layout() const;
    void updateVisibility();
    void updateOverflow();

    QString m_text;
    QString m_recording;
    QString m_offer;
    double m_progress = -1;
    Tone m_tone = Tone::Normal;
    QLabel* m_overflowOffer = nullptr;
    QLabel* m_overflowRecording = nullptr;
};
