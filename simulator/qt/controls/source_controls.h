// Where the window's three inputs come from, besides the sliders: a flight replay (a log opened
// with --replay, dropped on the window or picked from the face's menu), an altitude ramp or a
// check-point profile (the Sensors dialog, or a script), or a live source of any kind in the
// core's table (core/inputs/source_kind.h: its option, its menu entry and the address it offers),
// one at a time. Nothing here names a kind but the replay's own file dialog. The rule between them is the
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

#include "core/inputs/input_sources.h"
#include "core/inputs/source_kind.h"
#include "core/inputs/source_opening.h"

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

    // A slider and the label that shows its position, for one input.
    struct SliderView {
        QSlider* slider = nullptr;
        QLabel* label = nullptr;
    };
    // Asks which log to replay; an empty answer cancels. The default is a file dialog.
    using PathChooser = std::function<QString()>;
    // Asks for a live source's address, offering `last`; nullopt cancels. The default is an input
    // dialog with the kind's title and prompt.
    using AddressChooser = std::function<std::optional<QString>(SourceKind kind, const QString& last)>;

    // `window` gets drag and drop of log files; the sliders are pressure, VSI and OAT.
    SourceControls(QWidget& window,
                   FirmwareDriver& driver,
                   SourceStrip& strip,
                   const std::array<SliderView, 3>& sliders,
                   QObject* parent = nullptr);
    ~SourceControls() override;

    // Replay flight..., Stop replay, each live kind's entry, Stop live feed.
    void addMenuEntries(QMenu& menu);
    // The object name of a live kind's menu entry: "liveFeed", "liveXplane", "liveFlightgearWeb".
    static QString liveActionName(SourceKind kind);

    // The one start: a source of `kind` from `text` (a file's path, an address), under the
    // core's rule: a played one plays from the current event point and an open feed stands by;
    // a live one ends a played one and replaces another feed, and the one already open at that
    // address simply drives again. A refused one changes nothing (a running source goes on):
    // false with the one line in `error`, also shown in the strip. A live source whose host
    // refuses the connection is no failure (it is tried again, and the strip says so).
    bool start(SourceKind kind, const QString& text, QString& error);
    // A source opened already (a ramp from numbers, a feed on a free port), or its refusal.
    bool start(Opening<DrivingSource> opening, QString& error);
    // Ends the source of `kind` if it is the one in its slot: an open feed drives again after a
    // played one, else the sliders (X-Plane is told to stop sending).
    void stop(SourceKind kind);
    // Ends the live source of whatever kind.
    void stopFeed();

    // A source of `kind` is in its slot (a played one drives: a feed chosen after it would have
    // ended it).
    bool running(SourceKind kind) const;
    // A live source of any kind is open, driving or standing by under a played one.
    bool feedRunning() const { return m_inputs.feed() != nullptr; }
    // The concrete source, for what only it can tell; nullptr when its slot holds another kind.
    template <class Source>
    const Source* played() const
    {
        return m_inputs.played_as<Source>();
    }
    template <class Source>
    const Source* live() const
    {
        return m_inputs.feed_as<Source>();
    }
    const InputSources& inputs() const { return m_inputs; }

    // The address a live kind's menu entry starts at or offers: the last one asked for in this
    // session, its option's, the remembered one, else its row's.
    QString address(SourceKind kind) const;
    void setAddress(SourceKind kind, const QString& address);
    void setAddressChooser(AddressChooser chooser) { m_chooseAddress = std::move(chooser); }
    // The folder "Replay flight..." opens in: the one its last log came from.
    QString replayFolder() const { return m_replayFolder; }
    void setReplayFolder(const QString& folder) { m_replayFolder = folder; }
    void setReplayPathChooser(PathChooser chooser) { m_choosePath = std::move(chooser); }

    // What the timer does: the sliders and the strip show the source's state now.
    void refresh();
    // `message` in the strip as an error, while the sliders are the inputs or for a while.
    void showMessage(const QString& message);
    // The sliders stand at `counts` without moving the inputs (a source drives, or the instrument
    // went back to a moment where the inputs stood there).
    void showCounts(const SensorCounts& counts);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseAndReplay();
    // A live kind's menu entry: at its address at once, or at the one its dialog is given.
    void startLiveFromMenu(SourceKind kind);
    // A start that was refused: `why` shown and handed back in `error`; false.
    bool refuse(const std::string& why, QString& error);
    // A start that went: the message goes and everything shows the new source.
    bool started(const SourceStart& start, QString& error);
    void sourceChanged();
    void syncMenu();
    void syncTooltip();
    void setSlidersEnabled(bool enabled);
    void refreshStrip();

    QWidget& m_window;
    FirmwareDriver& m_driver;
    SourceStrip& m_strip;
    std::array<SliderView, 3> m_sliders;
    QTimer* m_refreshTimer = nullptr;

    InputSources& m_inputs;  // the driver's session's
    std::array<QString, SOURCE_KIND_COUNT> m_addresses;
    QString m_replayFolder;

    QString m_message;
    std::chrono::steady_clock::time_point m_messageUntil{};

    PathChooser m_choosePath;
    AddressChooser m_chooseAddress;
    QAction* m_stopReplay = nullptr;
    std::array<QAction*, SOURCE_KIND_COUNT> m_startLive{};
    QAction* m_stopFeed = nullptr;
};
