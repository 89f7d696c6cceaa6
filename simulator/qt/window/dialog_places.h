// Where the window's dialogs open and what they start with: beside the main window on its
// screen, never over the LCD; the replay and profile dialogs in the examples; the save dialogs
// with a name of the date and time.
#pragma once

#include <QDateTime>
#include <QString>

class QWidget;

// Moves `dialog`, a top-level widget, beside the window `anchor` lies in: to its right, else to
// its left, on the same screen, made narrower down to its smallest size where that lets it. Where
// neither side has room, beside the LCD (the control named "Panel1"), over the rest of the
// window; as a last resort wherever the screen allows.
void place_beside(QWidget& dialog, const QWidget& anchor);

// Qt's own file dialogs, opened beside `anchor`'s window (a desktop's own dialog cannot be
// placed). Each runs its own event loop; an empty answer is a cancel.
QString open_file_beside(QWidget& anchor, const QString& caption, const QString& folder, const QString& filter);
// `proposed` is the path offered: its folder, and the name selected in the name box.
QString save_file_beside(QWidget& anchor, const QString& caption, const QString& proposed, const QString& filter);

// "zr50-20270104-0812.gif" for `at`: a name that sorts by time and differs from the last one.
QString timestamped_name(const QString& stem, const QString& extension, const QDateTime& at);

// The examples' folder of the installed package (/usr/share/doc/zr50-sim/examples beside the
// program), else the source tree's folder the package takes them from, `source_folder`
// ("docs/flights"); empty when neither is on this machine.
QString examples_folder(const QString& source_folder);
