// The Sensors dialog, from the face's context menu: the three inputs in units, the way an
// installer's test set speaks. Altitude in ft or m (or static pressure in hPa or inHg), vertical
// speed in ft/min, air temperature in C or F; beside each, the converter count it becomes. A value
// typed in goes through the sensor model to that count and moves the slider there, so it stands as
// a slider's would: moving the slider afterwards takes the input back. While a replay, a ramp, a
// profile or the live feed drives the inputs, the boxes follow it and cannot be edited.
//
// The vertical speed is read against the instrument's VSI zero, and says "not zeroed" until ZERO
// VSI has captured one; "Zero VSI at rest" is a button here too.
//
// The dialog also loads and runs a check-point profile, shows the step that runs and the time
// left in it, and stops it. It is not modal: the instrument runs on while it is open.
#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <string>

#include "core/sensors/set_point.h"

class QAction;
class QComboBox;
class QGridLayout;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QTimer;
class SourceControls;

class SensorsDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SensorsDialog)

public:
    static constexpr std::chrono::milliseconds REFRESH_INTERVAL{250};

    // Asks which profile to run; an empty answer cancels. The default is a file dialog.
    using PathChooser = std::function<QString()>;

    // The sliders are pressure, VSI and OAT, as in SourceControls.
    SensorsDialog(SourceControls& sources, const std::array<QSlider*, 3>& sliders, QWidget* parent = nullptr);

    // "Sensors...", which shows the dialog.
    void addMenuEntries(QMenu& menu);
    // A button under the inputs that triggers `action` (Zero VSI at rest).
    void addZeroVsiButton(QAction& action);
    // "Run profile..." (Ctrl+P) for the window's menu bar, as the dialog's button.
    QAction* runProfileAction() const { return m_runProfileAction; }

    // As if `value` were typed into its box in `unit` (altitude, pressure, vertical speed or
    // temperature): the box shows it, the slider moves to the count the sensor model gives.
    // count.held says the value lay beyond the converter and the count holds at its end; then
    // `held` (when given) gets the line that says where.
    SetPoint setInput(double value, SensorUnit unit, std::string* held = nullptr);

    // Runs the profile of `path` from where the inputs stand; false, with the line every front end
    // shows ("Cannot run profile NAME: ...") in `error`, when it cannot, and nothing changes.
    bool runProfile(const QString& path, QString& error);
    void setProfilePathChooser(PathChooser chooser) { m_chooseProfile = std::move(chooser); }

    // The boxes, the counts and the profile's line as the inputs stand now (the timer does this
    // four times a second while the dialog is shown).
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // One input: its box, its unit (a choice, or a fixed label) and the count it becomes.
    struct Row {
        QDoubleSpinBox* box = nullptr;
        QComboBox* units = nullptr;  // null for the vertical speed, in ft/min only
        QLabel* count = nullptr;
        QSlider* slider = nullptr;
        // The value last typed (in its quantity's base unit) and the count it gave: shown as typed
        // while the input still stands at that count.
        bool typed = false;
        double typed_base = 0.0;
        int32_t typed_count = 0;
    };
    enum RowIndex { ALTITUDE = 0, VSI = 1, OAT = 2 };

    void buildLayout();
    void boxEdited(RowIndex index);
    void unitChanged(RowIndex index);
    void chooseAndRunProfile();
    SensorUnit unitOf(RowIndex index) const;
    // The box takes the unit's range and decimals, then shows `value` (in that unit), quietly.
    void showValue(Row& row, SensorUnit unit, double value);
    void showCount(Row& row, const ChannelCount& count, const QString& held);

    SourceControls& m_sources;
    std::array<Row, 3> m_rows;
    QLabel* m_drivenBy = nullptr;
    QPushButton* m_runProfile = nullptr;
    QPushButton* m_stopProfile = nullptr;
    QLabel* m_profileStatus = nullptr;
    QAction* m_runProfileAction = nullptr;
    QGridLayout* m_inputsGrid = nullptr;
    bool m_vsiZeroShown = false;
    QString m_profileMessage;
    QTimer* m_refreshTimer = nullptr;
    PathChooser m_chooseProfile;
};
