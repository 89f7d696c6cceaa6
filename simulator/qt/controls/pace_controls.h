// The face menu's Pause, Step one cycle and Speed entries: they work on the driver that paces
// the instrument, whatever drives its inputs.
#pragma once

#include <QObject>

class FirmwareDriver;
class QAction;
class QActionGroup;
class QMenu;

class PaceControls final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaceControls)

public:
    explicit PaceControls(FirmwareDriver& driver, QObject* parent = nullptr);

    // A separator, Pause, Step one cycle and the Speed submenu.
    void addMenuEntries(QMenu& menu);

signals:
    // Paused, resumed or stepped from the menu: what shows the run's state may say so.
    void paceChanged();

private:
    void syncMenu();

    FirmwareDriver& m_driver;
    QAction* m_pause = nullptr;
    QAction* m_stepOnce = nullptr;
    QActionGroup* m_speeds = nullptr;
};
