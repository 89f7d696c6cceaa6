#include "core/serial_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

struct BaudRate {
    int rate;
    speed_t code;
};

constexpr BaudRate BAUD_RATES[] = {
    {1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

const BaudRate* find_baud(int rate)
{
    for (const BaudRate& baud : BAUD_RATES) {
        if (baud.rate == rate) {
            return &baud;
        }
    }
    return nullptr;
}

bool check_settings(const LineSettings& settings, std::string& error)
{
    if (find_baud(settings.baud) == nullptr) {
        error = "baud rate " + std::to_string(settings.baud)
                + " is not one of 1200 2400 4800 9600 19200 38400 57600 115200";
        return false;
    }
    if (settings.data_bits != 7 && settings.data_bits != 8) {
        error = "data bits must be 7 or 8";
        return false;
    }
    if (settings.parity != 'N' && settings.parity != 'E' && settings.parity != 'O') {
        error = "parity must be N, E or O";
        return false;
    }
    if (settings.stop_bits != 1 && settings.stop_bits != 2) {
        error = "stop bits must be 1 or 2";
        return false;
    }
    return true;
}

ssize_t write_retrying(int fd, const char* bytes, std::size_t length)
{
    ssize_t written;
    do {
        written = ::write(fd, bytes, length);
    } while (written < 0 && errno == EINTR);
    return written;
}

bool would_block(int error_number)
{
    return error_number == EAGAIN || error_number == EWOULDBLOCK;
}

std::string open_failure(const std::string& path, int error_number)
{
    std::string text = "cannot open " + path + ": " + std::strerror(error_number);
    if (error_number == EACCES) {
        text += " (is the user in the dialout group?)";
    } else if (error_number == EBUSY) {
        text += " (another program is using it)";
    }
    return text;
}

}  // namespace

bool parse_line_settings(std::string_view text, LineSettings& settings, std::string& error)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        error = "line settings look like 9600,8N1: baud rate, data bits, parity, stop bits";
        return false;
    }
    const std::string_view baud_text = text.substr(0, comma);
    const std::string_view framing = text.substr(comma + 1);

    LineSettings parsed;
    const char* const baud_end = baud_text.data() + baud_text.size();
    const auto [end, result] = std::from_chars(baud_text.data(), baud_end, parsed.baud);
    if (baud_text.empty() || result != std::errc{} || end != baud_end) {
        error = "baud rate must be one of 1200 2400 4800 9600 19200 38400 57600 115200";
        return false;
    }
    if (framing.size() != 3) {
        error = "framing is data bits, parity and stop bits, such as 8N1 or 7E1";
        return false;
    }
    // Non-digits become values the check below refuses with its own message.
    parsed.data_bits = framing[0] >= '0' && framing[0] <= '9' ? framing[0] - '0' : -1;
    parsed.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(framing[1])));
    parsed.stop_bits = framing[2] >= '0' && framing[2] <= '9' ? framing[2] - '0' : -1;
    if (!check_settings(parsed, error)) {
        return false;
    }
    settings = parsed;
    return true;
}

std::string format_line_settings(const LineSettings& settings)
{
    return std::to_string(settings.baud) + ',' + std::to_string(settings.data_bits) + settings.parity
           + std::to_string(settings.stop_bits);
}

SerialLine::~SerialLine()
{
    release();
}

bool SerialLine::open_device(const std::string& path, const LineSettings& settings, std::string& error)
{
    close();
    path_ = path;
    settings_ = settings;
    sent_ = dropped_ = 0;
    std::string reason;
    if (!check_settings(settings, reason)) {
        fault_ = path + ": " + reason;
    } else {
        // A regular file or a directory is refused before it is opened, so nothing else is touched.
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0 && !S_ISCHR(status.st_mode)) {
            fault_ = path + " is not a serial port";
        } else {
            fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (fd_ < 0) {
                fault_ = open_failure(path, errno);
            } else if (!::isatty(fd_)) {
                fault_ = path + " is not a serial port";
            } else {
                // Two programs writing into one line would interleave their sentences.
                ::ioctl(fd_, TIOCEXCL);
                if (configure(fd_, reason)) {
                    ::tcflush(fd_, TCIOFLUSH);
                    state_ = State::Open;
                    return true;
                }
                fault_ = path + ": " + reason;
            }
        }
    }
    release();
    state_ = State::Failed;
    error = fault_;
    return false;
}

// The master is ours; the slave is the side a receiver opens. We hold one slave descriptor for as
// long as the pty is in use: without it, each time the last reader closes, the master reports a
// hangup (poll POLLHUP, read EIO; older kernels also refuse writes with EIO), so readers could not
// come and go. The sentences sent meanwhile wait in the slave's input queue for the next reader,
// as they would in a receiver's own buffer; when that queue is full (about 20 KB here) the master
// refuses writes and sentences are dropped. The slave is raw with the chosen settings, so a reader
// gets CR, STX and ETX untouched and nothing is echoed back even before it sets up the port.
bool SerialLine::open_pty(const LineSettings& settings, std::string& error)
{
    close();
    path_.clear();
    settings_ = settings;
    sent_ = dropped_ = 0;
    pty_ = true;
    std::string reason;
    if (!check_settings(settings, reason)) {
        fault_ = "pseudo-terminal: " + reason;
    } else {
        fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[64] = {};
        if (fd_ < 0 || ::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0 || ::ptsname_r(fd_, name, sizeof name) != 0
            || ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK) != 0) {
            fault_ = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        } else {
            path_ = name;
            pty_slave_fd_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (pty_slave_fd_ < 0) {
                fault_ = open_failure(path_, errno);
            } else if (configure(pty_slave_fd_, reason)) {
                state_ = State::Open;
                return true;
            } else {
                fault_ = path_ + ": " + reason;
            }
        }
    }
    release();
    state_ = State::Failed;
    error = fault_;
    return false;
}

void SerialLine::close()
{
    release();
    state_ = State::Off;
    pty_ = false;
    path_.clear();
    fault_.clear();
}

void SerialLine::send(const char* bytes, std::size_t length)
{
    if (state_ != State::Open || length == 0) {
        return;
    }
    if (length > MAX_SENTENCE || !flush_remainder() || output_queue_full(length)) {
        if (state_ == State::Open) {
            ++dropped_;
        }
        return;
    }
    const ssize_t written = write_retrying(fd_, bytes, length);
    if (written < 0) {
        if (would_block(errno)) {
            ++dropped_;
        } else {
            fail("write failed", errno);
        }
        return;
    }
    const auto taken = static_cast<std::size_t>(written);
    if (taken == 0) {
        ++dropped_;
        return;
    }
    ++sent_;
    if (taken < length) {
        // The line has the head of the sentence: the tail goes out before anything new.
        std::memcpy(remainder_.data(), bytes + taken, length - taken);
        remainder_start_ = 0;
        remainder_end_ = length - taken;
    }
}

std::string SerialLine::describe() const
{
    switch (state_) {
    case State::Open:
        return path_ + ' ' + format_line_settings(settings_);
    case State::Failed:
        return fault_;
    case State::Off:
        break;
    }
    return "off";
}

bool SerialLine::configure(int fd, std::string& error)
{
    termios options {};
    if (::tcgetattr(fd, &options) != 0) {
        error = std::string("cannot read the port's settings: ") + std::strerror(errno);
        return false;
    }
    const speed_t speed = find_baud(settings_.baud)->code;
    ::cfmakeraw(&options);
    options.c_iflag &= ~(IXON | IXOFF | IXANY);
    options.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    options.c_cflag |= (settings_.data_bits == 7 ? CS7 : CS8) | CLOCAL | CREAD;
    if (settings_.parity != 'N') {
        options.c_cflag |= settings_.parity == 'O' ? PARENB | PARODD : PARENB;
    }
    if (settings_.stop_bits == 2) {
        options.c_cflag |= CSTOPB;
    }
    // cfmakeraw's VMIN 1 stays: a reader that sets nothing (cat) then waits for data in a blocking
    // read instead of taking the 0 of an empty queue for the end of the file.
    if (::cfsetispeed(&options, speed) != 0 || ::cfsetospeed(&options, speed) != 0
        || ::tcsetattr(fd, TCSANOW, &options) != 0) {
        error = std::string("cannot set the port's settings: ") + std::strerror(errno);
        return false;
    }
    // tcsetattr succeeds when any part was taken; a port that keeps another speed is refused.
    // (A pty keeps the speed but always reports 8 data bits without parity: there is no line.)
    termios taken {};
    if (::tcgetattr(fd, &taken) != 0 || ::cfgetospeed(&taken) != speed) {
        error = "the port does not take " + std::to_string(settings_.baud) + " baud";
        return false;
    }
    return true;
}

// True when the line can take a new sentence (no tail waiting any more).
bool SerialLine::flush_remainder()
{
    if (remainder_start_ == remainder_end_) {
        return true;
    }
    const ssize_t written =
        write_retrying(fd_, remainder_.data() + remainder_start_, remainder_end_ - remainder_start_);
    if (written < 0) {
        if (!would_block(errno)) {
            fail("write failed", errno);
        }
        return false;
    }
    remainder_start_ += static_cast<std::size_t>(written);
    if (remainder_start_ != remainder_end_) {
        return false;
    }
    remainder_start_ = remainder_end_ = 0;
    return true;
}

// A real port drains at its baud rate (about 7 sentences a second at 1200 baud against the 20 the
// instrument makes), so its kernel queue would otherwise fill with seconds-old sentences; allowing
// one sentence ahead of the new one keeps what the receiver gets fresh. A pty has no line speed:
// its master always reports an empty queue here (TIOCOUTQ 0), so it is not asked.
bool SerialLine::output_queue_full(std::size_t length)
{
    if (pty_) {
        return false;
    }
    int queued = 0;
    if (::ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued < 0) {
        return false;  // a driver that cannot tell: its own buffer limit applies
    }
    return static_cast<std::size_t>(queued) > length;
}

void SerialLine::fail(const char* what, int error_number)
{
    std::string text = path_ + ": " + what + ": " + std::strerror(error_number);
    if (error_number == EIO || error_number == ENXIO || error_number == ENODEV) {
        text += " (device unplugged?)";
    }
    release();
    fault_ = std::move(text);
    state_ = State::Failed;
}

void SerialLine::release()
{
    if (fd_ >= 0) {
        // Closing a port with output queued waits for it to drain (up to 30 s on a stalled line).
        if (!pty_) {
            ::tcflush(fd_, TCOFLUSH);
        }
        ::close(fd_);
        fd_ = -1;
    }
    if (pty_slave_fd_ >= 0) {
        ::close(pty_slave_fd_);
        pty_slave_fd_ = -1;
    }
    remainder_start_ = remainder_end_ = 0;
}
