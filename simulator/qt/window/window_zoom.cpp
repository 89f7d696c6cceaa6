#include "window/window_zoom.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qplatformscreen.h>

#include <algorithm>
#include <cmath>

namespace {

double s_zoom = 1.0;

// QWidget::destroy() is protected; its pointer to member, named through a subclass, may be
// called on any widget. It lets go of the native window and of the QWindow behind it, so no
// window is left at the old scale; showing the widget makes both anew at the new one.
struct NativeWindow : QWidget {
    static void release(QWidget& widget) { (widget.*(&NativeWindow::destroy))(true, true); }
};

// The desktop's frame (title bar, borders) in screen pixels: known once the window was shown.
QSize native_decoration(const QWidget& window)
{
    const QSize logical = window.frameGeometry().size() - window.size();
    return (QSizeF(logical) * window.devicePixelRatioF()).toSize();
}

// The screen pixels of the available area, which the zoom does not change.
QRect native_available(const QScreen& screen)
{
    return screen.handle()->availableGeometry();
}

}  // namespace

double environment_scale_factor()
{
    // Read as Qt reads it.
    static const double factor = [] {
        bool ok = false;
        const double value = qgetenv("QT_SCALE_FACTOR").toDouble(&ok);
        return ok && value > 0 ? value : 1.0;
    }();
    return factor;
}

double applied_window_zoom()
{
    return s_zoom;
}

QSize free_screen_pixels(const QWidget& window)
{
    return window.screen() != nullptr ? native_available(*window.screen()).size() : QSize();
}

bool window_zoom_fits(const QWidget& window, double zoom)
{
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        return true;
    }
    // The pixel ratio holds a screen's own factor too (QT_SCREEN_SCALE_FACTORS): scale it by the
    // change of zoom only. Rounded up, as Qt rounds a window's size in screen pixels.
    const double ratio = window.devicePixelRatioF() * zoom / s_zoom;
    const QSize client(static_cast<int>(std::ceil(window.width() * ratio - 1e-9)),
                       static_cast<int>(std::ceil(window.height() * ratio - 1e-9)));
    const QSize needed = client + native_decoration(window);
    const QSize available = native_available(*screen).size();
    return needed.width() <= available.width() && needed.height() <= available.height();
}

// Worked out in screen pixels: the screen's size in layout pixels is rounded (1366 / 1.5).
void keep_window_on_screen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        return;
    }
    const qreal ratio = window.devicePixelRatioF();
    // Qt keeps a screen's corner where it is and scales the distances from it.
    const QPoint origin = screen->geometry().topLeft();
    const QRect area = native_available(*screen).translated(-origin);
    const QRect frame = window.frameGeometry().translated(-origin);
    // One side: the place in layout pixels whose screen pixels lie from `low` to before `end`;
    // the start first when the window is the larger.
    const auto fit = [ratio](int at, int size, int low, int end) {
        const int native_size = static_cast<int>(std::ceil(size * ratio - 1e-9));
        if (qRound(at * ratio) + native_size > end) {
            at = static_cast<int>(std::floor((end - native_size) / ratio));
        }
        if (qRound(at * ratio) < low) {
            at = static_cast<int>(std::ceil(low / ratio));
        }
        return at;
    };
    const int x = fit(frame.x(), frame.width(), area.left(), area.right() + 1);
    const int y = fit(frame.y(), frame.height(), area.top(), area.bottom() + 1);
    if (x != frame.x() || y != frame.y()) {
        window.move(origin + QPoint(x, y));
    }
}

void apply_window_zoom(double zoom, QWidget& anchor)
{
    if (zoom == s_zoom) {
        return;
    }
    const bool placed = anchor.testAttribute(Qt::WA_WState_Created);
    const double before = anchor.devicePixelRatioF();
    // Qt keeps a screen's corner where it is and scales the distances from it.
    const QPoint origin = anchor.screen() != nullptr ? anchor.screen()->geometry().topLeft() : QPoint();
    const QPointF native_offset = QPointF(anchor.pos() - origin) * before;

    // Hidden, a window loses the keyboard: given back to the same control after.
    const QPointer<QWidget> active = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    QList<QPointer<QWidget>> shown;
    QList<QWidget*> made;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->testAttribute(Qt::WA_WState_Created)) {
            continue;
        }
        made << top;
        if (top->isVisible()) {
            shown << top;
        }
    }
    for (QWidget* top : made) {
        top->hide();
        NativeWindow::release(*top);
    }
    QHighDpiScaling::setGlobalFactor(environment_scale_factor() * zoom);
    const double after = before * zoom / s_zoom;
    s_zoom = zoom;

    if (const QScreen* screen = anchor.screen(); !placed && screen != nullptr) {
        anchor.setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, anchor.size(), screen->availableGeometry()));
    } else {
        anchor.move(origin + (native_offset / after).toPoint());
    }
    for (const QPointer<QWidget>& top : shown) {
        if (top) {
            top->show();
        }
    }
    keep_window_on_screen(anchor);
    if (active && active->isVisible()) {
        active->activateWindow();
    }
    if (focus && focus->isVisible()) {
        focus->setFocus(Qt::OtherFocusReason);
    }
}
