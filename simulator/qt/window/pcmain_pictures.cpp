// The window's pictures: the LCD copied or saved from the frame, and the whole window saved.
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStandardPaths>

#include "controls/source_controls.h"
#include "controls/timeline_controls.h"
#include "core/pictures/frame_image.h"
#include "core/text/file_save.h"
#include "lcd/lcd_picture.h"
#include "lcd/lcd_readout.h"
#include "window/dialog_places.h"
#include "window/pcmain.h"
#include "window/window_setup.h"

QImage TForm1::lcdImage() const
{
    return lcd_picture_of(Image1->frame());
}

// The error is set only on failure; on success the caller's string keeps what it held.
bool TForm1::saveLcdPicture(const QString& path, QString& error) const
{
    std::string why;
    if (!write_frame_file(Image1->frame(), path.toStdString(), why)) {
        error = QString::fromStdString(why);
        return false;
    }
    return true;
}

bool TForm1::saveWindowPicture(const QString& path, QString& error)
{
    // Sentences that arrive while the timer runs the instrument are gathered, not shown at once,
    // and grab() below draws only what the widgets hold. Without this call the last lines could be
    // absent from the picture.
    flushCommWindow();
    m_sources->refresh();
    m_timeline->refresh();
    // Encoded first, then saved whole: a full disk leaves an older picture of that name as it was.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // grab() draws this form and its children into memory, so a menu bar in the window around it
    // stays out of the picture. A failure here comes before any file is touched.
    if (!grab().save(&buffer, "PNG")) {
        error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    std::string why;
    if (!save_file_bytes(QFile::encodeName(path).toStdString(), std::string_view(png.constData(), png.size()), why)) {
        error = QStringLiteral("cannot write %1: %2").arg(path, QString::fromStdString(why));
        return false;
    }
    return true;
}

void TForm1::copyLcdPicture()
{
    QGuiApplication::clipboard()->setImage(lcdImage());
}

// What the LCD says now, as a bug report or a note can quote it.
void TForm1::copyLcdText()
{
    QGuiApplication::clipboard()->setText(LcdReadout::currentReading());
}

// An empty result means the dialog was cancelled. With a name, the offer is a full path: a
// remembered folder /a/b and zr50.png give /a/b/zr50.png, and with none remembered the documents
// folder stands in for /a/b. Without a name, the offer is the remembered folder, or empty.
QString TForm1::chooseSavePath(const char* folder, const QString& caption, const QString& filter, const QString& name)
{
    const QString key = QString::fromLatin1(folder);
    QString offered = m_dialogFolders.value(key);
    if (!name.isEmpty()) {
        if (offered.isEmpty()) {
            offered = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        }
        offered = QDir(offered).filePath(name);
    }
    const QString path =
        m_chooseSavePath ? m_chooseSavePath(caption, filter) : save_file_beside(*this, caption, offered, filter);
    if (!path.isEmpty()) {
        // A cancelled dialog leaves the remembered folder as it was. The folder is stored before
        // the picture is written, so it is kept even when the save then fails.
        m_dialogFolders.insert(key, QFileInfo(path).absolutePath());
    }
    return path;
}

void TForm1::saveLcdPictureAs()
{
    QString path =
        chooseSavePath(dialog_folder::LCD_PICTURE,
                       QStringLiteral("Save LCD picture"),
                       QStringLiteral("PNG image, 2 x 2 (*.png);;PBM image, 1:1 (*.pbm)"),
                       timestamped_name(QStringLiteral("zr50"), QStringLiteral("png"), QDateTime::currentDateTime()));
    if (path.isEmpty()) {
        return;
    }
    // The ending decides the format in saveLcdPicture(), so a name with neither ending gets one:
    // shot becomes shot.png and shot.jpg becomes shot.jpg.png, while SHOT.PBM stays as it is.
    if (!path.endsWith(QLatin1String(".pbm"), Qt::CaseInsensitive) &&
        !path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        path += QLatin1String(".png");
    }
    QString error;
    if (!saveLcdPicture(path, error)) {
        QMessageBox::warning(this, windowTitle(), error);
    }
}

void TForm1::saveWindowPictureAs()
{
    QString path = chooseSavePath(
        dialog_folder::WINDOW_PICTURE,
        QStringLiteral("Save window picture"),
        QStringLiteral("PNG image (*.png)"),
        timestamped_name(QStringLiteral("zr50-window"), QStringLiteral("png"), QDateTime::currentDateTime()));
    if (path.isEmpty()) {
        return;
    }
    QString error;
    if (!saveWindowPicture(path, error)) {
        QMessageBox::warning(this, windowTitle(), error);
    }
}
