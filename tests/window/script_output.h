// Reading what zr50-run and zr50-sim --script print: the frames of their `frame` commands.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Each frame as its 64 lines of '#'/'.' (with their line ends); serial lines are skipped.
inline QStringList frames_of(const QByteArray& output)
{
    QStringList frames;
    QString frame;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("serial: ")) {
            continue;
        }
        if (line.isEmpty()) {
            if (!frame.isEmpty()) {
                frames << frame;
            }
            frame.clear();
            continue;
        }
        frame += QString::fromLatin1(line) + QLatin1Char('\n');
    }
    return frames;
}
