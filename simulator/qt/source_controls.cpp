#include "source_controls.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <QSlider>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cmath>

#include "core/text/outside_text.h"
#include "firmware_driver.h"
#include "source_strip.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// The one local file of a drop, or an empty string when the drop is anything else.
QString dropped_file(const QMimeData* mime)
{
    if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1 || !mime->urls().first().isLocalFile()) {
        return QString();
    }
    return mime->urls().first().toLocalFile();
}

}  // namespace

SourceControls::SourceControls(QWidget& window,
                               FirmwareDriver& driver,
                               SourceStrip& strip,
                               const std::array<SliderView, 3>& sliders,
                               QObject* parent)
    : QObject(parent), m_window(window), m_driver(driver), m_strip(strip), m_sliders(sliders)
{
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName(QStringLiteral("sourceRefreshTimer"));
    m_refreshTimer->setInterval(REFRESH_INTERVAL);
    connect(m_refreshTimer, &QTimer::timeout, this, &SourceControls::refresh);
    m_window.setAcceptDrops(true);
    m_window.installEventFilter(this);
}

// The window and its sliders are going too; the owner of the sources lets go of the instrument.
SourceControls::~SourceControls() = default;

void SourceControls::addMenuEntries(QMenu& menu)
{
    menu.addSeparator();
    QAction* replay = menu.addAction(QStringLiteral("Replay flight..."), this, &SourceControls::chooseAndReplay);
    replay->setObjectName(QStringLiteral("replayFlight"));
    m_stopReplay = menu.addAction(QStringLiteral("Stop replay"), this, &SourceControls::stopReplay);
    m_stopReplay->setObjectName(QStringLiteral("stopReplay"));
    menu.addSeparator();
    m_startFeed = menu.addAction(QString(), this, &SourceControls::startMenuFeed);
    m_startFeed->setObjectName(QStringLiteral("liveFeed"));
    m_startXplane = menu.addAction(QStringLiteral("Live from X-Plane..."), this, &SourceControls::chooseAndStartXplane);
    m_startXplane->setObjectName(QStringLiteral("liveXplane"));
    m_startFlightgearWeb = menu.addAction(
        QStringLiteral("Live from FlightGear web..."), this, &SourceControls::chooseAndStartFlightgearWeb);
    m_startFlightgearWeb->setObjectName(QStringLiteral("liveFlightgearWeb"));
    m_stopFeed = menu.addAction(QStringLiteral("Stop live feed"), this, &SourceControls::stopFeed);
    m_stopFeed->setObjectName(QStringLiteral("stopFeed"));
    syncMenu();
}

void SourceControls::syncMenu()
{
    if (m_stopReplay == nullptr) {
        return;
    }
    m_stopReplay->setEnabled(replayRunning());
    m_startFeed->setText(QStringLiteral("Live feed on %1").arg(m_feedAddress));
    m_stopFeed->setEnabled(feedRunning());
}

void SourceControls::setFeedAddress(const QString& address)
{
    m_feedAddress = address;
    syncMenu();
}

void SourceControls::chooseAndReplay()
{
    const QString path =
        m_choosePath ? m_choosePath()
                     : QFileDialog::getOpenFileName(&m_window,
                                                    QStringLiteral("Replay flight"),
                                                    m_replayFolder,
                                                    QStringLiteral("Flight logs (*.igc *.csv);;IGC files (*.igc);;"
                                                                   "CSV files (*.csv);;All files (*)"));
    if (path.isEmpty()) {
        return;
    }
    m_replayFolder = QFileInfo(path).absolutePath();
    QString error;
    startReplay(path, error);
}

void SourceControls::startMenuFeed()
{
    QString error;
    startFeed(m_feedAddress, error);
}

void SourceControls::chooseAndStartXplane()
{
    std::optional<QString> host;
    if (m_chooseHost) {
        host = m_chooseHost(m_xplaneHost);
    } else {
        bool ok = false;
        const QString text = QInputDialog::getText(&m_window,
                                                   QStringLiteral("Live from X-Plane"),
                                                   QStringLiteral("X-Plane's address, [HOST][:PORT]:"),
                                                   QLineEdit::Normal,
                                                   m_xplaneHost,
                                                   &ok);
        if (ok) {
            host = text.trimmed();
        }
    }
    if (!host) {
        return;
    }
    // Kept even when it fails, so the next try starts from what was typed.
    m_xplaneHost = host->isEmpty() ? QString::fromLatin1(DEFAULT_XPLANE_HOST) : *host;
    QString error;
    startXplane(m_xplaneHost, error);
}

bool SourceControls::startReplay(const QString& path, QString& error)
{
    Opening<Replay> opening = open_replay_file(QFile::encodeName(path).toStdString());
    if (!opening.ok()) {
        return refuse(opening.error, error);
    }
    m_inputs.choose_played(std::move(opening.source));
    m_message.clear();
    sourceChanged();
    return true;
}

void SourceControls::stopReplay()
{
    if (!replayRunning()) {
        return;
    }
    m_inputs.stop_played();
    m_message.clear();
    sourceChanged();
}

void SourceControls::startRamp(double to_ft, double rate_fpm, SensorUnit altitude_unit, SensorUnit rate_unit)
{
    m_inputs.choose_played(open_ramp(to_ft, rate_fpm, altitude_unit, rate_unit).source);
    m_message.clear();
    sourceChanged();
}

void SourceControls::stopRamp()
{
    if (ramp() == nullptr) {
        return;
    }
    m_inputs.stop_played();
    m_message.clear();
    sourceChanged();
}

bool SourceControls::startProfile(const QString& path, QString& error)
{
    Opening<ProfileSource> opening = open_profile_file(QFile::encodeName(path).toStdString());
    if (!opening.ok()) {
        return refuse(opening.error, error);
    }
    m_inputs.choose_played(std::move(opening.source));
    m_profilePath = path;
    m_message.clear();
    sourceChanged();
    return true;
}

void SourceControls::stopProfile()
{
    if (profile() == nullptr) {
        return;
    }
    m_inputs.stop_played();
    m_message.clear();
    sourceChanged();
}

bool SourceControls::startFeed(const QString& address, QString& error)
{
    FeedAddress parsed;
    std::string why;
    if (!parse_feed_address(address.toStdString(), parsed, why)) {
        return refuse(feed_error(why), error);
    }
    return startFeed(parsed, error);
}

bool SourceControls::startFeed(const FeedAddress& address, QString& error)
{
    // The feed open on that very address (its socket would refuse a second one): it drives again.
    const FeedInput* open = feed();
    const bool same_socket = open != nullptr && address.port != 0;
    return startLiveAt(
        std::string(),
        feed_address_text(address),
        same_socket ? open->receiver().bound_address() : std::string(),
        [&address] { return opening_as<LiveFeed>(open_feed(address)); },
        error);
}

bool SourceControls::startXplane(const QString& host, QString& error)
{
    XplaneHost parsed;
    std::string why;
    const bool read = parse_xplane_host(host.toStdString(), parsed, why);
    const XplaneInput* open = xplane();
    return startLiveAt(
        read ? std::string() : xplane_error(why),
        xplane_host_text(parsed),
        open != nullptr ? open->client().host_text() : std::string(),
        [&host] { return opening_as<LiveFeed>(open_xplane(host.toStdString())); },
        error);
}

bool SourceControls::startLiveAt(const std::string& refused,
                                 const std::string& wanted,
                                 const std::string& openHost,
                                 const std::function<Opening<LiveFeed>()>& open,
                                 QString& error)
{
    if (!refused.empty()) {
        return refuse(refused, error);
    }
    if (!openHost.empty() && openHost == wanted) {
        m_inputs.choose_open_feed();
    } else {
        Opening<LiveFeed> opening = open();
        if (!opening.ok()) {
            return refuse(opening.error, error);
        }
        m_inputs.choose_feed(std::move(opening.source));
    }
    m_message.clear();
    sourceChanged();
    return true;
}

void SourceControls::stopFeed()
{
    if (!feedRunning()) {
        return;
    }
    m_inputs.stop_feed();
    m_message.clear();
    sourceChanged();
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
    m_messageUntil = SteadyClock::now() + MESSAGE_TIME;
    m_strip.setToolTip(message);
    if (!m_refreshTimer->isActive()) {
        m_refreshTimer->start();
    }
    refreshStrip();
}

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
    const int32_t values[] = {counts.pressure, counts.vsi, counts.oat};
    for (std::size_t i = 0; i < m_sliders.size(); ++i) {
        const SliderView& view = m_sliders[i];
        const QString text = QString::number(values[i]);
        if (view.slider->value() == values[i] && view.label->text() == text) {
            continue;
        }
        const QSignalBlocker quiet(view.slider);
        view.slider->setValue(values[i]);
        view.label->setText(text);
        view.label->resize(view.label->sizeHint());
    }
}

void SourceControls::refresh()
{
    // The sources can be taken away underneath (firmware_reset_all): the sliders are the inputs again.
    if (m_inputs.driver() != InputSources::Driver::Sliders && !m_inputs.attached()) {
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
        if (m_inputs.feed()->has_sample()) {
            showCounts(m_inputs.feed()->last_reading().counts);
        }
        break;
    case InputSources::Driver::Sliders:
        break;
    }
    refreshStrip();
}

void SourceControls::refreshStrip()
{
    const InputSources::Driver driver = m_inputs.driver();
    const bool driven = driver != InputSources::Driver::Sliders;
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
        const double progress = duration > 0 ? static_cast<double>(playing->next_ms()) / duration : 1.0;
        m_strip.display(QString::fromStdString(played_strip_text(*playing, m_driver.isPaused())), progress);
    } else if (driver == InputSources::Driver::Feed && live != nullptr) {
        m_strip.display(QString::fromStdString(live->strip_text(SteadyClock::now())), -1);
    } else {
        m_strip.clear();
        m_refreshTimer->stop();
    }
}

bool SourceControls::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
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
                startReplay(path, error);
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
