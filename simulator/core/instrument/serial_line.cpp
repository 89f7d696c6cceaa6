#include "core/instrument/serial_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <utility>

namespace {

using Fault = SerialLine::Fault;

// termios' code for each of BAUD_RATES; B0 (which hangs the line up) for any other rate.
constexpr speed_t speed_code(int rate)
{
    switch (rate) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B0;
    }
}
// The iterator forms: libc++ 14, which the WebAssembly build compiles with, has no std::ranges
// algorithms.
static_assert(std::none_of(BAUD_RATES.begin(), BAUD_RATES.end(), [](int rate) { return speed_code(rate) == B0; }),
              "every baud rate needs its termios code");

template <typename List, typename Value>
bool one_of(const List& list, Value value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool is_baud_rate(int rate)
{
    return one_of(BAUD_RATES, rate);
}

// "1200 2400 ... 115200", for the messages that list them.
std::string baud_rate_list()
{
    std::string list;
    for (const int rate : BAUD_RATES) {
        list += (list.empty() ? "" : " ") + std::to_string(rate);
    }
    return list;
}

bool check_settings(const LineSettings& settings, std::string& error)
{
    if (!is_baud_rate(settings.baud)) {
        error = "baud rate " + std::to_string(settings.baud) + " is not one of " + baud_rate_list();
        return false;
    }
    if (!one_of(DATA_BITS, settings.data_bits)) {
        error = "data bits must be 7 or 8";
        return false;
    }
    if (!one_of(PARITIES, settings.parity)) {
        error = "parity must be N, E or O";
        return false;
    }
    if (!one_of(STOP_BITS, settings.stop_bits)) {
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

enum class Stage { Opening, Configuring, Sending };

Fault fault_of(int error_number, Stage stage)
{
    switch (error_number) {
    case ENOENT:
    case ENOTDIR:
        return Fault::Missing;
    case ENODEV:
    case ENXIO:
        // Opening: nothing behind the name. Once open: the device went away under us.
        return stage == Stage::Opening ? Fault::Missing : Fault::Unplugged;
    case EIO:
        return Fault::Unplugged;
    case EACCES:
    case EPERM:
        return Fault::NoPermission;
    case EBUSY:
        return Fault::Busy;
    case ENOTTY:
        return Fault::NotATerminal;
    case EINVAL:
        return stage == Stage::Configuring ? Fault::BadSettings : Fault::Other;
    default:
        return Fault::Other;
    }
}

// What usually lies behind a kind of fault, for people, after the system's message.
const char* fault_hint(Fault kind)
{
    switch (kind) {
    case Fault::NoPermission:
        return " (is the user in the dialout group?)";
    case Fault::Busy:
        return " (another program is using it)";
    case Fault::Unplugged:
        return " (device unplugged?)";
    default:
        return "";
    }
}

struct SystemFault {
    Fault kind;
    std::string text;
};

// "WHAT: <the system's message> (hint)", with the kind the error number stands for.
SystemFault system_fault(const std::string& what, int error_number, Stage stage)
{
    const Fault kind = fault_of(error_number, stage);
    return {kind, what + ": " + std::strerror(error_number) + fault_hint(kind)};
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
        error = "baud rate must be one of " + baud_rate_list();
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

bool check_line_settings(const LineSettings& settings, std::string& error)
{
    return check_settings(settings, error);
}

std::string format_line_settings(const LineSettings& settings)
{
    return std::to_string(settings.baud) + ',' + std::to_string(settings.data_bits) + settings.parity +
           std::to_string(settings.stop_bits);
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
    if (!start_device()) {
        error = fault_;
        return false;
    }
    return true;
}

bool SerialLine::open_pty(const LineSettings& settings, std::string& error)
{
    close();
    settings_ = settings;
    sent_ = dropped_ = 0;
    pty_ = true;
    if (!start_pty()) {
        error = fault_;
        return false;
    }
    return true;
}

bool SerialLine::start_device()
{
    std::string reason;
    if (!check_settings(settings_, reason)) {
        return fail(Fault::BadSettings, path_ + ": " + reason);
    }
    // A regular file or a directory is refused before it is opened, so nothing else is touched.
    struct stat status {};
    if (::stat(path_.c_str(), &status) == 0 && !S_ISCHR(status.st_mode)) {
        return fail(Fault::NotATerminal, path_ + " is not a serial port");
    }
    fd_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        const int error_number = errno;
        auto [kind, text] = system_fault("cannot open " + path_, error_number, Stage::Opening);
        return fail(kind, std::move(text));
    }
    if (!::isatty(fd_)) {
        return fail(Fault::NotATerminal, path_ + " is not a serial port");
    }
    // Two programs writing into one line would interleave their sentences.
    ::ioctl(fd_, TIOCEXCL);
    if (const Fault kind = configure(fd_, reason); kind != Fault::None) {
        return fail(kind, path_ + ": " + reason);
    }
    ::tcflush(fd_, TCIOFLUSH);
    state_ = State::Open;
    return true;
}

// The master is ours; the slave is the side a receiver opens. We hold one slave descriptor for as
// long as the pty is in use: without it, each time the last reader closes, the master reports a
// hangup (poll POLLHUP, read EIO; older kernels also refuse writes with EIO), so readers could not
// come and go. The sentences sent meanwhile wait in the slave's input queue for the next reader,
// as they would in a receiver's own buffer; when that queue is full (about 20 KB here) the master
// refuses writes and sentences are dropped. The slave is raw with the chosen settings, so a reader
// gets CR, STX and ETX untouched and nothing is echoed back even before it sets up the port.
bool SerialLine::start_pty()
{
    std::string reason;
    if (!check_settings(settings_, reason)) {
        return fail(Fault::BadSettings, "pseudo-terminal: " + reason);
    }
    fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[64] = {};
    if (fd_ < 0 || ::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0 || ::ptsname_r(fd_, name, sizeof name) != 0 ||
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK) != 0) {
        const int error_number = errno;
        // No hint: neither the dialout group nor an adapter has anything to do with /dev/ptmx.
        return fail(fault_of(error_number, Stage::Opening),
                    std::string("cannot open a pseudo-terminal: ") + std::strerror(error_number));
    }
    path_ = name;
    pty_slave_fd_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (pty_slave_fd_ < 0) {
        const int error_number = errno;
        auto [kind, text] = system_fault("cannot open " + path_, error_number, Stage::Opening);
        return fail(kind, std::move(text));
    }
    if (const Fault kind = configure(pty_slave_fd_, reason); kind != Fault::None) {
        return fail(kind, path_ + ": " + reason);
    }
    state_ = State::Open;
    return true;
}

void SerialLine::close()
{
    release();
    state_ = State::Off;
    pty_ = false;
    path_.clear();
    fault_.clear();
    fault_kind_ = Fault::None;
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
            fail_sending(errno);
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

SerialLine::Fault SerialLine::configure(int fd, std::string& reason)
{
    termios options{};
    if (::tcgetattr(fd, &options) != 0) {
        const int error_number = errno;
        SystemFault fault = system_fault("cannot read the port's settings", error_number, Stage::Configuring);
        reason = std::move(fault.text);
        return fault.kind;
    }
    const speed_t speed = speed_code(settings_.baud);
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
    if (::cfsetispeed(&options, speed) != 0 || ::cfsetospeed(&options, speed) != 0 ||
        ::tcsetattr(fd, TCSANOW, &options) != 0) {
        const int error_number = errno;
        SystemFault fault = system_fault("cannot set the port's settings", error_number, Stage::Configuring);
        reason = std::move(fault.text);
        return fault.kind;
    }
    // tcsetattr succeeds when any part was taken; a port that keeps another speed is refused.
    // (A pty keeps the speed but always reports 8 data bits without parity: there is no line.)
    termios taken{};
    if (::tcgetattr(fd, &taken) != 0 || ::cfgetospeed(&taken) != speed) {
        reason = "the port does not take " + std::to_string(settings_.baud) + " baud";
        return Fault::BadSettings;
    }
    return Fault::None;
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
            fail_sending(errno);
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

bool SerialLine::fail(Fault kind, std::string text)
{
    release();
    fault_kind_ = kind;
    fault_ = std::move(text);
    state_ = State::Failed;
    return false;
}

void SerialLine::fail_sending(int error_number)
{
    auto [kind, text] = system_fault(path_ + ": write failed", error_number, Stage::Sending);
    fail(kind, std::move(text));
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

bool open_serial_destination(SerialLine& line,
                             const std::string& destination,
                             const LineSettings& settings,
                             std::ostream& announce,
                             std::string& error)
{
    if (destination != PTY_DESTINATION) {
        return line.open_device(destination, settings, error);
    }
    if (!line.open_pty(settings, error)) {
        return false;
    }
    announce << "serial line: " << line.device_path() << '\n';
    announce.flush();
    return true;
}
