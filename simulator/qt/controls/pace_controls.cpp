/*
 * Builds the menu entries for pausing, stepping and speed, and passes their clicks on to the
 * driver. The driver holds the state and the entries only mirror it: syncMenu copies it over when
 * the menu is about to open and after a click on Pause.
 */
#include "controls/pace_controls.h"

#include <QActionGroup>
#include <QMenu>

#include "window/firmware_driver.h"

PaceControls::PaceControls(FirmwareDriver& driver, QObject* parent) : QObject(parent), m_driver(driver) {}

void PaceControls::addMenuEntries(QMenu& menu)
{
    menu.addSeparator();
    m_pause = menu.addAction(QStringLiteral("Pause"));
    m_pause->setObjectName(QStringLiteral("pause"));
    m_pause->setCheckable(true);
    connect(m_pause, &QAction::triggered, this, [this](bool paused) {
        if (paused) {
            m_driver.pause();
        } else {
            m_driver.resume();
        }
        syncMenu();
        emit paceChanged();
    });
    m_stepOnce = menu.addAction(QStringLiteral("Step one cycle"), this, [this] {
        m_driver.stepOnce();
        emit paceChanged();
    });
    m_stepOnce->setObjectName(QStringLiteral("stepOnce"));

    QMenu* speeds = menu.addMenu(QStringLiteral("Speed"));
    speeds->setObjectName(QStringLiteral("speedMenu"));
    m_speeds = new QActionGroup(speeds);
    for (const int factor : FirmwareDriver::SPEEDS) {
        QAction* action = speeds->addAction(QStringLiteral("x%1").arg(factor));
        action->setCheckable(true);
        // syncMenu reads the factor back from here to find the entry to tick.
        action->setData(factor);
        m_speeds->addAction(action);
        connect(action, &QAction::triggered, this, [this, factor] { m_driver.setSpeed(factor); });
    }
    // The driver's state may have changed elsewhere (--speed, a script): the menu shows it as it is.
    connect(&menu, &QMenu::aboutToShow, this, &PaceControls::syncMenu);
    syncMenu();
}

// Safe to repeat: setChecked() does not emit triggered, so ticking an entry here does not call the
// driver again. The pointers are null until addMenuEntries has run.
void PaceControls::syncMenu()
{
    if (m_pause == nullptr) {
        return;
    }
    m_pause->setChecked(m_driver.isPaused());
    // A single step is offered only while the driver is paused.
    m_stepOnce->setEnabled(m_driver.isPaused());
    for (QAction* action : m_speeds->actions()) {
        action->setChecked(action->data().toInt() == m_driver.speed());
    }
}
