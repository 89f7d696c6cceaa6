#include "lcd/lcd_readout.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include <memory>

#include "core/instrument/instrument.h"
#include "core/instrument/lcd_reading.h"
#include "core/instrument/panel_input.h"
#include "window/firmware_driver.h"

namespace {

constexpr const char* LCD_NAME = "LCD";
// The event points read after a key for the screen it brings: the first shows it, the second
// covers a key that waited in the latch for a cycle.
constexpr int EVENT_POINTS_AFTER_KEY = 2;

QString text_of(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString off_reading()
{
    return QString::fromLatin1(LCD_OFF_READING);
}

// A screen with nothing on it, as a screen reader says it.
QString blank_reading()
{
    return QStringLiteral("blank");
}

}  // namespace

// The notification is never seen: one transparent pixel, there for its accessible object.
ScreenNote::ScreenNote(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("screenNote"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 1, 1);
}

LcdReadout::LcdReadout(QWidget& lcd, FirmwareDriver& driver, QObject* parent)
    : QObject(parent), m_lcd(lcd), m_note(new ScreenNote(lcd.window()))
{
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    m_clock = [elapsed] { return std::chrono::nanoseconds(elapsed->nsecsElapsed()); };
    m_heldBack.setSingleShot(true);
    connect(&m_heldBack, &QTimer::timeout, this, &LcdReadout::tell);
    m_announceLater.setSingleShot(true);
    connect(&m_announceLater, &QTimer::timeout, this, &LcdReadout::announce);
    connect(&driver, &FirmwareDriver::eventPoint, this, &LcdReadout::eventPoint);
    m_keysSeen = panel_key_count();
    m_lcd.installEventFilter(this);
    const Reading reading = readingNow();
    describe(reading);
    m_told = reading.description;
}

QString LcdReadout::currentReading()
{
    return text_of(lcd_reading());
}

LcdReadout::Reading LcdReadout::readingNow()
{
    if (power_state == PowerState::Off) {
        return {QString::fromLatin1(LCD_NAME), off_reading()};
    }
    const std::vector<LcdLine> lines = lcd_reading_lines();
    if (lines.empty()) {
        return {QString::fromLatin1(LCD_NAME), QString()};
    }
    return {QStringLiteral("%1: %2").arg(QString::fromLatin1(LCD_NAME), text_of(lines.front().text)),
            text_of(lcd_reading_of(lines))};
}

void LcdReadout::readScreen()
{
    m_announcer.reading(readingNow().description.toStdString());
    m_announcer.ask();
    announce();
}

// The reading is made only when it may be told: twice a second, not at every event point; and
// at the event points after a key, whose screen the announcer wants at once.
void LcdReadout::eventPoint()
{
    // The cycle that takes a key draws its screen first and acts on the key after: the key's
    // screen comes at the event point after the one that follows the key.
    if (m_afterKey > 0) {
        if (m_afterKey == EVENT_POINTS_AFTER_KEY) {
            m_announcer.key();
        }
        --m_afterKey;
        m_announcer.reading(readingNow().description.toStdString());
        announce();
    }
    const uint32_t keys = panel_key_count();
    if (keys != m_keysSeen) {
        m_keysSeen = keys;
        m_afterKey = EVENT_POINTS_AFTER_KEY;
    }
    const std::chrono::nanoseconds since = m_clock() - m_lastTold;
    if (!m_toldOnce || since >= MIN_INTERVAL || power_state == PowerState::Off) {
        m_heldBack.stop();
        tell();
    } else if (!m_heldBack.isActive()) {
        m_heldBack.start(std::chrono::duration_cast<std::chrono::milliseconds>(MIN_INTERVAL - since));
    }
}

void LcdReadout::hold(const QString& reading)
{
    m_held = true;
    m_heldBack.stop();
    // The name carries the first line, as the instrument's own does.
    QString first = reading.section(QStringLiteral(" / "), 0, 0);
    if (first.startsWith(QLatin1String("> "))) {
        first.remove(0, 2);
    }
    m_heldReading = {first.isEmpty() ? QString::fromLatin1(LCD_NAME)
                                     : QStringLiteral("%1: %2").arg(QString::fromLatin1(LCD_NAME), first),
                     reading};
    describe(m_heldReading);
}

void LcdReadout::release()
{
    if (!m_held) {
        return;
    }
    m_held = false;
    const Reading reading = readingNow();
    describe(reading);
    m_told = reading.description;
}

void LcdReadout::tell()
{
    if (m_held) {
        return;
    }
    m_lastTold = m_clock();
    m_toldOnce = true;
    const Reading reading = readingNow();
    m_announcer.reading(reading.description.toStdString());
    announce();
    if (reading.description == m_told) {
        return;
    }
    m_told = reading.description;
    // A screen reader speaks the changes of the focused object: the focused LCD keeps the reading
    // it had when it took focus, and the announcements say what changed.
    if (!m_lcd.hasFocus()) {
        describe(reading);
    }
    emit told(reading.description);
}

void LcdReadout::announce()
{
    const std::chrono::nanoseconds now = m_clock();
    const std::optional<std::string> due = m_announcer.due(now);
    if (!due) {
        if (const auto wait = m_announcer.wait(now); wait && !m_announceLater.isActive()) {
            m_announceLater.start(std::chrono::ceil<std::chrono::milliseconds>(*wait));
        }
        return;
    }
    m_announceLater.stop();
    const QString text = due->empty() ? blank_reading() : text_of(*due);
    // Qt sends no event of its own for a widget that stays shown: the notification is shown
    // again for each announcement, and a screen reader speaks it as it appears.
    m_note->setAccessibleName(text);
    m_note->show();
    QAccessibleEvent shown(m_note, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    emit announced(text);
}

// Qt tells a screen reader of a change of name or description itself: one event a change.
void LcdReadout::describe(const Reading& reading)
{
    if (reading.name != m_lcd.accessibleName()) {
        m_lcd.setAccessibleName(reading.name);
    }
    const QString description = reading.description.isEmpty() ? blank_reading() : reading.description;
    if (description != m_lcd.accessibleDescription()) {
        m_lcd.setAccessibleDescription(description);
    }
}

// The LCD taking focus is told the whole screen as it stands, before the focus is announced;
// giving it up, it follows the screen again.
bool LcdReadout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_lcd && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        describe(m_held ? m_heldReading : readingNow());
    }
    return QObject::eventFilter(watched, event);
}
