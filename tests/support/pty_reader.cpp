#include "support/pty_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

PtyReader::PtyReader(const std::string& path, Mode mode)
    : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
{
    termios options{};
    if (fd_ >= 0 && mode == Mode::Raw && ::tcgetattr(fd_, &options) == 0) {
        ::cfmakeraw(&options);
        ::tcsetattr(fd_, TCSANOW, &options);
    }
}

PtyReader::PtyReader(int fd, bool owned) : fd_(fd), owned_(owned)
{
    if (fd_ >= 0) {
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
}

PtyReader::~PtyReader()
{
    close();
}

void PtyReader::close()
{
    if (fd_ >= 0 && owned_) {
        ::close(fd_);
    }
    fd_ = -1;
}

bool PtyReader::read_once(std::chrono::milliseconds wait)
{
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0) {
        return true;
    }
    char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
        received_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    // A pty whose other side is gone answers EIO; an empty read is an end too.
    return n < 0 && (errno == EAGAIN || errno == EINTR);
}

bool PtyReader::read_until(const std::function<bool(const std::string&)>& enough, Clock::duration within)
{
    const auto end = Clock::now() + within;
    while (!enough(received_)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0 || fd_ < 0) {
            return false;
        }
        if (!read_once(std::min(left, std::chrono::milliseconds(20)))) {
            return enough(received_);
        }
    }
    return true;
}

std::string PtyReader::take(std::size_t count, Clock::duration within)
{
    read_until([count](const std::string& got) { return got.size() >= count; }, within);
    const std::size_t n = std::min(count, received_.size());
    std::string taken = received_.substr(0, n);
    received_.erase(0, n);
    return taken;
}

std::string PtyReader::take_available(std::chrono::milliseconds wait)
{
    if (received_.empty() && fd_ >= 0) {
        read_once(wait);
    }
    std::string taken;
    taken.swap(received_);
    return taken;
}
