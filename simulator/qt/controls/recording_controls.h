// The face menu's "Record LCD..." and "Stop recording" (Ctrl+R starts and stops): the LCD as an
// animated GIF made by the session's recorder at its event points, exactly as zr50-run's `record`
// makes it, so both programs give the same file for the same script at any speed. While it
// records, the source strip shows a red mark and the recording's length on the instrument's clock.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "core/pictures/lcd_recorder.h"

class FirmwareDriver;
class QAction;
class QMenu;
class QWidget;
class SourceStrip;

class RecordingControls final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingControls)

public:
    // Where to save the recording; empty cancels. The window's file dialog by default.
    using PathChooser = std::function<QString()>;

    RecordingControls(
        QWidget& window, FirmwareDriver& driver, SourceStrip& strip, PathChooser choosePath, QObject* parent = nullptr);

    // "Record LCD..." and "Stop recording", with the shortcut on the window.
    void addMenuEntries(QMenu& menu);

    // Starts recording into `path` at the event point the instrument stands at (a recording
    // already running is finished first). False, with `error`, when `path` cannot be written.
    bool start(const QString& path, QString& error);
    // Ends the recording and writes the GIF. False, with `error`, if a write failed.
    bool stop(QString& error);
    bool isRecording() const { return m_recorder.recording(); }
    QString path() const { return m_path; }
    // The recording's length on the instrument's clock, "0:42" (50 ms an event point).
    QString lengthText() const;

private:
    void onEventPoint();
    void recordAs();
    void stopFromMenu();
    void syncMenu();
    void warn(const QString& error);

    QWidget& m_window;
    FirmwareDriver& m_driver;
    SourceStrip& m_strip;
    PathChooser m_choosePath;
    LcdRecorder& m_recorder;  // the driver's session's
    QString m_path;
    QAction* m_record = nullptr;
    QAction* m_stop = nullptr;
};
