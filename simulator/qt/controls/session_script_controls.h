// File > Save session as script...: the window's session from its first ON written as a zr50-run
// script (core/session/journal_script.h), with the files it names beside it, so what was clicked
// runs again in zr50-run and can go into a test. The dialog offers session-YYYYMMDD-HHMM.zr50 in
// the folder the last one was saved in, else the user's documents.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

class FirmwareDriver;
class QAction;
class QStatusBar;
class QWidget;

class SessionScriptControls final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionScriptControls)

public:
    // Where to save, `name` offered; empty cancels. The window's file dialog by default.
    using PathChooser = std::function<QString(const QString& name)>;

    SessionScriptControls(QWidget& window,
                          const FirmwareDriver& driver,
                          QStatusBar& status,
                          PathChooser choosePath,
                          QObject* parent = nullptr);

    // "Save session as script...".
    QAction* saveAction() const { return m_save; }
    // The script at `path` (".zr50" added when it has no extension) and its files beside it.
    // False, with `error`.
    bool save(const QString& path, QString& error) const;
    // The name the dialog offers: "session-20270104-0830.zr50" for 08:30 local time.
    static QString proposedName(const QDateTime& now);

private:
    void saveAs();

    QWidget& m_window;
    const FirmwareDriver& m_driver;
    QStatusBar& m_status;
    PathChooser m_choosePath;
    QAction* m_save = nullptr;
};
