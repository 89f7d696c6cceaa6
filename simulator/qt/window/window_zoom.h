// The window's zoom is Qt's own high-resolution scaling, the factor QT_SCALE_FACTOR sets, times
// the zoom: every widget, font, check box, scroll bar, menu and dialog is drawn at that many
// device pixels a layout pixel, exactly as under QT_SCALE_FACTOR, and the layout keeps its
// coordinates at every zoom. Qt sizes a native window when it makes it, so a change of zoom
// makes the program's native windows anew (the widgets, and everything they hold, stay).
#pragma once

#include <QSize>

class QWidget;

// What QT_SCALE_FACTOR gave at start (1 without it): the zoom multiplies it.
double environment_scale_factor();
// The zoom in force (1 until apply_window_zoom).
double applied_window_zoom();

// The screen pixels free for windows on the screen `window` is on (none without a screen).
QSize free_screen_pixels(const QWidget& window);

// Whether `window`, a top-level widget, lies wholly in its screen's available area at `zoom`:
// its client area scales with the zoom, the desktop's frame around it does not.
bool window_zoom_fits(const QWidget& window, double zoom);

// Sets the zoom for every top-level widget. Those shown are shown again, `anchor` (the main
// window) at the same place in screen pixels, moved as little as needed to lie wholly on its
// screen; one never shown is centred on it.
void apply_window_zoom(double zoom, QWidget& anchor);

// Moves `window` as little as needed to lie wholly in its screen's available area (its top-left
// corner first, when it is larger).
void keep_window_on_screen(QWidget& window);
