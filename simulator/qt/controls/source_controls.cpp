/*
 * Lets a played source or a live feed take over the three sensor inputs, and keeps the sliders,
 * menu, strip and tooltip in step with whichever drives. Menu entries, file drops and outside
 * callers go through start to the session's InputSources; started then shows the refusal or calls
 * sourceChanged. While a source drives, a timer repeats refresh, which copies the last reading to
 * the disabled sliders and redraws the strip. A refused start leaves its message on the strip, and
 * refreshStrip stops the timer once neither a source nor a message is left to show.
 */
#include "controls/source_controls.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <QSlider>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cmath>
#include <string_view>

#include "controls/source_strip.h"
#include "core/text/outside_text.h"
#include "window/dialog_places.h"
#include "window/firmware_driver.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// The one local file of a drop, or an empty string when the drop is anything else.
QString dropped_file(const QMimeData* mime)
{
    // The order of the tests matters: first() must not be called on an empty list, so the count is
    // checked before it.
    if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1 || !mime->urls().first().isLocalFile()) {
        return QString();
    }
    return mime->urls().first().toLocalFile();
}

}  // namespace

// The window, driver, strip and sliders are held by reference or pointer, and m_inputs refers to
// the driver's session, so these must outlive the use of this object.
SourceControls::SourceControls(QWidget& window,
                               FirmwareDriver& driver,
                               SourceStrip& strip,
                               const std::array<SliderView, 3>& sliders,
                               QObject* parent)
    : QObject(parent),
      m_window(window),
      m_driver(driver),
      m_strip(strip),
      m_sliders(sliders),
      m_inputs(driver.session().sources())
{
    // Created stopped: sourceChanged or showMessage starts it when there is something to follow.
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName(QStringLiteral("sourceRefreshTimer"));
    m_refreshTimer->setInterval(REFRESH_INTERVAL);
    connect(m_refreshTimer, &QTimer::timeout, this, &SourceControls::refresh);
    m_window.setAcceptDrops(true);
    // The filter lets this object answer the window's drag and drop events without a window class
    // of its own for them.
    m_window.installEventFilter(this);
}

// The window and its sliders are going too; the owner of the sources lets go of the instrument.
SourceControls::~SourceControls() = default;

void SourceControls::addMenuEntries(QMenu& menu)
{
    menu.addSeparator();
    QAction* replay = menu.addAction(QStringLiteral("Replay flight..."), this, &SourceControls::chooseAndReplay);
    replay->setObjectName(QStringLiteral("replayFlight"));
    m_stopReplay = menu.addAction(QStringLiteral("Stop replay"), this, [this] { stop(SourceKind::Replay); });
    m_stopReplay->setObjectName(QStringLiteral("stopReplay"));
    menu.addSeparator();
    for (const SourceKindRow& row : source_kinds()) {
        // A played kind, or one whose menu text is empty, gets no start entry here; syncMenu
        // passes over the slots that hold no action.
        if (row.timing != SourceTiming::Live || *row.menu_text == '\0') {
            continue;
        }
        // Copied so that the lambda keeps the value and not a reference to the loop's row.
        const SourceKind kind = row.kind;
        // Created without text because the text may carry the address; the syncMenu call at the
        // end fills it in.
        QAction* start = menu.addAction(QString(), this, [this, kind] { startLiveFromMenu(kind); });
        start->setObjectName(liveActionName(kind));
        m_startLive[static_cast<std::size_t>(kind)] = start;
    }
    m_stopFeed = menu.addAction(QStringLiteral("Stop live feed"), this, &SourceControls::stopFeed);
    m_stopFeed->setObjectName(QStringLiteral("stopFeed"));
    syncMenu();
}

QString SourceControls::liveActionName(SourceKind kind)
{
    // "flightgear-web" -> "liveFlightgearWeb": the option's words, capitalised and joined.
    QString name = QStringLiteral("live");
    bool capital = true;
    for (const char c : std::string_view(source_kind_row(kind).option)) {
        if (c == '-') {
            capital = true;
            continue;
        }
        name += capital ? QChar::fromLatin1(c).toUpper() : QChar::fromLatin1(c);
        capital = false;
    }
    return name;
}

void SourceControls::syncMenu()
{
    // m_stopReplay stands for the whole menu: start or setAddress may come before addMenuEntries
    // has made any entries, and then there is nothing to update.
    if (m_stopReplay == nullptr) {
        return;
    }
    m_stopReplay->setEnabled(running(SourceKind::Replay));
    for (const SourceKindRow& row : source_kinds()) {
        if (QAction* start = m_startLive[static_cast<std::size_t>(row.kind)]; start != nullptr) {
            // Only an entry that shows its address has a place for it ("Live feed on %1").
            const QString text = QString::fromUtf8(row.menu_text);
            start->setText(text.contains(QLatin1String("%1")) ? text.arg(address(row.kind)) : text);
        }
    }
    m_stopFeed->setEnabled(feedRunning());
}

QString SourceControls::address(SourceKind kind) const
{
    // The modulo keeps the index inside the array. An empty entry means no address was set, so
    // setting an empty one brings the kind's default back.
    const QString& set = m_addresses[static_cast<std::size_t>(kind) % m_addresses.size()];
    return set.isEmpty() ? QString::fromUtf8(source_kind_row(kind).default_text) : set;
}

void SourceControls::setAddress(SourceKind kind, const QString& address)
{
    m_addresses[static_cast<std::size_t>(kind) % m_addresses.size()] = address;
    syncMenu();
}

void SourceControls::chooseAndReplay()
{
    const QString path =
        m_choosePath ? m_choosePath()
                     : open_file_beside(
                           m_window,
                           QStringLiteral("Replay flight"),
                           m_replayFolder.isEmpty() ? examples_folder(QStringLiteral("docs/flights")) : m_replayFolder,
                           QStringLiteral("Flight logs (*.igc *.csv);;IGC files (*.igc);;"
                                          "CSV files (*.csv);;All files (*)"));
    if (path.isEmpty()) {
        return;
    }
    // Remembered before the start, so the next dialog opens in this folder even if the file is
    // refused.
    m_replayFolder = QFileInfo(path).absolutePath();
    QString error;
    // The error text needs no handling here: refuse has already put it on the strip.
    start(SourceKind::Replay, path, error);
}

void SourceControls::startLiveFromMenu(SourceKind kind)
{
    const SourceKindRow& row = source_kind_row(kind);
    QString chosen = address(kind);
    // A kind with no prompt starts at once with the address it has.
    if (*row.ask_prompt != '\0') {
        // Two kinds of empty are kept apart: no value means the question was cancelled and nothing
        // starts, while an empty string means the default address.
        std::optional<QString> answer;
        if (m_chooseAddress) {
            answer = m_chooseAddress(kind, chosen);
        } else {
            // getText returns an empty string for a cancel as well as for an emptied field; ok
            // tells them apart.
            bool ok = false;
            const QString text = QInputDialog::getText(&m_window,
                                                       QString::fromUtf8(row.ask_title),
                                                       QString::fromUtf8(row.ask_prompt),
                                                       QLineEdit::Normal,
                                                       chosen,
                                                       &ok);
            if (ok) {
                answer = text.trimmed();
            }
        }
        if (!answer) {
            return;
        }
        // Kept even when it fails, so the next try starts from what was typed.
        chosen = answer->isEmpty() ? QString::fromUtf8(row.default_text) : *answer;
        setAddress(kind, chosen);
    }
    QString error;
    start(kind, chosen, error);
}

bool SourceControls::start(SourceKind kind, const QString& text, QString& error)
{
    // A path goes to the file system in its own encoding; an address is plain text.
    const std::string bytes = source_kind_row(kind).timing == SourceTiming::Played
                                  ? QFile::encodeName(text).toStdString()
                                  : text.toStdString();
    return started(m_inputs.start(kind, bytes), error);
}

bool SourceControls::start(Opening<DrivingSource> opening, QString& error)
{
    return started(m_inputs.start(std::move(opening)), error);
}

// Both start overloads end here. On success the old message goes before sourceChanged runs, since
// refreshStrip would otherwise go on showing it in place of the new source until its time ran out.
bool SourceControls::started(const SourceStart& start, QString& error)
{
    if (!start.ok()) {
        return refuse(start.error, error);
    }
    m_message.clear();
    sourceChanged();
    return true;
}

void SourceControls::stop(SourceKind kind)
{
    // When there was nothing of this kind to stop, a message on the strip stays where it is.
    if (!m_inputs.stop(kind)) {
        return;
    }
    m_message.clear();
    sourceChanged();
}

void SourceControls::stopFeed()
{
    // One menu entry stops whichever live kind is attached, so the kind is asked of the feed
    // itself.
    if (const LiveFeed* feed = m_inputs.feed(); feed != nullptr) {
        stop(feed->kind());
    }
}

// Looks at both places, whichever drives: a feed that waits behind a replay counts as running too.
bool SourceControls::running(SourceKind kind) const
{
    const PlayedSource* played = m_inputs.played();
    const LiveFeed* feed = m_inputs.feed();
    return (played != nullptr && played->kind() == kind) || (feed != nullptr && feed->kind() == kind);
}

bool SourceControls::refuse(const std::string& why, QString& error)
{
    error = QString::fromStdString(why);
    showMessage(error);
    return false;
}

void SourceControls::showMessage(const QString& message)
{
    m_message = message;
    // The time limit counts only while a source drives; with the sliders in charge the message
    // stays until a start succeeds or a source is stopped.
    m_messageUntil = SteadyClock::now() + MESSAGE_TIME;
    m_strip.setToolTip(message);
    // Without the timer no later refreshStrip would come to take the message down when its time is
    // up.
    if (!m_refreshTimer->isActive()) {
        m_refreshTimer->start();
    }
    refreshStrip();
}

// Called after a source was started or stopped. The timer is only started here; when the sliders
// are in charge again, the refresh at the end reaches refreshStrip, which stops it.
void SourceControls::sourceChanged()
{
    const bool driven = m_inputs.driver() != InputSources::Driver::Sliders;
    setSlidersEnabled(!driven);
    if (driven && !m_refreshTimer->isActive()) {
        m_refreshTimer->start();
    }
    syncTooltip();
    syncMenu();
    refresh();
}

// The replay's file and reader notes while it drives, and the feed that waits for its end;
// nothing to say while the feed drives (the strip says it all).
void SourceControls::syncTooltip()
{
    const PlayedSource* playing = m_inputs.driver() == InputSources::Driver::Played ? m_inputs.played() : nullptr;
    m_strip.setToolTip(playing != nullptr ? QString::fromStdString(played_tooltip_text(*playing, m_inputs.feed()))
                                          : QString());
}

void SourceControls::setSlidersEnabled(bool enabled)
{
    for (const SliderView& view : m_sliders) {
        view.slider->setEnabled(enabled);
    }
}

// As the slider handler shows a position, but without handing it to the instrument again: the
// source has already set the input.
void SourceControls::showCounts(const SensorCounts& counts)
{
    // The order must match m_sliders: pressure, VSI, OAT.
    const int32_t values[] = {counts.pressure, counts.vsi, counts.oat};
    for (std::size_t i = 0; i < m_sliders.size(); ++i) {
        const SliderView& view = m_sliders[i];
        const QString text = QString::number(values[i]);
        // Both are compared because the slider may already stand at the count while its label
        // still reads something else.
        if (view.slider->value() == values[i] && view.label->text() == text) {
            continue;
        }
        const QSignalBlocker quiet(view.slider);
        view.slider->setValue(values[i]);
        view.label->setText(text);
        // setText alone does not resize the label, and a count going from 999 to 1000 needs more
        // room.
        view.label->resize(view.label->sizeHint());
    }
}

void SourceControls::refresh()
{
    // The sources can be taken away underneath (firmware_reset_all): the sliders are the inputs again.
    if (m_inputs.driver() != InputSources::Driver::Sliders && !m_inputs.attached()) {
        // Done ahead of the switch, which asks for the driver afresh and must not read from a
        // source that has lost the instrument.
        m_inputs.clear();
        m_strip.setToolTip(QString());
        setSlidersEnabled(true);
        syncMenu();
    }
    switch (m_inputs.driver()) {
    case InputSources::Driver::Played:
        showCounts(m_inputs.played()->last_reading().counts);
        break;
    case InputSources::Driver::Feed:
        // Before the first sample there is no reading to show, so the sliders keep their
        // positions.
        if (m_inputs.feed()->has_sample()) {
            showCounts(m_inputs.feed()->last_reading().counts);
        }
        break;
    // Nothing is copied: after a source ends, the sliders stay at the last counts it showed.
    case InputSources::Driver::Sliders:
        break;
    }
    refreshStrip();
}

void SourceControls::refreshStrip()
{
    const InputSources::Driver driver = m_inputs.driver();
    const bool driven = driver != InputSources::Driver::Sliders;
    // A refused start is thus seen even over a running source, whose own text returns after
    // MESSAGE_TIME.
    if (!m_message.isEmpty() && (!driven || SteadyClock::now() < m_messageUntil)) {
        m_strip.display(m_message, -1, SourceStrip::Tone::Error);
        return;
    }
    if (!m_message.isEmpty()) {
        // Its time is up: the tooltip goes back to the source's.
        m_message.clear();
        syncTooltip();
    }
    const PlayedSource* playing = m_inputs.played();
    const LiveFeed* live = m_inputs.feed();
    if (driver == InputSources::Driver::Played && playing != nullptr) {
        const double duration = static_cast<double>(playing->duration_ms());
        // At 30,000 ms of 120,000 this gives 0.25; a source with no duration counts as complete,
        // which also avoids dividing by zero.
        const double progress = duration > 0 ? static_cast<double>(playing->next_ms()) / duration : 1.0;
        m_strip.display(QString::fromStdString(played_strip_text(*playing, m_driver.isPaused())), progress);
    } else if (driver == InputSources::Driver::Feed && live != nullptr) {
        m_strip.display(QString::fromStdString(live->strip_text(SteadyClock::now())), -1);
    } else {
        m_strip.clear();
        // Nothing is left that changes with time, so the polling ends until sourceChanged or
        // showMessage starts it again.
        m_refreshTimer->stop();
    }
}

bool SourceControls::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so this one cast serves both cases.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!dropped_file(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString path = dropped_file(drop->mimeData());
            if (!path.isEmpty()) {
                drop->acceptProposedAction();
                QString error;
                // Any single local file is tried as a replay, whatever its extension; a refusal
                // shows on the strip.
                start(SourceKind::Replay, path, error);
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    // Drags and drops that were not taken, and all other events, go on to their usual handling.
    return QObject::eventFilter(watched, event);
}
