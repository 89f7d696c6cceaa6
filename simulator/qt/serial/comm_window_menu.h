// The communication window's context menu, on the text and on its group box in place of the
// text's standard one: "Copy" of the selected text, "Send to" (the machine's serial ports as
// found when the menu opens, "Pseudo-terminal", "Off"), "Line settings...", "Save log..." and
// "Clear". The dialogs it opens run their own event loop: the instrument keeps running.
#pragma once

#include <QDialog>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "core/instrument/serial_line.h"

class CommWindowFeed;
class QAction;
class QComboBox;
class QGroupBox;
class QMenu;
class QPlainTextEdit;
class SerialOutput;

// Baud rate, data bits, parity and stop bits, each a list of what the line takes (the rates are
// the serial line's BAUD_RATES).
class LineSettingsDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LineSettingsDialog)

public:
    explicit LineSettingsDialog(const LineSettings& settings, QWidget* parent = nullptr);
    LineSettings settings() const;

private:
    QComboBox* m_baud = nullptr;
    QComboBox* m_dataBits = nullptr;
    QComboBox* m_parity = nullptr;
    QComboBox* m_stopBits = nullptr;
};

class CommWindowMenu final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CommWindowMenu)

public:
    // As TForm1's: where to save, empty to cancel.
    using SavePathChooser = std::function<QString(const QString& caption, const QString& filter)>;
    // New line settings from the current ones; nothing when cancelled. The default is the dialog.
    using SettingsChooser = std::function<std::optional<LineSettings>(const LineSettings& current)>;

    // Sets up the menu on `box` and `view` (the box's text); all of them outlive the menu.
    CommWindowMenu(QGroupBox& box,
                   QPlainTextEdit& view,
                   CommWindowFeed& feed,
                   SavePathChooser chooseSavePath,
                   QObject* parent = nullptr);

    QMenu* menu() const { return m_menu; }
    SerialOutput& output() { return *m_output; }
    void setSettingsChooser(SettingsChooser chooser) { m_chooseSettings = std::move(chooser); }

    // The kept sentences as sent, one a line. False with `error` when the file cannot be written.
    bool saveLog(const QString& path, QString& error) const;
    // Empties the communication window and the kept sentences.
    void clear();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillSendTo();
    void chooseLineSettings();
    void saveLogAs();

    QGroupBox& m_box;
    QPlainTextEdit& m_view;
    CommWindowFeed& m_feed;
    SerialOutput* m_output = nullptr;
    QMenu* m_menu = nullptr;
    QMenu* m_sendTo = nullptr;
    QAction* m_copy = nullptr;
    SavePathChooser m_chooseSavePath;
    SettingsChooser m_chooseSettings;
};
