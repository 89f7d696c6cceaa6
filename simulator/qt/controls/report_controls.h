// File > Save report...: the run report (core/report/run_report.h) the window's session keeps of
// everything the instrument did since the window opened, written as one HTML page to print.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "core/report/run_report.h"

class FirmwareDriver;
class QAction;
class QWidget;
class SerialOutput;

class ReportControls final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportControls)

public:
    // Where to save the report; empty cancels. The window's file dialog by default.
    using PathChooser = std::function<QString()>;

    ReportControls(QWidget& window,
                   const FirmwareDriver& driver,
                   const SerialOutput& output,
                   PathChooser choosePath,
                   QObject* parent = nullptr);

    // "Save report...".
    QAction* saveAction() const { return m_save; }
    // Writes the report to `path` (".html" added when it has no extension). False, with `error`.
    bool save(const QString& path, QString& error) const;
    const RunReport& report() const;

private:
    void saveAs();

    QWidget& m_window;
    const FirmwareDriver& m_driver;
    const SerialOutput& m_output;
    PathChooser m_choosePath;
    QAction* m_save = nullptr;
};
