/*
 * Saves the session's run report as an HTML page, from the menu action or by a direct call to
 * save. The report belongs to the driver's session; the program's name and version, the time and
 * the serial line settings are added at the moment of saving.
 */
#include "controls/report_controls.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

#include "core/instrument/serial_line.h"
#include "core/text/file_save.h"

#include "serial/serial_output.h"
#include "window/firmware_driver.h"

ReportControls::ReportControls(
    QWidget& window, const FirmwareDriver& driver, const SerialOutput& output, PathChooser choosePath, QObject* parent)
    : QObject(parent), m_window(window), m_driver(driver), m_output(output), m_choosePath(std::move(choosePath))
{
    m_save = new QAction(QStringLiteral("Save report..."), this);
    m_save->setObjectName(QStringLiteral("saveReport"));
    connect(m_save, &QAction::triggered, this, &ReportControls::saveAs);
}

const RunReport& ReportControls::report() const
{
    return m_driver.session().report();
}

bool ReportControls::save(const QString& path, QString& error) const
{
    ReportSetup setup;
    setup.program =
        (QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion()).toStdString();
    // The quotes in the format keep the letters of UTC from being read as date codes.
    setup.date = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'")).toStdString();
    setup.line = format_line_settings(m_output.settings());
    // Written whole or not at all: a failed save leaves any older report as it was.
    std::string reason;
    if (!save_file_bytes(path.toStdString(), report_html(report(), setup), reason)) {
        error = QStringLiteral("Cannot save the report %1: %2").arg(path, QString::fromStdString(reason));
        return false;
    }
    return true;
}

void ReportControls::saveAs()
{
    QString path = m_choosePath ? m_choosePath() : QString();
    if (path.isEmpty()) {
        return;
    }
    // Added here because save() writes to the path exactly as given. "run" becomes "run.html";
    // "run.v2" already has a suffix and is left alone.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QLatin1String(".html");
    }
    QString error;
    if (!save(path, error)) {
        QMessageBox::warning(&m_window, QStringLiteral("Save report"), error);
    }
}
