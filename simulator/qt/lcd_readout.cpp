#include "lcd_readout.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QWidget>

#include <memory>

#include "core/instrument/lcd_reading.h"
#include "firmware_driver.h"

namespace {

constexpr const char* LCD_NAME = "LCD";

QString text_of(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

LcdReadout::LcdReadout(QWidget& lcd, FirmwareDriver& driver, QObject* parent) : QObject(parent), m_lcd(lcd)
{
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    m_clock = [elapsed] { return std::chrono::nanoseconds(elapsed->nsecsElapsed()); };
    m_heldBack.setSingleShot(true);
    connect(&m_heldBack, &QTimer::timeout, this, &LcdReadout::tell);
    connect(&driver, &FirmwareDriver::eventPoint, this, &LcdReadout::eventPoint);
    m_lcd.setAccessibleName(QString::fromLatin1(LCD_NAME));
}

QString LcdReadout::currentReading()
{
    return text_of(lcd_reading());
}

// The reading is made only when it may be told: twice a second, not at every event point.
void LcdReadout::eventPoint()
{
    const std::chrono::nanoseconds since = m_clock() - m_lastTold;
    if (!m_toldOnce || since >= MIN_INTERVAL) {
        m_heldBack.stop();
        tell();
    } else if (!m_heldBack.isActive()) {
        m_heldBack.start(std::chrono::duration_cast<std::chrono::milliseconds>(MIN_INTERVAL - since));
    }
}

void LcdReadout::tell()
{
    m_lastTold = m_clock();
    m_toldOnce = true;
    const std::vector<LcdLine> lines = lcd_reading_lines();
    const QString reading = text_of(lcd_reading_of(lines));
    if (reading == m_told) {
        return;
    }
    m_told = reading;
    const QString name = lines.empty()
                             ? QString::fromLatin1(LCD_NAME)
                             : QStringLiteral("%1: %2").arg(QString::fromLatin1(LCD_NAME), text_of(lines.front().text));
    // A screen reader hears of what changed only: the first line changes less often than the rest.
    if (name != m_lcd.accessibleName()) {
        m_lcd.setAccessibleName(name);
        QAccessibleEvent named(&m_lcd, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    }
    m_lcd.setAccessibleDescription(reading.isEmpty() ? QStringLiteral("blank") : reading);
    QAccessibleEvent described(&m_lcd, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&described);
    emit told(reading);
}
