// The window's "Zero VSI at rest" and "Forget instrument memory" (face menu, menu bar, Sensors
// dialog, scripts' `zero vsi`). The session's zeroing presses the instrument's own keys at its
// event points (core/instrument/vsi_zeroing.h) with the VSI held at the sensor's rest: the slider moves there while the
// sliders are the inputs, and a replay or feed gives up the VSI until the zero is captured. While
// a source drives and the instrument holds no VSI zero, the source strip offers the action.
// Progress and refusals go to the status bar.
#pragma once

#include <QObject>
#include <QString>

#include "core/instrument/vsi_zeroing.h"

class FirmwareDriver;
class QAction;
class QMenu;
class QSlider;
class QStatusBar;
class QTimer;
class SourceControls;
class SourceStrip;

class InstrumentControls final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstrumentControls)

public:
    static constexpr int MESSAGE_MS = 10000;
    // The strip's offer while a source drives an unzeroed instrument.
    static QString offerText();

    InstrumentControls(FirmwareDriver& driver,
                       SourceControls& sources,
                       SourceStrip& strip,
                       QSlider& vsiSlider,
                       QStatusBar& status,
                       QObject* parent = nullptr);

    // "Zero VSI at rest" and "Forget instrument memory".
    void addMenuEntries(QMenu& menu);
    QAction* zeroVsiAction() const { return m_zeroVsi; }
    QAction* forgetMemoryAction() const { return m_forget; }

    // Starts zeroing from the screen shown; false, with `error`, while the instrument is off.
    bool zeroVsiAtRest(QString& error);
    bool isZeroing() const { return zeroing().running(); }
    const VsiZeroing& zeroing() const;
    // The instrument's memory back to a first run: no VSI zero, no drift trim.
    void forgetMemory();
    // The status bar's last word on it.
    QString message() const { return m_message; }

signals:
    // The zeroing has ended: `done` with the zero captured, or not, with the reason in `message`.
    void zeroingFinished(bool done, const QString& message);

private:
    void onZeroingEnded(bool done, const QString& why);
    void say(const QString& message);
    void syncOffer();

    FirmwareDriver& m_driver;
    SourceControls& m_sources;
    SourceStrip& m_strip;
    QSlider& m_vsiSlider;
    QStatusBar& m_status;
    QTimer* m_offerTimer = nullptr;
    QAction* m_zeroVsi = nullptr;
    QAction* m_forget = nullptr;
    QString m_message;
};
