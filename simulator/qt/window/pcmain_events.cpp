// The window's events: closing, the face's menu, the instrument's keys and the wheel over the face.
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QWheelEvent>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "controls/recording_controls.h"
#include "core/instrument/panel_input.h"
#include "lcd/lcd_picture.h"
#include "window/key_bindings.h"
#include "window/pcmain.h"

namespace {

// Milliseconds since the program started, from the kernel's start time of this process (in clock
// ticks since boot), so the loading of the libraries counts too.
qint64 ms_since_program_start()
{
    unsigned long long start_ticks = 0;
    if (FILE* stat = std::fopen("/proc/self/stat", "r")) {
        // Field 22; the command name in field 2 may hold blanks but ends at the last ')'.
        char line[1024] = {};
        const bool read = std::fgets(line, sizeof line, stat) != nullptr;
        std::fclose(stat);
        const char* after_name = read ? std::strrchr(line, ')') : nullptr;
        if (after_name == nullptr ||
            std::sscanf(after_name + 2,
                        "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                        &start_ticks) != 1) {
            return -1;
        }
    }
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const long ticks_per_second = sysconf(_SC_CLK_TCK);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 - qint64(start_ticks) * 1000 / ticks_per_second;
}

}  // namespace

// Closing ends the program at once, also in the middle of the splash or the loop: the timers stop
// here, so nothing of the instrument runs after the window has gone.
void TForm1::closeEvent(QCloseEvent* event)
{
    // A recording still running is written, as zr50-run writes one at its script's end.
    QString error;
    if (!m_recording->stop(error)) {
        std::fprintf(stderr, "zr50-sim: %s\n", qPrintable(error));
    }
    m_driver.shutdown();
    Timer1->stop();
    event->accept();
}

void TForm1::contextMenuEvent(QContextMenuEvent* event)
{
    if (!faceOnScreen().contains(event->pos())) {
        event->ignore();
        return;
    }
    m_faceMenu->popup(event->globalPos());
    event->accept();
}

bool TForm1::instrumentKeyPressed(const QKeyEvent& event)
{
    if ((event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) {
        return false;
    }
    const KeyBinding* binding = key_binding_for_qt_key(event.key());
    if (binding == nullptr) {
        return false;
    }
    if (!event.isAutoRepeat() || binding->repeats) {
        panel_key(binding->key);
    }
    return true;
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    if (instrumentKeyPressed(*event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == static_cast<QObject*>(Image1) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        showLcdFocus(event->type() == QEvent::FocusIn);
    }
    if (event->type() == QEvent::KeyPress && instrumentKeyPressed(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    // The wheel over anything on the face (picture, key areas, LCD, knob buttons) turns the knob;
    // over the sliders and the communication window it stays theirs.
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint at = static_cast<QWidget*>(watched)->mapTo(this, wheel->position().toPoint());
        if (faceOnScreen().contains(at)) {
            wheelTurnsKnob(wheel->angleDelta().y());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::wheelEvent(QWheelEvent* event)
{
    if (!faceOnScreen().contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    event->accept();
    wheelTurnsKnob(event->angleDelta().y());
}

// Wheel deltas are summed and every full notch turns the knob one step: trackpads send many
// small deltas, a mouse one of 120 a notch. Up turns clockwise.
void TForm1::wheelTurnsKnob(int delta)
{
    m_wheelDelta += delta;
    while (m_wheelDelta >= WHEEL_STEP) {
        m_wheelDelta -= WHEEL_STEP;
        panel_key(KEY_KNOB_CW);
    }
    while (m_wheelDelta <= -WHEEL_STEP) {
        m_wheelDelta += WHEEL_STEP;
        panel_key(KEY_KNOB_CCW);
    }
}

// The focused LCD is ringed in the style's highlight colour on the panel around it, which the
// picture leaves free: the picture itself stays the frame, pixel for pixel.
void TForm1::showLcdFocus(bool focused)
{
    QPalette colours = Panel1->palette();
    colours.setColor(QPalette::Light,
                     focused ? palette().color(QPalette::Highlight) : palette().color(QPalette::Light));
    colours.setColor(QPalette::Dark, focused ? palette().color(QPalette::Highlight) : palette().color(QPalette::Dark));
    Panel1->setPalette(colours);
}

// ---- Window events ----

void TForm1::paintEvent(QPaintEvent* event)
{
    if (m_firstPaintMs < 0) {
        m_firstPaintMs = ms_since_program_start();
    }
    QWidget::paintEvent(event);
}
