/*
 * Chooses a free spot on the screen for a dialog, runs file dialogs there, and supplies the names
 * and folders they start from. The two public file functions each set up a QFileDialog and pass it
 * to run_file_dialog(), which sizes it, places it with place_beside() and returns the chosen path.
 * Placement works in global screen coordinates on outer frames, and converts back to the dialog's
 * inner size at the very end.
 */
#include "window/dialog_places.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace {

// The dialog at `x`, `width` wide, if that lies wholly across `area`.
std::optional<QRect> side(const QRect& area, int x, int width, int top, int height)
{
    const QRect at(x, top, width, height);
    // QRect::right() is left + width - 1, so both edges are inclusive: 600 wide at x 900 ends at
    // 1499 and still fits an area ending there.
    if (at.left() < area.left() || at.right() > area.right()) {
        return std::nullopt;
    }
    return at;
}

}  // namespace

void place_beside(QWidget& dialog, const QWidget& anchor)
{
    const QWidget& window = *anchor.window();
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    // Worked out for the dialog's frame, taken to be as the window's (it is not known before the
    // dialog is shown).
    const QSize decoration = frame.size() - window.size();
    const QSize size = dialog.size() + decoration;
    // A side with less room than this is passed over, as the dialog could not shrink into it.
    const int narrowest = std::max(dialog.minimumSizeHint().width(), dialog.minimumWidth()) + decoration.width();
    const int height = std::min(size.height(), area.height());
    // The height was capped to the area first, so the upper bound cannot fall below the lower one,
    // which std::clamp requires.
    const int top = std::clamp(frame.top(), area.top(), area.bottom() + 1 - height);
    // Without that child the second try below repeats the first one with the window's own frame.
    const QWidget* lcd = window.findChild<QWidget*>(QStringLiteral("Panel1"));
    const QRect clear = lcd != nullptr ? QRect(lcd->mapToGlobal(QPoint(0, 0)), lcd->size()) : frame;

    std::optional<QRect> place;
    // Beside `beside` (the window, then the LCD): at full width to the right, to the left, then
    // narrowed to the room on the roomier side, then on the other.
    const auto try_beside = [&](const QRect& beside) {
        // Example: in an area from 0 to 1919 with the frame from 500 to 1499, there is room for
        // 420 on the right and 500 on the left. A dialog 600 wide fits neither side whole, so it
        // becomes 500 wide at x 0, provided its narrowest width allows that.
        const int right_room = area.right() - beside.right();
        const int left_room = beside.left() - area.left();
        for (const std::optional<QRect>& at :
             {side(area, beside.right() + 1, size.width(), top, height),
              side(area, beside.left() - size.width(), size.width(), top, height),
              right_room >= narrowest && right_room >= left_room
                  ? side(area, beside.right() + 1, right_room, top, height)
                  : std::nullopt,
              left_room >= narrowest ? side(area, area.left(), left_room, top, height) : std::nullopt}) {
            // The first spot found is kept, so the order of the candidates is their priority and
            // the second call matters just when the first found nothing.
            if (!place) {
                place = at;
            }
        }
    };
    try_beside(frame);
    try_beside(clear);
    const QRect at = place.value_or(QRect(std::clamp(frame.right() + 1, area.left(), area.right() + 1 - size.width()),
                                          top,
                                          std::min(size.width(), area.width()),
                                          height));
    // resize() sets the size without the frame while move() places the frame's corner, so the
    // decoration comes off the size alone.
    dialog.resize(at.size() - decoration);
    dialog.move(at.topLeft());
}

namespace {

QString run_file_dialog(QFileDialog& dialog, QWidget& anchor)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // place_beside() reads the dialog's current size, which must therefore be set before the call.
    dialog.resize(dialog.sizeHint());
    place_beside(dialog, anchor);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace

QString open_file_beside(QWidget& anchor, const QString& caption, const QString& folder, const QString& filter)
{
    QFileDialog dialog(&anchor, caption, folder, filter);
    dialog.setObjectName(QStringLiteral("openFileDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return run_file_dialog(dialog, anchor);
}

QString save_file_beside(QWidget& anchor, const QString& caption, const QString& proposed, const QString& filter)
{
    QFileDialog dialog(&anchor, caption, QString(), filter);
    dialog.setObjectName(QStringLiteral("saveFileDialog"));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QFileInfo offered(proposed);
    // An empty proposal leaves the folder and the name to the dialog. Otherwise "/tmp/a.gif" opens
    // in "/tmp" with "a.gif" in the name box.
    if (!proposed.isEmpty()) {
        dialog.setDirectory(offered.absolutePath());
        dialog.selectFile(offered.fileName());
    }
    return run_file_dialog(dialog, anchor);
}

QString timestamped_name(const QString& stem, const QString& extension, const QDateTime& at)
{
    // All three parts go in with one arg() call, so a "%2" inside the stem is not taken for a
    // placeholder.
    return QStringLiteral("%1-%2.%3").arg(stem, at.toString(QStringLiteral("yyyyMMdd-HHmm")), extension);
}

QString examples_folder(const QString& source_folder)
{
    const QDir installed(QDir(QCoreApplication::applicationDirPath())
                             .absoluteFilePath(QStringLiteral("../share/doc/zr50-sim/examples")));
    if (installed.exists()) {
        return QDir::cleanPath(installed.absolutePath());
    }
    const QDir source(QDir(QStringLiteral(ZR50_SOURCE_DIR)).absoluteFilePath(source_folder));
    return source.exists() ? QDir::cleanPath(source.absolutePath()) : QString();
}
