/*
 * Shows a past moment of the session's journal in the window while the instrument holds, then
 * either puts the live display back or goes on from that moment. The first show() saves the live
 * frame, lamp and lines and holds the driver; later ones only change the moment shown. A holding
 * ends through release(), which brings the saved display back, or through resumeHere(), which
 * keeps the moment and drops what came after it. The flag m_held tells the two states apart, and
 * refresh() brings the timeline, buttons and time label into line with it, on a timer and after
 * each change.
 */
#include "controls/timeline_controls.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QWheelEvent>

#include "controls/source_controls.h"
#include "controls/timeline.h"
#include "core/instrument/instrument.h"
#include "lcd/lcd_picture.h"
#include "lcd/lcd_readout.h"
#include "serial/comm_window.h"
#include "window/firmware_driver.h"
#include "window/key_bindings.h"
#include "window/panel_widgets.h"
#include "window/pcmain.h"

namespace {

constexpr int STATUS_MS = 5000;

const char* const INSTRUMENT_BUTTONS[] = {"Button1", "Button2", "Button3", "Button4"};
const char* const KEY_AREAS[] = {"Image3", "Image5", "Image6"};
const char* const SLIDERS[] = {"TrackBar1", "TrackBar2", "TrackBar3"};
// The order matters: resumeHere() gives the first box the record's calibrate and the second its
// keyfast.
const char* const BOXES[] = {"CheckBox2", "CheckBox3"};

// `slot` on `signal` of each of the form's controls called `names`.
template <typename Control, std::size_t N, typename Signal, typename Slot>
void on_each(const QWidget& form, const char* const (&names)[N], Signal signal, QObject* receiver, Slot slot)
{
    for (const char* name : names) {
        // A name without a control of this type is passed over silently, so a control renamed in
        // the form no longer ends the holding.
        if (auto* control = form.findChild<Control*>(QString::fromLatin1(name))) {
            QObject::connect(control, signal, receiver, slot);
        }
    }
}

}  // namespace

// Every pointer in `parts` is used without a null check, so all must be set and outlive this
// object. The form's controls must exist by now too, since they are looked up here once.
TimelineControls::TimelineControls(
    TForm1& form, FirmwareDriver& driver, SourceControls& sources, const Parts& parts, QObject* parent)
    : QObject(parent), m_form(form), m_driver(driver), m_sources(sources), m_parts(parts)
{
    Timeline& timeline = *m_parts.timeline;
    connect(&timeline, &Timeline::scrubbed, this, [this](uint64_t point) { show(point); });
    connect(&timeline, &Timeline::letGo, this, &TimelineControls::letGo);
    connect(&timeline, &Timeline::liveAsked, this, &TimelineControls::goLive);
    connect(&timeline, &Timeline::resumeAsked, this, &TimelineControls::resumeClicked);
    connect(m_parts.live, &QPushButton::clicked, this, &TimelineControls::goLive);
    connect(m_parts.resume, &QPushButton::clicked, this, &TimelineControls::resumeClicked);
    // Anything that takes the instrument on (ON, a step, a script) ends the holding first.
    connect(&m_driver, &FirmwareDriver::eventPoint, this, [this] {
        if (m_held) {
            // The new point has already set the frame and lamp, so the saved ones must not be
            // painted over them.
            release(false);
        }
    });
    // Kept apart because release() clears the communication window and rewrites the saved lines;
    // these are added after them, so what the point ending the holding sent is not lost.
    connect(&m_form, &TForm1::sentenceSent, this, [this](const char* sentence) {
        if (m_held) {
            m_sentWhileHeld << visible_sentence(sentence);
        }
    });
    watchInstrumentControls();
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(REFRESH_INTERVAL);
    connect(m_refreshTimer, &QTimer::timeout, this, &TimelineControls::refresh);
    m_refreshTimer->start();
    refresh();
}

void TimelineControls::watchInstrumentControls()
{
    // Does nothing while resumeHere() sets the boxes and sliders itself, as their signals would
    // otherwise end the holding halfway through the resume.
    const auto live_first = [this] {
        if (m_held && !m_settingControls) {
            goLive();
        }
    };
    // pressed comes at mouse down, before clicked, so the live display is back by the time a click
    // is handled.
    on_each<QPushButton>(m_form, INSTRUMENT_BUTTONS, &QPushButton::pressed, this, live_first);
    on_each<ClickArea>(m_form, KEY_AREAS, &ClickArea::clicked, this, live_first);
    on_each<QSlider>(m_form, SLIDERS, &QSlider::valueChanged, this, live_first);
    on_each<QCheckBox>(m_form, BOXES, &QCheckBox::toggled, this, live_first);
    // The instrument's keyboard keys and the wheel over the face: the form hears them wherever the
    // focus is; this filter, installed after the form's own, hears them first.
    m_form.installEventFilter(this);
    for (QWidget* child : m_form.findChildren<QWidget*>()) {
        // The timeline's own keys move the moment shown and must not end it. Keys it passes on
        // still reach the filter on the form.
        if (child != m_parts.timeline) {
            child->installEventFilter(this);
        }
    }
}

bool TimelineControls::eventFilter(QObject* watched, QEvent* event)
{
    if (m_held) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Shift is let through, but a key with Ctrl, Alt or Meta does not count as an
            // instrument key here.
            const bool plain = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
            if (plain && key_binding_for_qt_key(key->key()) != nullptr) {
                goLive();
            }
        } else if (event->type() == QEvent::Wheel && watched->isWidgetType()) {
            // Over the face the wheel turns the knob; over the communication window it scrolls
            // the lines shown.
            const auto* wheel = static_cast<QWheelEvent*>(event);
            // The wheel's position is relative to the widget under it: (10, 20) in a child at
            // (100, 50) of the form is (110, 70) there, which can be compared with FACE.
            const QPoint at = static_cast<QWidget*>(watched)->mapTo(&m_form, wheel->position().toPoint());
            if (TForm1::FACE.contains(at)) {
                goLive();
            }
        }
    }
    // The event is not consumed, so the key or wheel that ended the holding goes on to act on the
    // live instrument.
    return QObject::eventFilter(watched, event);
}

void TimelineControls::refresh()
{
    const Journal& journal = m_driver.session().journal();
    Timeline& timeline = *m_parts.timeline;
    if (journal.empty()) {
        timeline.setSpan(0, 0, {});
    } else {
        timeline.setSpan(
            journal.first_point(), journal.last_point(), journal.marks(journal.first_point(), journal.last_point()));
    }
    // The journal started again underneath (a script's restore): the moment shown is gone.
    if (m_held && !journal.contains(m_shown)) {
        // This calls refresh() again through release(), but only one level deep, as m_held is
        // false by then.
        goLive();
    }
    // Needs the span set above, since timeline.last() comes from it.
    timeline.setPosition(m_held ? m_shown : timeline.last(), !m_held);
    timeline.setEnabled(!journal.empty());
    m_parts.resume->setEnabled(m_held);
    m_parts.live->setEnabled(m_held);
    showTime();
}

bool TimelineControls::show(uint64_t point)
{
    Session& session = m_driver.session();
    if (!session.journal().contains(point)) {
        return false;
    }
    if (!m_held) {
        // What the window shows live, to go back to; the gathered lines first.
        m_parts.feed->flush();
        m_liveFrame = m_parts.lcd->frame();
        m_liveLamp = m_form.lamp();
        m_liveLines = m_parts.memo->toPlainText().split(QLatin1Char('\n'));
        // Splitting an empty text gives one empty string, which would come back as a blank line.
        if (m_parts.memo->document()->isEmpty()) {
            m_liveLines.clear();
        }
        m_shownLines.clear();
        m_sentWhileHeld.clear();
        m_held = true;
        m_driver.setHeld(true);
    }
    JournalView view;
    if (!session.view_at(point, view)) {
        return false;
    }
    m_shown = point;
    m_form.present_lcd(view.frame);
    m_form.set_lamp(view.lamp);
    showLines(view.lines);
    m_parts.readout->hold(QString::fromStdString(view.reading));
    refresh();
    return true;
}

void TimelineControls::showLines(const std::vector<std::string>& lines)
{
    if (lines == m_shownLines) {
        return;
    }
    m_shownLines = lines;
    m_parts.feed->clear();
    for (const std::string& line : lines) {
        m_parts.feed->appendLine(visible_sentence(line.c_str()), CommWindowFeed::Show::Gathered);
    }
    m_parts.feed->flush();
}

void TimelineControls::goLive()
{
    release(true);
}

void TimelineControls::release(bool showLive)
{
    if (!m_held) {
        return;
    }
    // Cleared first, so that a nested call returns at once and the refresh() below draws the live
    // state.
    m_held = false;
    if (showLive) {
        m_form.present_lcd(m_liveFrame);
        m_form.set_lamp(m_liveLamp);
    }
    m_parts.feed->clear();
    for (const QString& line : std::as_const(m_liveLines)) {
        m_parts.feed->appendLine(line, CommWindowFeed::Show::Gathered);
    }
    // The sentences of the points taken since (the instrument went on while shown a moment).
    for (const QString& line : std::as_const(m_sentWhileHeld)) {
        m_parts.feed->appendLine(line, CommWindowFeed::Show::Gathered);
    }
    m_sentWhileHeld.clear();
    m_parts.feed->flush();
    m_liveLines.clear();
    m_shownLines.clear();
    m_parts.readout->release();
    // The driver is let go only after the window has its live contents back.
    m_driver.setHeld(false);
    refresh();
}

void TimelineControls::letGo(uint64_t point)
{
    // Letting go anywhere else leaves the moment shown and the instrument held.
    if (point == m_driver.session().journal().last_point()) {
        goLive();
    }
}

bool TimelineControls::resumeHere(QString& error)
{
    if (!m_held) {
        error = QStringLiteral("the live instrument is shown; drag the timeline back first");
        return false;
    }
    Session& session = m_driver.session();
    // Counted before the resume, which drops the later points and moves the journal's end.
    const uint64_t dropped = session.journal().last_point() - m_shown;
    std::string why;
    if (!session.resume_from(m_shown, why)) {
        error = QString::fromStdString(why);
        return false;
    }
    // The firmware's inputs and boxes are those of the moment now: the controls show them.
    const JournalRecord& record = *session.journal().record(m_shown);
    m_settingControls = true;
    m_sources.showCounts({measurements.adc_input_pressure, measurements.adc_input_vsi, measurements.adc_input_oat});
    for (const auto& [name, checked] : {std::pair{BOXES[0], record.calibrate}, std::pair{BOXES[1], record.keyfast}}) {
        if (auto* box = m_form.findChild<QCheckBox*>(QString::fromLatin1(name))) {
            box->setChecked(checked);
        }
    }
    m_settingControls = false;
    // The holding ends here without release(), which would write the lines from before the showing
    // back into the communication window.
    m_held = false;
    m_liveLines.clear();
    m_shownLines.clear();
    m_parts.readout->release();
    m_sources.refresh();
    m_driver.setHeld(false);
    refresh();
    // m_shown still names the point resumed from. With 200 points dropped at 50 ms each, the
    // message says 10.00 s.
    m_parts.status->showMessage(QStringLiteral("Resumed from %1; the %2 s after it are dropped")
                                    .arg(Timeline::timeText(m_shown))
                                    .arg(double(dropped) * EVENT_POINT_MS / 1000.0, 0, 'f', 2),
                                STATUS_MS);
    return true;
}

void TimelineControls::resumeClicked()
{
    QString error;
    if (!resumeHere(error)) {
        m_parts.status->showMessage(error, STATUS_MS);
    }
}

// "0:52.35 live", or the moment shown and how far back it lies: "0:42.35 −10.00 s".
void TimelineControls::showTime()
{
    const Timeline& timeline = *m_parts.timeline;
    QString text;
    if (!timeline.empty()) {
        if (m_held) {
            // A moment 200 points before the last lies 200 x 50 / 1000 = 10.00 s back.
            const double back = double(timeline.last() - m_shown) * EVENT_POINT_MS / 1000.0;
            text = QStringLiteral("%1  \u2212%2 s").arg(Timeline::timeText(m_shown)).arg(back, 0, 'f', 2);
        } else {
            text = QStringLiteral("%1  live").arg(Timeline::timeText(timeline.last()));
        }
    }
    // The timer comes here four times a second, so the label is set and resized only when its text
    // changes.
    if (text != m_parts.time->text()) {
        m_parts.time->setText(text);
        m_parts.time->resize(m_parts.time->sizeHint());
    }
}
