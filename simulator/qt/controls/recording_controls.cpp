/*
 * Runs the session's LCD recorder from two menu entries or from direct calls, and keeps the
 * strip's length and the menu in step with it. Whether a recording runs is asked of the recorder
 * itself, so there is no second flag to keep in line. start and stop hand failures back through
 * `error`; the menu's handlers show them in a message box.
 */
#include "controls/recording_controls.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QWidget>

#include <string>

#include "controls/source_strip.h"
#include "core/instrument/instrument.h"
#include "core/script/script_reader.h"
#include "core/text/outside_text.h"
#include "display/lcd.h"
#include "window/firmware_driver.h"

RecordingControls::RecordingControls(
    QWidget& window, FirmwareDriver& driver, SourceStrip& strip, PathChooser choosePath, QObject* parent)
    : QObject(parent),
      m_window(window),
      m_driver(driver),
      m_strip(strip),
      m_choosePath(std::move(choosePath)),
      m_recorder(driver.session().recorder())
{
    connect(&m_driver, &FirmwareDriver::eventPoint, this, &RecordingControls::onEventPoint);
}

void RecordingControls::addMenuEntries(QMenu& menu)
{
    menu.addSeparator();
    m_record = menu.addAction(QStringLiteral("Record LCD..."), this, &RecordingControls::recordAs);
    m_record->setObjectName(QStringLiteral("recordLcd"));
    m_stop = menu.addAction(QStringLiteral("Stop recording"), this, &RecordingControls::stopFromMenu);
    m_stop->setObjectName(QStringLiteral("stopRecording"));
    // One key starts and stops: only the entry that is enabled takes it.
    for (QAction* action : {m_record, m_stop}) {
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
        action->setShortcutContext(Qt::WindowShortcut);
        // The actions are added to the window as well, so the shortcut works while the menu is
        // closed.
        m_window.addAction(action);
    }
    syncMenu();
}

bool RecordingControls::start(const QString& path, QString& error)
{
    // If the old recording cannot be finished, the new one is not begun, and `error` speaks of the
    // old path. For that m_path must keep its value until the new start has succeeded.
    if (isRecording() && !stop(error)) {
        return false;
    }
    std::string reason;
    // The frame the instrument stands at is the first event point, as zr50-run's `record`.
    if (!m_recorder.start(path.toStdString(), lcd_frame, reason)) {
        error = QString::fromStdString(script_record_write_error(path.toStdString(), reason));
        return false;
    }
    m_path = path;
    m_strip.setRecording(lengthText());
    syncMenu();
    return true;
}

bool RecordingControls::stop(QString& error)
{
    if (!isRecording()) {
        return true;
    }
    std::string reason;
    // finish() comes before syncMenu, which asks the recorder for its state. The strip and the
    // menu are updated after a failed write too.
    const bool written = m_recorder.finish(reason);
    m_strip.setRecording(QString());
    syncMenu();
    if (!written) {
        error = QString::fromStdString(script_record_write_error(m_path.toStdString(), reason));
    }
    return written;
}

QString RecordingControls::lengthText() const
{
    // 840 event points at 50 ms each are 42000 ms, shown as "0:42".
    const int64_t ms = m_recorder.event_points() * LCD_RECORDING_EVENT_POINT_MS;
    return QString::fromStdString(clock_text(ms, ClockForm::Length));
}

// The session has taken the frame; the strip shows the length it has reached.
void RecordingControls::onEventPoint()
{
    if (isRecording()) {
        m_strip.setRecording(lengthText());
    }
}

void RecordingControls::recordAs()
{
    // Without a chooser the path stays empty, which counts as a cancel.
    QString path = m_choosePath ? m_choosePath() : QString();
    if (path.isEmpty()) {
        return;
    }
    // "run.GIF" stays as it is, while "run.txt" becomes "run.txt.gif". start() itself takes the
    // path unchanged.
    if (!path.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive)) {
        path += QLatin1String(".gif");
    }
    QString error;
    if (!start(path, error)) {
        warn(error);
    }
}

void RecordingControls::stopFromMenu()
{
    QString error;
    if (!stop(error)) {
        warn(error);
    }
}

void RecordingControls::syncMenu()
{
    // start() and stop() also work when no menu was ever built.
    if (m_record == nullptr) {
        return;
    }
    // Exactly one of the two is enabled; with both enabled their common shortcut would be
    // ambiguous and trigger neither.
    m_record->setEnabled(!isRecording());
    m_stop->setEnabled(isRecording());
}

void RecordingControls::warn(const QString& error)
{
    QMessageBox::warning(&m_window, m_window.windowTitle(), error);
}
