// The window's "Zero VSI at rest" and "Forget instrument memory" (face menu, menu bar, Sensors
// dialog, scripts' `zero vsi`). The session's zeroing presses the instrument's own keys at its
// event points (core/instrument/vsi_zeroing.h) with the VSI held at the sensor's rest: the slider moves there while the
// sliders are the inputs, and a replay or feed gives up the VSI until the zero is captured. While
// a source drives and the instrument holds no VSI zero, the source strip offers the action.
// Progress and refusals go to the status bar.
//
// The strip's other offer is the first start's: after ON, while every input stands at an end of
// the converter (the sliders start at position 1 and deliver nothing until moved), it offers a
// standard day at sea level, set through the Sensors dialog as if typed there. It goes once the
// user moves a slider or a source drives. On an instrument without a VSI zero the VSI's rest then
// reads as a full descent, so the zeroing is offered next.
#pragma once

#include <QObject>
#include <QString>

#include <array>

#include "core/instrument/vsi_zeroing.h"

class FirmwareDriver;
class QAction;
class QMenu;
class QSlider;
class QStatusBar;
class QTimer;
class SensorsDialog;
class SourceControls;
class SourceStrip;

class InstrumentControls final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstrumentControls)

public:
    static constexpr int MESSAGE_MS = 10000;
    // The strip's offer while a source drives an unzeroed instrument.
    static QString offerText();
    // The strip's offer while the inputs stand at the converter's ends after ON.
    static QString firstStartOfferText();

    // The sliders are pressure, VSI and OAT, as in SourceControls.
    InstrumentControls(FirmwareDriver& driver,
                       SourceControls& sources,
                       SourceStrip& strip,
                       SensorsDialog& sensors,
                       const std::array<QSlider*, 3>& sliders,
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
    // The first start's offer: 1013.25 hPa (0 ft), the VSI at rest and 15 C, the sliders moved there.
    void setStandardDay();
    // The status bar's last word on it.
    QString message() const { return m_message; }

signals:
    // The zeroing has ended: `done` with the zero captured, or not, with the reason in `message`.
    void zeroingFinished(bool done, const QString& message);

private:
    void onZeroingEnded(bool done, const QString& why);
    void say(const QString& message);
    void syncOffer();
    void offerClicked();
    bool offersFirstStart() const;

    FirmwareDriver& m_driver;
    SourceControls& m_sources;
    SourceStrip& m_strip;
    SensorsDialog& m_sensors;
    QSlider& m_vsiSlider;
    QStatusBar& m_status;
    // The user moved a slider since the instrument was last off: the first start's offer is done.
    bool m_slidersTouched = false;
    // A standard day was set on an instrument without a VSI zero: the zeroing is offered.
    bool m_zeroAfterStandardDay = false;
    QTimer* m_offerTimer = nullptr;
    QAction* m_zeroVsi = nullptr;
    QAction* m_forget = nullptr;
    QString m_message;
};
