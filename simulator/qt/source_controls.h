// Where the window's three inputs come from, besides the sliders: a flight replay (a log opened
// with --replay, dropped on the window or picked from the face's menu), an altitude ramp or a
// check-point profile (the Sensors dialog, or a script), or a live feed: the UDP feed (--feed) or
// X-Plane (--xplane), both also from the face's menu, one at a time. The rule between them is the
// core's (core/inputs/input_sources.h): the
// one chosen last drives, and stopping a replay returns to a feed that is still open. While a
// source drives, the sliders show its counts and cannot be moved; when none does, the inputs are
// the sliders' again, which keep the last counts until moved.
//
// Nothing here costs per cycle: the sliders and the strip are brought up to date REFRESH times a
// second, and only what changed is redrawn.
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/inputs/feed_input.h"
#include "core/inputs/flightgear_web_input.h"
#include "core/inputs/input_sources.h"
#include "core/inputs/profile_source.h"
#include "core/inputs/ramp.h"
#include "core/inputs/replay.h"
#include "core/inputs/source_opening.h"
#include "core/inputs/xplane_input.h"

class FirmwareDriver;
class QAction;
class QLabel;
class QMenu;
class QSlider;
class QTimer;
class QWidget;
class SourceStrip;

class SourceControls final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SourceControls)

public:
    static constexpr std::chrono::milliseconds REFRESH_INTERVAL{250};
    // A message about a refused log or port stays this long over a running source's state.
    static constexpr std::chrono::seconds MESSAGE_TIME{10};
    static constexpr const char* DEFAULT_FEED_ADDRESS = "127.0.0.1:5505";
    static constexpr const char* DEFAULT_XPLANE_HOST = "127.0.0.1:49000";
    static constexpr const char* DEFAULT_FLIGHTGEAR_WEB_HOST = "127.0.0.1:5400";

    // A slider and the label that shows its position, for one input.
    struct SliderView {
        QSlider* slider = nullptr;
        QLabel* label = nullptr;
    };
    // Asks which log to replay; an empty answer cancels. The default is a file dialog.
    using PathChooser = std::function<QString()>;
    // Asks for X-Plane's [HOST][:PORT], offering `last`; nullopt cancels. The default is an input dialog.
    using HostChooser = std::function<std::optional<QString>(const QString& last)>;

    // `window` gets drag and drop of log files; the sliders are pressure, VSI and OAT.
    SourceControls(QWidget& window,
                   FirmwareDriver& driver,
                   SourceStrip& strip,
                   const std::array<SliderView, 3>& sliders,
                   QObject* parent = nullptr);
    ~SourceControls() override;

    // Replay flight..., Stop replay, Live feed on ..., Live from X-Plane..., Stop live feed.
    void addMenuEntries(QMenu& menu);

    // Reads the log and replays it from its first fix at the current event point; an open feed
    // stands by. A log that cannot be used changes nothing (a running replay goes on): false
    // with the reason in `error`, also shown in the strip.
    bool startReplay(const QString& path, QString& error);
    // An open feed drives again, else the sliders.
    void stopReplay();
    // Listens on "[ADDRESS:]PORT" and drives, ending a replay; the feed already open on that
    // address simply drives again. On failure nothing changes: false with `error`, also shown.
    bool startFeed(const QString& address, QString& error);
    // Port 0 takes a free port (tests).
    bool startFeed(const FeedAddress& address, QString& error);
    // Asks X-Plane at "[HOST][:PORT]" for its datarefs and drives, ending a replay and closing
    // another feed; X-Plane already asked at that host simply drives again. On failure nothing
    // changes: false with `error`, also shown.
    bool startXplane(const QString& host, QString& error);
    // Follows FlightGear's web server at "[HOST][:PORT]" and drives, ending a replay and closing
    // another feed; the one already following that host simply drives again. A refused
    // connection is no failure (it is tried again every 3 s, and the strip says so); a bad or
    // unknown host changes nothing: false with `error`, also shown.
    bool startFlightgearWeb(const QString& host, QString& error);
    // Ends the feed of either kind (X-Plane is told to stop sending).
    void stopFeed();

    // The altitude from where the inputs stand to `to_ft` at `rate_fpm`, then held there; the
    // strip speaks the units it was asked in. An open feed stands by.
    void startRamp(double to_ft,
                   double rate_fpm,
                   SensorUnit altitude_unit = SensorUnit::Feet,
                   SensorUnit rate_unit = SensorUnit::FeetPerMinute);
    void stopRamp();
    // Reads the profile and plays it from where the inputs stand; an open feed stands by. A
    // profile with a bad line changes nothing: false with the message in `error`, also shown in
    // the strip, and the loader's own reason ("line 3: ...") in `reason`.
    bool startProfile(const QString& path, QString& error);
    void stopProfile();

    // A replay is loaded (it drives: a feed chosen after it would have ended it).
    bool replayRunning() const { return replay() != nullptr; }
    // A feed of either kind is open, driving or standing by under a replay.
    bool feedRunning() const { return m_inputs.feed() != nullptr; }
    const Replay* replay() const { return m_inputs.played_as<Replay>(); }
    const Ramp* ramp() const { return m_inputs.played_as<Ramp>(); }
    const ProfileSource* profile() const { return m_inputs.played_as<ProfileSource>(); }
    QString profilePath() const { return m_profilePath; }
    // The feed as the UDP feed or as X-Plane: nullptr when it is the other kind, or none.
    const FeedInput* feed() const { return m_inputs.feed_as<FeedInput>(); }
    const XplaneInput* xplane() const { return m_inputs.feed_as<XplaneInput>(); }
    const FlightgearWebInput* flightgearWeb() const { return m_inputs.feed_as<FlightgearWebInput>(); }
    const InputSources& inputs() const { return m_inputs; }

    // The address the menu's "Live feed on ..." listens on; --feed sets it too.
    QString feedAddress() const { return m_feedAddress; }
    void setFeedAddress(const QString& address);
    // The folder "Replay flight..." opens in: the one its last log came from.
    QString replayFolder() const { return m_replayFolder; }
    void setReplayFolder(const QString& folder) { m_replayFolder = folder; }
    void setReplayPathChooser(PathChooser chooser) { m_choosePath = std::move(chooser); }
    // The host "Live from X-Plane..." offers: the last one asked for in this session (--xplane too).
    void setXplaneHost(const QString& host) { m_xplaneHost = host; }
    void setXplaneHostChooser(HostChooser chooser) { m_chooseHost = std::move(chooser); }
    // The host "Live from FlightGear web..." offers: the last one asked for (--flightgear-web too),
    // kept with the window's set-up.
    QString flightgearWebHost() const { return m_flightgearWebHost; }
    void setFlightgearWebHost(const QString& host) { m_flightgearWebHost = host; }
    void setFlightgearWebHostChooser(HostChooser chooser) { m_chooseFlightgearWebHost = std::move(chooser); }

    // What the timer does: the sliders and the strip show the source's state now.
    void refresh();
    // `message` in the strip as an error, while the sliders are the inputs or for a while.
    void showMessage(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseAndReplay();
    void startMenuFeed();
    void chooseAndStartXplane();
    void chooseAndStartFlightgearWeb();
    // A source that could not be started: `why` shown and handed back in `error`; false.
    bool refuse(const std::string& why, QString& error);
    void sourceChanged();
    // A live source at `wanted` (its address as text): when the one open is at that address
    // (`openHost`) it drives again on its connection, else `open` opens another. `refused` is the
    // line for an address that did not read (empty when it did).
    bool startLiveAt(const std::string& refused,
                     const std::string& wanted,
                     const std::string& openHost,
                     const std::function<Opening<LiveFeed>()>& open,
                     QString& error);
    void syncMenu();
    void syncTooltip();
    void setSlidersEnabled(bool enabled);
    void showCounts(const SensorCounts& counts);
    void refreshStrip();

    QWidget& m_window;
    FirmwareDriver& m_driver;
    SourceStrip& m_strip;
    std::array<SliderView, 3> m_sliders;
    QTimer* m_refreshTimer = nullptr;

    InputSources m_inputs;
    QString m_profilePath;
    QString m_feedAddress = QString::fromLatin1(DEFAULT_FEED_ADDRESS);
    QString m_xplaneHost = QString::fromLatin1(DEFAULT_XPLANE_HOST);
    QString m_flightgearWebHost = QString::fromLatin1(DEFAULT_FLIGHTGEAR_WEB_HOST);
    QString m_replayFolder;

    QString m_message;
    std::chrono::steady_clock::time_point m_messageUntil{};

    PathChooser m_choosePath;
    HostChooser m_chooseHost;
    HostChooser m_chooseFlightgearWebHost;
    QAction* m_stopReplay = nullptr;
    QAction* m_startFeed = nullptr;
    QAction* m_startXplane = nullptr;
    QAction* m_startFlightgearWeb = nullptr;
    QAction* m_stopFeed = nullptr;
};
