#include "serial/serial_output.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

QString from_std(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// The box is narrow: "/dev/pts/3" is shown as "pts/3", the tooltip has the whole path.
QString device_name(const std::string& path)
{
    QString name = from_std(path);
    const QLatin1String dev("/dev/");
    if (name.startsWith(dev)) {
        name.remove(0, dev.size());
    }
    return name;
}

// The box has room for a word or two after the port's name: the fault's cause in short, the
// system's whole message in the tooltip.
QString fault_words(SerialLine::Fault fault)
{
    switch (fault) {
    case SerialLine::Fault::Missing:
        return QStringLiteral("not found");
    case SerialLine::Fault::NoPermission:
        return QStringLiteral("no permission");
    case SerialLine::Fault::Busy:
        return QStringLiteral("busy");
    case SerialLine::Fault::NotATerminal:
        return QStringLiteral("not a port");
    case SerialLine::Fault::BadSettings:
        return QStringLiteral("wrong settings");
    case SerialLine::Fault::Unplugged:
        return QStringLiteral("unplugged?");
    case SerialLine::Fault::None:
    case SerialLine::Fault::Other:
        break;
    }
    return QStringLiteral("failed");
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
    m_box.installEventFilter(this);
    m_sinceCaption.start();
    m_lateDrops.setSingleShot(true);
    connect(&m_lateDrops, &QTimer::timeout, this, &SerialOutput::updateCaption);
}

void SerialOutput::send(const char* sentence)
{
    const std::size_t length = std::strlen(sentence);
    m_log.append(sentence, length);
    m_line.send(sentence, length);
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
    const std::string named = destination.toStdString();
    const bool pty = named == PTY_DESTINATION;
    m_destination = pty ? Destination::PseudoTerminal : Destination::Device;
    m_devicePath = pty ? QString() : destination;
    std::string why;
    QString error;
    if (!opened(open_serial_destination(m_line, named, m_settings, std::cerr, why), why, error)) {
        std::fprintf(stderr, "zr50-sim: %s\n", qPrintable(error));
        std::fflush(stderr);
    }
}

QStringList SerialOutput::captionForms() const
{
    const QString title = QLatin1String(TITLE);
    const QString name = m_line.device_path().empty() ? QStringLiteral("pty") : device_name(m_line.device_path());
    switch (m_line.state()) {
    case SerialLine::State::Open: {
        const QString to = title + QStringLiteral(" \u2192 ") + name;
        if (m_line.dropped() == 0) {
            return {to + QLatin1Char(' ')};
        }
        return {to + QStringLiteral(" \u00B7 %1 dropped ").arg(m_line.dropped()),
                to + QStringLiteral(" \u00B7 \u2212%1 ").arg(m_line.dropped())};
    }
    case SerialLine::State::Failed: {
        const QString words = fault_words(m_line.fault_kind());
        return {title + QStringLiteral(" \u2715 ") + name + QStringLiteral(": ") + words + QLatin1Char(' '),
                title + QStringLiteral(" \u2715 ") + words + QLatin1Char(' ')};
    }
    case SerialLine::State::Off:
        break;
    }
    return {title};
}

QString SerialOutput::toolTipText() const
{
    const QString settings = QString::fromStdString(format_line_settings(m_settings));
    switch (m_line.state()) {
    case SerialLine::State::Open:
        return QStringLiteral("Sentences go to %1 (%2), %3.\n%4 sent, %5 dropped since it was opened.")
            .arg(from_std(m_line.device_path()),
                 m_line.is_pty() ? QStringLiteral("pseudo-terminal") : QStringLiteral("serial port"),
                 settings)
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

// The longest form of the caption that fits the box, the shortest cut with "..." otherwise; the
// tooltip has it all.
void SerialOutput::updateCaption()
{
    m_lateDrops.stop();
    m_sinceCaption.restart();
    m_shownDropped = m_line.dropped();
    m_shownState = m_line.state();
    const QFontMetrics metrics(m_box.font());
    const int room = m_box.width() - 2 * metrics.averageCharWidth();
    const QStringList forms = captionForms();
    const auto fits =
        std::ranges::find_if(forms, [&](const QString& form) { return metrics.horizontalAdvance(form) <= room; });
    const QString caption = fits != forms.end() ? *fits : metrics.elidedText(forms.last(), Qt::ElideRight, room);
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

void SerialOutput::showChanges()
{
    if (m_line.state() != m_shownState) {
        updateCaption();
    } else if (m_line.dropped() != m_shownDropped && !m_lateDrops.isActive()) {
        const auto since = std::chrono::milliseconds(m_sinceCaption.elapsed());
        if (since >= DROPS_INTERVAL) {
            updateCaption();
        } else {
            m_lateDrops.start(DROPS_INTERVAL - since);
        }
    }
}
