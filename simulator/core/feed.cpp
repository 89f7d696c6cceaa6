#include "core/feed.h"

#include "core/decimal.h"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr std::array<const char*, FEED_REJECT_KINDS> REJECT_NAMES = {
    "too_long", "not_three_numbers", "not_finite", "out_of_range"};

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// One field, blanks trimmed: the whole of it must be one number.
bool parse_number(const char* first, const char* last, double& value)
{
    while (first != last && is_blank(*first)) {
        ++first;
    }
    while (last != first && is_blank(last[-1])) {
        --last;
    }
    // parse_decimal takes no '+'; accept one, but not "+-5".
    if (first != last && *first == '+') {
        ++first;
        if (first == last || *first == '-') {
            return false;
        }
    }
    const DecimalStatus status = parse_decimal(std::string_view(first, static_cast<std::size_t>(last - first)), value);
    if (status == DecimalStatus::OutOfRange) {
        // An exponent beyond a double ("1e999"): a number, but outside every range below.
        value = std::numeric_limits<double>::max();
        return true;
    }
    return status == DecimalStatus::Ok;
}

bool within(double value, double low, double high)
{
    return value >= low && value <= high;
}

}  // namespace

const char* feed_reject_name(FeedReject reject)
{
    const auto index = static_cast<std::size_t>(reject);
    return index < REJECT_NAMES.size() ? REJECT_NAMES[index] : "unknown";
}

bool parse_feed_datagram(const char* data, std::size_t size, FeedSample& sample, FeedReject& reject)
{
    if (size > FEED_DATAGRAM_MAX) {
        reject = FeedReject::TooLong;
        return false;
    }
    const char* last = data + size;
    if (last != data && last[-1] == '\n') {
        --last;
        if (last != data && last[-1] == '\r') {
            --last;
        }
    }

    std::array<double, 3> values{};
    std::size_t field = 0;
    const char* start = data;
    for (const char* p = data;; ++p) {
        if (p != last && *p != ',') {
            continue;
        }
        if (field == values.size() || !parse_number(start, p, values[field])) {
            reject = FeedReject::NotThreeNumbers;
            return false;
        }
        ++field;
        if (p == last) {
            break;
        }
        start = p + 1;
    }
    if (field != values.size()) {
        reject = FeedReject::NotThreeNumbers;
        return false;
    }

    const auto [pressure, vsi, oat] = values;
    // "nan", "inf" and "infinity" are numbers to parse_decimal, and comparisons let NaN through.
    if (!std::isfinite(pressure) || !std::isfinite(vsi) || !std::isfinite(oat)) {
        reject = FeedReject::NotFinite;
        return false;
    }
    if (!within(pressure, FEED_PRESSURE_MIN_HPA, FEED_PRESSURE_MAX_HPA)
        || !within(vsi, -FEED_VSI_LIMIT_FPM, FEED_VSI_LIMIT_FPM)
        || !within(oat, FEED_OAT_MIN_C, FEED_OAT_MAX_C)) {
        reject = FeedReject::OutOfRange;
        return false;
    }
    sample = {pressure, vsi, oat};
    return true;
}

namespace {

constexpr const char* ADDRESS_EXPECTED = "expected [ADDRESS:]PORT, such as 5505 or 0.0.0.0:5505";

// Outside text in an error message, kept to one short printable line.
std::string quoted(std::string_view text)
{
    constexpr std::size_t shown = 40;
    std::string out = "\"";
    for (const char c : text.substr(0, shown)) {
        out += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    out += text.size() > shown ? "...\"" : "\"";
    return out;
}

bool parse_port(std::string_view text, uint16_t& port, std::string& error)
{
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    if (!digits) {
        error = "port " + quoted(text) + " is not a number: " + ADDRESS_EXPECTED;
        return false;
    }
    unsigned long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || value < 1 || value > 65535) {
        error = "port " + quoted(text) + " is out of range: expected 1 to 65535";
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

bool parse_ipv4(std::string_view text, uint32_t& ipv4, std::string& error)
{
    // inet_pton wants a terminated string; "255.255.255.255" is the longest.
    std::array<char, 16> terminated{};
    in_addr address{};
    if (text.size() >= terminated.size()) {
        error = "address " + quoted(text) + " is not an IPv4 address such as 127.0.0.1 or 0.0.0.0";
        return false;
    }
    text.copy(terminated.data(), text.size());
    if (inet_pton(AF_INET, terminated.data(), &address) != 1) {
        error = "address " + quoted(text) + " is not an IPv4 address such as 127.0.0.1 or 0.0.0.0";
        return false;
    }
    ipv4 = ntohl(address.s_addr);
    return true;
}

}  // namespace

bool parse_feed_address(std::string_view text, FeedAddress& address, std::string& error)
{
    if (text.empty()) {
        error = std::string("no port given: ") + ADDRESS_EXPECTED;
        return false;
    }
    FeedAddress parsed;
    const auto colon = text.rfind(':');
    if (colon != std::string_view::npos) {
        const std::string_view host = text.substr(0, colon);
        if (host.empty()) {
            error = std::string("no address before ':': ") + ADDRESS_EXPECTED;
            return false;
        }
        if (!parse_ipv4(host, parsed.ipv4, error)) {
            return false;
        }
        text.remove_prefix(colon + 1);
    }
    if (!parse_port(text, parsed.port, error)) {
        return false;
    }
    address = parsed;
    return true;
}

std::string feed_address_text(const FeedAddress& address)
{
    std::array<char, 24> text{};
    std::snprintf(text.data(), text.size(), "%u.%u.%u.%u:%u", (address.ipv4 >> 24) & 0xffu,
                  (address.ipv4 >> 16) & 0xffu, (address.ipv4 >> 8) & 0xffu, address.ipv4 & 0xffu,
                  static_cast<unsigned>(address.port));
    return text.data();
}

const char* feed_state_name(FeedState state)
{
    switch (state) {
    case FeedState::Off:
        return "off";
    case FeedState::Live:
        return "live";
    case FeedState::Lost:
        return "lost";
    }
    return "off";
}

FeedReceiver::FeedReceiver(std::size_t drain_max) : drain_max_(drain_max > 0 ? drain_max : 1) {}

FeedReceiver::~FeedReceiver()
{
    close();
}

bool FeedReceiver::open(std::string_view address, std::string& error)
{
    FeedAddress parsed;
    return parse_feed_address(address, parsed, error) && open(parsed, error);
}

bool FeedReceiver::open(const FeedAddress& address, std::string& error)
{
    close();
    samples_total_ = 0;
    rejected_total_ = 0;
    rejected_ = {};
    last_poll_datagrams_ = 0;
    liveness_.close();

    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        error = std::string("cannot make a UDP socket: ") + std::strerror(errno);
        return false;
    }
    // Non-blocking: a poll must never wait for the network. The receive buffer keeps the
    // system's default (some hundred kB): a few hundred datagrams, more than a cycle needs.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0 || ::fcntl(fd, F_SETFD, FD_CLOEXEC) < 0) {
        error = std::string("cannot make the UDP socket non-blocking: ") + std::strerror(errno);
        ::close(fd);
        return false;
    }

    sockaddr_in bind_to{};
    bind_to.sin_family = AF_INET;
    bind_to.sin_addr.s_addr = htonl(address.ipv4);
    bind_to.sin_port = htons(address.port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&bind_to), sizeof bind_to) < 0) {
        const int cause = errno;
        const std::string where = feed_address_text(address);
        switch (cause) {
        case EADDRINUSE:
            error = where + " is already in use by another program";
            break;
        case EADDRNOTAVAIL:
            error = where + ": the address is not one of this machine's";
            break;
        case EACCES:
            error = where + ": no permission to listen on that port";
            break;
        default:
            error = "cannot listen on " + where + ": " + std::strerror(cause);
            break;
        }
        ::close(fd);
        return false;
    }

    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) < 0) {
        error = std::string("cannot read the bound address: ") + std::strerror(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    bound_port_ = ntohs(bound.sin_port);
    bound_text_ = feed_address_text({ntohl(bound.sin_addr.s_addr), bound_port_});
    liveness_.open();
    return true;
}

void FeedReceiver::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
    liveness_.close();
    bound_text_.clear();
    bound_port_ = 0;
}

bool FeedReceiver::poll(Clock::time_point now, FeedSample& sample)
{
    last_poll_datagrams_ = 0;
    if (fd_ < 0) {
        liveness_.close();
        return false;
    }

    bool got = false;
    FeedSample newest;
    for (std::size_t i = 0; i < drain_max_; ++i) {
        iovec part{buffer_.data(), buffer_.size()};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        const ssize_t size = ::recvmsg(fd_, &message, 0);
        if (size < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;  // EAGAIN: nothing more waiting (or a fault the next poll meets again)
        }
        ++last_poll_datagrams_;
        FeedReject reject = FeedReject::TooLong;
        // A datagram longer than the buffer is cut to it and flagged.
        const bool truncated = (message.msg_flags & MSG_TRUNC) != 0;
        if (!truncated && parse_feed_datagram(buffer_.data(), static_cast<std::size_t>(size), newest, reject)) {
            got = true;
            ++samples_total_;
            liveness_.count_sample();
            continue;
        }
        ++rejected_total_;
        ++rejected_[static_cast<std::size_t>(reject)];
    }

    if (got) {
        sample = newest;
    }
    liveness_.update(now, got);
    return got;
}

void FeedLiveness::open()
{
    state_ = FeedState::Live;
    started_ = false;
    window_samples_ = 0;
    rate_ = 0;
}

void FeedLiveness::close()
{
    state_ = FeedState::Off;
    started_ = false;
    window_samples_ = 0;
    rate_ = 0;
}

void FeedLiveness::update(Clock::time_point now, bool heard)
{
    if (!started_ || heard) {
        last_heard_ = now;
    }
    if (!started_) {
        started_ = true;
        window_start_ = now;
    }
    state_ = now - last_heard_ >= FEED_LOST_AFTER ? FeedState::Lost : FeedState::Live;
    const auto elapsed = now - window_start_;
    if (elapsed >= std::chrono::seconds(1)) {
        rate_ = static_cast<double>(window_samples_) / std::chrono::duration<double>(elapsed).count();
        window_samples_ = 0;
        window_start_ = now;
    }
}

FeedLiveness::Clock::duration FeedLiveness::lost_for(Clock::time_point now) const
{
    return state_ == FeedState::Lost ? silent_for(now) : Clock::duration::zero();
}

uint64_t FeedReceiver::rejected(FeedReject reject) const
{
    const auto index = static_cast<std::size_t>(reject);
    return index < rejected_.size() ? rejected_[index] : 0;
}
