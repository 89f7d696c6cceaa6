/*
 * Connects the instrument's session with the sliders, the source strip, the Sensors dialog and the
 * status bar, to zero the VSI at rest and to set a standard day. syncOffer picks the strip's
 * single offer from the power state, the input driver and two flags; it runs on a timer and after
 * the changes made here. A click on the strip comes back to offerClicked, which tells the offers
 * apart by their text. Zeroing is asynchronous: zeroVsiAtRest only starts it, and onZeroingEnded
 * reports how it went.
 */
#include "controls/instrument_controls.h"

#include <QAction>
#include <QMenu>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>

#include <string>

#include "controls/sensors_dialog.h"
#include "controls/source_controls.h"
#include "controls/source_strip.h"
#include "core/instrument/instrument.h"
#include "core/instrument/instrument_memory.h"
#include "core/sensors/sensor_model.h"
#include "core/sensors/standard_day.h"
#include "device/settings.h"
#include "window/firmware_driver.h"

namespace {

// Four times a second, as the strip's own refresh: a source may start while the instrument is off.
constexpr int OFFER_INTERVAL_MS = 250;

// "cannot zero ..." as a sentence.
QString sentence(const std::string& text)
{
    QString s = QString::fromStdString(text);
    // s[0] needs a character to stand on; an empty text comes out as a lone full stop.
    if (!s.isEmpty()) {
        s[0] = s[0].toUpper();
    }
    return s + QLatin1Char('.');
}

}  // namespace

// The text is also the key by which offerClicked knows the offer, so setting and comparing must
// both go through this method.
QString InstrumentControls::offerText()
{
    return QStringLiteral("%1: Zero VSI at rest").arg(QLatin1String(VSI_NOT_ZEROED));
}

QString InstrumentControls::firstStartOfferText()
{
    return QStringLiteral("%1: %2").arg(QLatin1String(INPUTS_AT_ENDS), QLatin1String(STANDARD_DAY));
}

// The collaborators are kept as references and must outlive this object. Only the VSI slider, the
// middle one, is kept; the other two are needed just for the connections below.
InstrumentControls::InstrumentControls(FirmwareDriver& driver,
                                       SourceControls& sources,
                                       SourceStrip& strip,
                                       SensorsDialog& sensors,
                                       const std::array<QSlider*, 3>& sliders,
                                       QStatusBar& status,
                                       QObject* parent)
    : QObject(parent),
      m_driver(driver),
      m_sources(sources),
      m_strip(strip),
      m_sensors(sensors),
      m_vsiSlider(*sliders[1]),
      m_status(status)
{
    m_zeroVsi = new QAction(QStringLiteral("Zero VSI at rest"), this);
    m_zeroVsi->setObjectName(QStringLiteral("zeroVsi"));
    m_zeroVsi->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    m_zeroVsi->setToolTip(QStringLiteral("Holds the VSI at rest and presses the keys to ZERO VSI and back"));
    connect(m_zeroVsi, &QAction::triggered, this, [this] {
        // The error can be dropped here: zeroVsiAtRest has already shown it in the status bar.
        QString error;
        zeroVsiAtRest(error);
    });
    m_forget = new QAction(QStringLiteral("Forget instrument memory"), this);
    m_forget->setObjectName(QStringLiteral("forgetMemory"));
    m_forget->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete));
    connect(m_forget, &QAction::triggered, this, &InstrumentControls::forgetMemory);

    connect(&m_driver, &FirmwareDriver::zeroingEnded, this, &InstrumentControls::onZeroingEnded);
    connect(&m_strip, &SourceStrip::offerClicked, this, &InstrumentControls::offerClicked);
    // A drag, a wheel turn or a key on a slider: the user's own move, not a set point's.
    for (QSlider* slider : sliders) {
        // setValue() does not emit actionTriggered, so the slider move in zeroVsiAtRest leaves
        // both flags alone. A move by hand also withdraws the zeroing offer that follows a
        // standard day, since the inputs are the user's own again.
        connect(slider, &QSlider::actionTriggered, this, [this] {
            m_slidersTouched = true;
            m_zeroAfterStandardDay = false;
            syncOffer();
        });
    }
    m_offerTimer = new QTimer(this);
    m_offerTimer->setObjectName(QStringLiteral("vsiOfferTimer"));
    m_offerTimer->setInterval(OFFER_INTERVAL_MS);
    connect(m_offerTimer, &QTimer::timeout, this, &InstrumentControls::syncOffer);
    m_offerTimer->start();
}

void InstrumentControls::addMenuEntries(QMenu& menu)
{
    menu.addSeparator();
    // The menu does not take ownership, so the same two actions can stand in several menus.
    menu.addAction(m_zeroVsi);
    menu.addAction(m_forget);
}

const VsiZeroing& InstrumentControls::zeroing() const
{
    return m_driver.session().zeroing();
}

// The session is asked first, so a refusal leaves the slider and the offer as they were. True
// means only that the zeroing has begun; its outcome arrives in onZeroingEnded.
bool InstrumentControls::zeroVsiAtRest(QString& error)
{
    std::string why;
    // At the event point it stands at: the first key goes in now.
    if (!m_driver.session().start_zeroing(why)) {
        error = sentence(why);
        say(error);
        return false;
    }
    // The slider shows where the sensor stands; a source's slider is not the input meanwhile.
    if (m_sources.inputs().driver() == InputSources::Driver::Sliders) {
        m_vsiSlider.setValue(SensorModelSettings{}.vsi_rest_count);
    }
    say(QStringLiteral("Zeroing the VSI at rest on the instrument's menu..."));
    syncOffer();
    return true;
}

void InstrumentControls::onZeroingEnded(bool done, const QString& why)
{
    if (done) {
        say(QStringLiteral("VSI zeroed at rest: count %1").arg(settings.vsi_zero_count));
    } else {
        say(QStringLiteral("The VSI was not zeroed: %1.").arg(why));
    }
    syncOffer();
    // say() has to run before this, as it stores the text that the signal carries.
    emit zeroingFinished(done, m_message);
}

void InstrumentControls::forgetMemory()
{
    m_driver.session().forget_memory();
    say(QStringLiteral("The instrument's memory is forgotten: the VSI is not zeroed"));
    syncOffer();
}

void InstrumentControls::setStandardDay()
{
    // Through the dialog's boxes, so it shows what was set; the pressure first, as the VSI's count
    // depends on it.
    static constexpr SensorUnit UNITS[] = {SensorUnit::Hectopascal, SensorUnit::FeetPerMinute, SensorUnit::Celsius};
    const std::array<SetPoint, 3> points = standard_day_set_points(instrument_sensor_model());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // UNITS runs parallel to the set points, so the two orders must stay the same.
        m_sensors.setInput(points[i].base, UNITS[i]);
    }
    // Read after the inputs are set and before syncOffer, which then replaces the standard day
    // offer with the zeroing.
    m_zeroAfterStandardDay = !instrument_vsi_zeroed();
    say(QStringLiteral("%1: 1013.25 hPa (0 ft), the VSI at rest, 15 C").arg(QLatin1String(STANDARD_DAY)));
    syncOffer();
}

void InstrumentControls::offerClicked()
{
    // The click answers the offer the strip shows, even if the state has changed since the last
    // sync. An empty offer matches neither text and does nothing.
    if (m_strip.offer() == firstStartOfferText()) {
        setStandardDay();
    } else if (m_strip.offer() == offerText()) {
        m_zeroVsi->trigger();
    }
}

bool InstrumentControls::offersFirstStart() const
{
    return power_state != PowerState::Off && !m_slidersTouched &&
           m_sources.inputs().driver() == InputSources::Driver::Sliders && present_inputs_at_converter_ends();
}

void InstrumentControls::say(const QString& message)
{
    // Kept because the status bar drops its copy after MESSAGE_MS.
    m_message = message;
    m_status.showMessage(message, MESSAGE_MS);
}

void InstrumentControls::syncOffer()
{
    if (power_state == PowerState::Off) {
        // The next ON starts afresh: ON clears the pressure input.
        m_slidersTouched = false;
    }
    const bool driven = m_sources.inputs().driver() != InputSources::Driver::Sliders;
    // The flag goes as soon as a zeroing starts. If that zeroing fails, the offer comes back only
    // while a source drives; with the sliders as inputs it takes another standard day.
    if (instrument_vsi_zeroed() || isZeroing()) {
        m_zeroAfterStandardDay = false;
    }
    if ((driven || m_zeroAfterStandardDay) && !instrument_vsi_zeroed() && !isZeroing()) {
        m_strip.setOffer(offerText());
    } else {
        m_strip.setOffer(offersFirstStart() ? firstStartOfferText() : QString());
    }
}
