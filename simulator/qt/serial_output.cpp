#include "serial_output.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

QString from_std(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// "cannot open /dev/ttyUSB0: No such file or directory" reads as "/dev/ttyUSB0: No such file or
// directory" after the cross; the tooltip keeps the whole sentence.
QString short_fault(const std::string& fault)
{
    QString text = from_std(fault);
    const QLatin1String cannot_open("cannot open ");
    if (text.startsWith(cannot_open)) {
        text.remove(0, cannot_open.size());
    }
    return text;
}

}  // namespace

// ---- SentenceLog ----

void SentenceLog::append(const char* bytes, std::size_t length)
{
    Entry& entry = m_entries[static_cast<std::size_t>(m_next)];
    const std::size_t kept = std::min(length, MAX_LENGTH);
    std::memcpy(entry.bytes.data(), bytes, kept);
    entry.length = static_cast<uint8_t>(kept);
    m_next = (m_next + 1) % CAPACITY;
    m_count = std::min(m_count + 1, CAPACITY);
}

QByteArray SentenceLog::text() const
{
    QByteArray text;
    text.reserve(m_count * 20);
    const int oldest = (m_next - m_count + CAPACITY) % CAPACITY;
    for (int i = 0; i < m_count; ++i) {
        const Entry& entry = m_entries[static_cast<std::size_t>((oldest + i) % CAPACITY)];
        text.append(entry.bytes.data(), entry.length);
        text.append('\n');
    }
    return text;
}

// ---- SerialOutput ----

SerialOutput::SerialOutput(QGroupBox& box, QObject* parent) : QObject(parent), m_box(box)
{
    m_captionTimer.setSingleShot(true);
    m_captionTimer.setInterval(CAPTION_INTERVAL);
    connect(&m_captionTimer, &QTimer::timeout, this, &SerialOutput::updateCaption);
    m_box.installEventFilter(this);
}

void SerialOutput::send(const char* sentence)
{
    const std::size_t length = std::strlen(sentence);
    m_log.append(sentence, length);
    m_line.send(sentence, length);
    captionMayHaveChanged();
}

bool SerialOutput::openPseudoTerminal(QString& error)
{
    m_destination = Destination::PseudoTerminal;
    m_devicePath.clear();
    std::string why;
    return opened(m_line.open_pty(m_settings, why), why, error);
}

bool SerialOutput::openDevice(const QString& path, QString& error)
{
    m_destination = Destination::Device;
    m_devicePath = path;
    std::string why;
    return opened(m_line.open_device(path.toStdString(), m_settings, why), why, error);
}

void SerialOutput::turnOff()
{
    m_destination = Destination::Off;
    m_devicePath.clear();
    m_line.close();
    updateCaption();
    emit destinationChanged();
}

bool SerialOutput::setSettings(const LineSettings& settings, QString& error)
{
    m_settings = settings;
    return reopen(error);
}

bool SerialOutput::reopen(QString& error)
{
    switch (m_destination) {
    case Destination::PseudoTerminal:
        return openPseudoTerminal(error);
    case Destination::Device:
        return openDevice(m_devicePath, error);
    case Destination::Off:
        break;
    }
    updateCaption();
    return true;
}

void SerialOutput::startFromCommandLine(const QString& destination, const LineSettings& settings)
{
    m_settings = settings;
    if (destination.isEmpty()) {
        return;
    }
    QString error;
    const bool ok = destination == QLatin1String("pty") ? openPseudoTerminal(error) : openDevice(destination, error);
    if (!ok) {
        std::fprintf(stderr, "zr50-sim: %s\n", qPrintable(error));
    } else if (m_line.is_pty()) {
        // Alone on its line and at once: a script waits for it to find the receiver's side.
        std::fprintf(stderr, "serial line: %s\n", m_line.device_path().c_str());
    }
    std::fflush(stderr);
}

QString SerialOutput::captionText() const
{
    QString caption = QLatin1String(TITLE);
    switch (m_line.state()) {
    case SerialLine::State::Open:
        caption += QStringLiteral(" \u2192 ") + from_std(m_line.device_path());
        if (m_line.dropped() > 0) {
            caption += QStringLiteral(" \u00B7 %1 dropped").arg(m_line.dropped());
        }
        caption += QLatin1Char(' ');
        break;
    case SerialLine::State::Failed:
        caption += QStringLiteral(" \u2715 ") + short_fault(m_line.fault()) + QLatin1Char(' ');
        break;
    case SerialLine::State::Off:
        break;
    }
    return caption;
}

QString SerialOutput::toolTipText() const
{
    const QString settings = QString::fromStdString(format_line_settings(m_settings));
    switch (m_line.state()) {
    case SerialLine::State::Open:
        return QStringLiteral("Sentences go to %1 (%2), %3.\n%4 sent, %5 dropped since it was opened.")
            .arg(from_std(m_line.device_path()),
                 m_line.is_pty() ? QStringLiteral("pseudo-terminal") : QStringLiteral("serial port"), settings)
            .arg(m_line.sent())
            .arg(m_line.dropped());
    case SerialLine::State::Failed:
        return QStringLiteral("Sending stopped: %1.\nLine settings %2. Choose the destination again to reopen it.")
            .arg(from_std(m_line.fault()), settings);
    case SerialLine::State::Off:
        break;
    }
    return QString();
}

// The caption is cut to the box's width with "..."; the tooltip has it all.
void SerialOutput::updateCaption()
{
    m_captionTimer.stop();
    m_shownDropped = m_line.dropped();
    m_shownState = m_line.state();
    const QFontMetrics metrics(m_box.font());
    const int room = m_box.width() - 2 * metrics.averageCharWidth();
    const QString caption = metrics.elidedText(captionText(), Qt::ElideRight, room);
    if (m_box.title() != caption) {
        m_box.setTitle(caption);
    }
    m_box.setToolTip(toolTipText());
}

bool SerialOutput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_box) {
        switch (event->type()) {
        case QEvent::ToolTip:
            // The counts move every cycle: the tooltip is brought up to date when it is shown.
            m_box.setToolTip(toolTipText());
            break;
        case QEvent::Resize:
        case QEvent::FontChange:
            updateCaption();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool SerialOutput::opened(bool ok, const std::string& error, QString& message)
{
    if (!ok) {
        message = from_std(error);
    }
    updateCaption();
    emit destinationChanged();
    return ok;
}

void SerialOutput::captionMayHaveChanged()
{
    if ((m_line.dropped() != m_shownDropped || m_line.state() != m_shownState) && !m_captionTimer.isActive()) {
        m_captionTimer.start();
    }
}
