// The shared pseudo-terminal reader (tests/support/pty_reader.h) in the window tests' own terms:
// each read returns what came during it, as a QByteArray.
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <string>

#include "support/pty_reader.h"

class PtyReceiver {
public:
    explicit PtyReceiver(const QString& path) : m_reader(path.toLocal8Bit().toStdString()) {}
    // Reads from a descriptor already open (a pseudo-terminal's master), and closes it.
    explicit PtyReceiver(int fd) : m_reader(fd, true) {}

    bool isOpen() const { return m_reader.is_open(); }
    int fd() const { return m_reader.fd(); }

    // Reads until `done` holds for everything read so far, or the deadline passes.
    QByteArray readUntil(const std::function<bool(const QByteArray&)>& done, int timeoutMs = 10000)
    {
        m_reader.read_until([&done](const std::string& got) { return done(QByteArray::fromStdString(got)); },
                            std::chrono::milliseconds(timeoutMs));
        QByteArray got = QByteArray::fromStdString(m_reader.received());
        m_reader.received().clear();
        return got;
    }

    QByteArray read(qsizetype count, int timeoutMs = 10000)
    {
        return readUntil([count](const QByteArray& got) { return got.size() >= count; }, timeoutMs);
    }

private:
    PtyReader m_reader;
};
