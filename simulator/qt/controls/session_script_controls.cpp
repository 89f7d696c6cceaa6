/*
 * Writes the driver's session out as a .zr50 script when the menu action is triggered. The action
 * runs saveAs, which gets a path from the chooser and hands it to save. save does the writing,
 * reports success on the status bar and passes a failure back as text, which saveAs puts in a
 * message box.
 */
#include "controls/session_script_controls.h"

#include <QAction>
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>
#include <QWidget>

#include <filesystem>
#include <string>

#include "core/session/journal_script.h"
#include "window/firmware_driver.h"

namespace {

constexpr int STATUS_MS = 5000;

}  // namespace

SessionScriptControls::SessionScriptControls(
    QWidget& window, const FirmwareDriver& driver, QStatusBar& status, PathChooser choosePath, QObject* parent)
    : QObject(parent), m_window(window), m_driver(driver), m_status(status), m_choosePath(std::move(choosePath))
{
    m_save = new QAction(QStringLiteral("Save session as script..."), this);
    m_save->setObjectName(QStringLiteral("saveSession"));
    m_save->setToolTip(QStringLiteral("This session from its first ON as a zr50-run script, to run again or test"));
    connect(m_save, &QAction::triggered, this, &SessionScriptControls::saveAs);
}

QString SessionScriptControls::proposedName(const QDateTime& now)
{
    // Quoted parts pass through toString as they stand; unquoted, the s of "session" would print
    // seconds and the z of "zr50" milliseconds.
    return now.toString(QStringLiteral("'session-'yyyyMMdd-HHmm'.zr50'"));
}

bool SessionScriptControls::save(const QString& path, QString& error) const
{
    QString file = path;
    // "flight" becomes "flight.zr50", while "flight.txt" keeps the suffix it has.
    if (QFileInfo(file).suffix().isEmpty()) {
        file += QLatin1String(".zr50");
    }
    std::string reason;
    if (!write_session_script(m_driver.session(), std::filesystem::path(file.toStdString()), reason, "zr50-sim")) {
        error = QStringLiteral("Cannot save the session as %1: %2").arg(file, QString::fromStdString(reason));
        return false;
    }
    m_status.showMessage(QStringLiteral("Session saved as %1").arg(QFileInfo(file).fileName()), STATUS_MS);
    return true;
}

void SessionScriptControls::saveAs()
{
    // With no chooser set the path stays empty, which counts as a cancel.
    const QString path = m_choosePath ? m_choosePath(proposedName(QDateTime::currentDateTime())) : QString();
    if (path.isEmpty()) {
        return;
    }
    QString error;
    if (!save(path, error)) {
        QMessageBox::warning(&m_window, QStringLiteral("Save session as script"), error);
    }
}
