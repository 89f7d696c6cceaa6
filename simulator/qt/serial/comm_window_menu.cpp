#include "serial/comm_window_menu.h"

#include <QActionGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QSerialPortInfo>

#include "serial/comm_window.h"
#include "serial/serial_output.h"

namespace {

QComboBox* choices(QWidget* parent, const char* name, const QStringList& texts, const QVariantList& values)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        box->addItem(texts[i], values[i]);
    }
    return box;
}

void select(QComboBox* box, const QVariant& value)
{
    const int index = box->findData(value);
    if (index >= 0) {
        box->setCurrentIndex(index);
    }
}

}  // namespace

// ---- LineSettingsDialog ----

LineSettingsDialog::LineSettingsDialog(const LineSettings& settings, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("lineSettingsDialog"));
    setWindowTitle(QStringLiteral("Line settings"));
    QStringList baud_texts;
    QVariantList bauds;
    for (const int baud : BAUD_RATES) {
        baud_texts << QString::number(baud);
        bauds << baud;
    }
    m_baud = choices(this, "baudRate", baud_texts, bauds);
    m_dataBits = choices(this, "dataBits", {QStringLiteral("7"), QStringLiteral("8")}, {7, 8});
    m_parity = choices(this,
                       "parity",
                       {QStringLiteral("None"), QStringLiteral("Even"), QStringLiteral("Odd")},
                       {QChar('N'), QChar('E'), QChar('O')});
    m_stopBits = choices(this, "stopBits", {QStringLiteral("1"), QStringLiteral("2")}, {1, 2});
    select(m_baud, settings.baud);
    select(m_dataBits, settings.data_bits);
    select(m_parity, QChar(QLatin1Char(settings.parity)));
    select(m_stopBits, settings.stop_bits);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Baud rate"), m_baud);
    form->addRow(QStringLiteral("Data bits"), m_dataBits);
    form->addRow(QStringLiteral("Parity"), m_parity);
    form->addRow(QStringLiteral("Stop bits"), m_stopBits);
    form->addRow(buttons);
}

LineSettings LineSettingsDialog::settings() const
{
    LineSettings settings;
    settings.baud = m_baud->currentData().toInt();
    settings.data_bits = m_dataBits->currentData().toInt();
    settings.parity = m_parity->currentData().toChar().toLatin1();
    settings.stop_bits = m_stopBits->currentData().toInt();
    return settings;
}

// ---- CommWindowMenu ----

CommWindowMenu::CommWindowMenu(
    QGroupBox& box, QPlainTextEdit& view, CommWindowFeed& feed, SavePathChooser chooseSavePath, QObject* parent)
    : QObject(parent), m_box(box), m_view(view), m_feed(feed), m_chooseSavePath(std::move(chooseSavePath))
{
    m_output = new SerialOutput(box, this);
    connect(&m_feed, &CommWindowFeed::flushed, m_output, &SerialOutput::showChanges);

    m_menu = new QMenu(&box);
    m_menu->setObjectName(QStringLiteral("commWindowMenu"));
    m_copy = m_menu->addAction(QStringLiteral("Copy"), &m_view, &QPlainTextEdit::copy);
    m_menu->addSeparator();
    m_sendTo = m_menu->addMenu(QStringLiteral("Send to"));
    m_sendTo->setObjectName(QStringLiteral("sendToMenu"));
    // The ports come and go (USB adapters): they are looked for each time the menu opens.
    connect(m_sendTo, &QMenu::aboutToShow, this, &CommWindowMenu::fillSendTo);
    m_menu->addAction(QStringLiteral("Line settings..."), this, &CommWindowMenu::chooseLineSettings)
        ->setObjectName(QStringLiteral("lineSettings"));
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Save log..."), this, &CommWindowMenu::saveLogAs);
    m_menu->addAction(QStringLiteral("Clear"), this, &CommWindowMenu::clear);
    connect(m_menu, &QMenu::aboutToShow, this, [this] { m_copy->setEnabled(m_view.textCursor().hasSelection()); });

    // The text's own menu (undo, paste... on a read-only text) gives way to this one.
    for (QObject* watched :
         {static_cast<QObject*>(&m_box), static_cast<QObject*>(&m_view), static_cast<QObject*>(m_view.viewport())}) {
        watched->installEventFilter(this);
    }
}

bool CommWindowMenu::saveLog(const QString& path, QString& error) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_output->log().text()) < 0 || !file.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

void CommWindowMenu::clear()
{
    m_feed.clear();
    m_output->log().clear();
}

bool CommWindowMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu) {
        m_menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CommWindowMenu::fillSendTo()
{
    qDeleteAll(m_sendTo->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    m_sendTo->clear();
    auto* group = new QActionGroup(m_sendTo);
    const auto add = [&](const QString& text, auto choose, bool current) {
        QAction* action = m_sendTo->addAction(text, this, choose);
        action->setCheckable(true);
        action->setChecked(current);
        group->addAction(action);
    };
    const SerialOutput::Destination destination = m_output->destination();
    const QString& chosen = m_output->devicePath();
    bool chosen_listed = destination != SerialOutput::Destination::Device;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        const QString path = port.systemLocation();
        const bool current = destination == SerialOutput::Destination::Device && path == chosen;
        chosen_listed = chosen_listed || current;
        const QString text =
            port.description().isEmpty() ? path : QStringLiteral("%1 (%2)").arg(path, port.description());
        add(
            text,
            [this, path] {
                QString error;
                m_output->openDevice(path, error);
            },
            current);
    }
    // A device given on the command line that is missing now stays there to be tried again.
    if (!chosen_listed) {
        const QString path = chosen;
        add(
            path,
            [this, path] {
                QString error;
                m_output->openDevice(path, error);
            },
            true);
    }
    m_sendTo->addSeparator();
    add(
        QStringLiteral("Pseudo-terminal"),
        [this] {
            QString error;
            m_output->openPseudoTerminal(error);
        },
        destination == SerialOutput::Destination::PseudoTerminal);
    add(
        QStringLiteral("Off"), [this] { m_output->turnOff(); }, destination == SerialOutput::Destination::Off);
}

void CommWindowMenu::chooseLineSettings()
{
    std::optional<LineSettings> chosen;
    if (m_chooseSettings) {
        chosen = m_chooseSettings(m_output->settings());
    } else {
        LineSettingsDialog dialog(m_output->settings(), m_box.window());
        if (dialog.exec() == QDialog::Accepted) {
            chosen = dialog.settings();
        }
    }
    if (chosen) {
        // A failure shows in the caption, as any other.
        QString error;
        m_output->setSettings(*chosen, error);
    }
}

void CommWindowMenu::saveLogAs()
{
    const QString path = m_chooseSavePath ? m_chooseSavePath(QStringLiteral("Save log"),
                                                             QStringLiteral("Text (*.txt *.log);;All files (*)"))
                                          : QFileDialog::getSaveFileName(m_box.window(), QStringLiteral("Save log"));
    if (path.isEmpty()) {
        return;
    }
    QString error;
    if (!saveLog(path, error)) {
        QMessageBox::warning(m_box.window(), m_box.window()->windowTitle(), error);
    }
}
