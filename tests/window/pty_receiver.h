// The receiver's side of a pseudo-terminal (or any serial device), opened as receiver software
// opens it: raw, so CR, STX and ETX arrive untouched. Reads wait with a deadline, never a sleep.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <functional>

class PtyReceiver {
public:
    explicit PtyReceiver(const QString& path)
    {
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios options{};
        if (m_fd >= 0 && ::tcgetattr(m_fd, &options) == 0) {
            ::cfmakeraw(&options);
            ::tcsetattr(m_fd, TCSANOW, &options);
        }
    }
    // Reads from a descriptor already open (a pseudo-terminal's master), and closes it.
    explicit PtyReceiver(int fd) : m_fd(fd) { ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK); }
    ~PtyReceiver()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    PtyReceiver(const PtyReceiver&) = delete;
    PtyReceiver& operator=(const PtyReceiver&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Reads until `done` holds for everything read so far, or the deadline passes.
    QByteArray readUntil(const std::function<bool(const QByteArray&)>& done, int timeoutMs = 10000)
    {
        QByteArray got;
        const QDeadlineTimer deadline(timeoutMs);
        while (!done(got) && !deadline.hasExpired()) {
            pollfd wait{m_fd, POLLIN, 0};
            if (::poll(&wait, 1, static_cast<int>(qMin<qint64>(deadline.remainingTime(), 100))) <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0) {
                got.append(buffer, static_cast<qsizetype>(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                break;  // hung up
            }
        }
        return got;
    }

    QByteArray read(qsizetype count, int timeoutMs = 10000)
    {
        return readUntil([count](const QByteArray& got) { return got.size() >= count; }, timeoutMs);
    }

private:
    int m_fd = -1;
};
