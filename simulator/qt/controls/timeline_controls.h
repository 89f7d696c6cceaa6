// The timeline under the instrument (controls/timeline.h) and what it does to the window. Dragging
// it, or its keys, show a moment of the session's journal: the LCD, the lamp, the communication
// window and the LCD's reading are that moment's (Session::view_at) while the live instrument
// holds: no event point, no blink, until it goes on. "Live", End, letting go at the right end, or
// any of the instrument's own controls (a key, the knob, a slider, a box, ON, OFF) go back to the
// live instrument as it was; "Resume from here" goes on from the moment shown instead and drops
// the later journal, the sliders and boxes set as they stood then.
//
// The span and the marks are read from the journal REFRESH times a second, not at every event point.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/instrument/panel.h"
#include "display/lcd.h"

class CommWindowFeed;
class FirmwareDriver;
class LcdPicture;
class LcdReadout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTimer;
class SourceControls;
class TForm1;
class Timeline;

class TimelineControls final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimelineControls)

public:
    static constexpr std::chrono::milliseconds REFRESH_INTERVAL{250};

    // The window's parts the timeline shows a moment in, or goes back from.
    struct Parts {
        Timeline* timeline = nullptr;
        QLabel* time = nullptr;
        QPushButton* resume = nullptr;
        QPushButton* live = nullptr;
        QStatusBar* status = nullptr;
        LcdPicture* lcd = nullptr;
        LcdReadout* readout = nullptr;
        QPlainTextEdit* memo = nullptr;
        CommWindowFeed* feed = nullptr;
    };

    TimelineControls(
        TForm1& form, FirmwareDriver& driver, SourceControls& sources, const Parts& parts, QObject* parent = nullptr);

    // The span and marks from the journal now (the timer does it on its own).
    void refresh();
    // Shows the moment `point` leaves and holds the instrument; false outside the journal.
    bool show(uint64_t point);
    // Back to the live instrument as it was when the showing began.
    void goLive();
    // Goes on from the moment shown; false, with why in `error`, while live or outside the span.
    bool resumeHere(QString& error);

    bool isHeld() const { return m_held; }
    // The point shown while held.
    uint64_t shownPoint() const { return m_shown; }

private:
    // The instrument's controls go back to live before they act (see the header's comment).
    void watchInstrumentControls();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Back to live; `showLive`: the frame and lamp of the instrument as it was held, else they are
    // the new event point's already.
    void release(bool showLive);
    void letGo(uint64_t point);
    void resumeClicked();
    void showLines(const std::vector<std::string>& lines);
    void showTime();

    TForm1& m_form;
    FirmwareDriver& m_driver;
    SourceControls& m_sources;
    Parts m_parts;
    QTimer* m_refreshTimer = nullptr;

    bool m_held = false;
    uint64_t m_shown = 0;
    std::vector<std::string> m_shownLines;
    // The live instrument as it was shown when the holding began.
    LcdFrame m_liveFrame{};
    LampColour m_liveLamp = LampColour::Maroon;
    QStringList m_liveLines;
    // Sent by points taken while a moment was shown (they end the showing).
    QStringList m_sentWhileHeld;
    // The boxes and sliders set by a resume are not the user's.
    bool m_settingControls = false;
};
