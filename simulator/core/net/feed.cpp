#include "core/net/feed.h"

#include "core/text/outside_text.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <cmath>
#include <limits>

namespace {

constexpr std::array<const char*, FEED_REJECT_KINDS> REJECT_NAMES = {
    "too_long", "not_three_numbers", "not_finite", "out_of_range"};

// One field: blanks around it, and nothing else, besides one number.
bool parse_number(const char* first, const char* last, double& value)
{
    const DecimalStatus status = read_number(std::string_view(first, static_cast<std::size_t>(last - first)), value);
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

bool parse_ipv4(std::string_view text, uint32_t& ipv4, std::string& error)
{
    // inet_pton wants a terminated string; "255.255.255.255" is the longest.
    std::array<char, 16> terminated{};
    in_addr address{};
    if (text.size() >= terminated.size()) {
        error = "address " + quote_text(text) + " is not an IPv4 address such as 127.0.0.1 or 0.0.0.0";
        return false;
    }
    text.copy(terminated.data(), text.size());
    if (inet_pton(AF_INET, terminated.data(), &address) != 1) {
        error = "address " + quote_text(text) + " is not an IPv4 address such as 127.0.0.1 or 0.0.0.0";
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
    if (!read_port(text, ADDRESS_EXPECTED, parsed.port, error)) {
        return false;
    }
    address = parsed;
    return true;
}

std::string feed_address_text(const FeedAddress& address)
{
    return ipv4_address_text(address.ipv4, address.port);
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
    rejected_.clear();
    last_poll_datagrams_ = 0;
    liveness_.close();
    if (!endpoint_.open(address.ipv4, address.port, error)) {
        return false;
    }
    bound_text_ = ipv4_address_text(endpoint_.bound_ipv4(), endpoint_.bound_port());
    liveness_.open();
    return true;
}

void FeedReceiver::close()
{
    endpoint_.close();
    liveness_.close();
    bound_text_.clear();
}

bool FeedReceiver::poll(Clock::time_point now, FeedSample& sample)
{
    last_poll_datagrams_ = 0;
    if (!endpoint_.is_open()) {
        liveness_.close();
        return false;
    }
    bool got = false;
    FeedSample newest;
    last_poll_datagrams_ =
        endpoint_.drain(drain_max_, buffer_.data(), buffer_.size(), [&](const UdpDatagram& datagram) {
            FeedReject reject = FeedReject::TooLong;
            // A datagram longer than the buffer is cut to it and flagged.
            if (!datagram.truncated &&
                parse_feed_datagram(reinterpret_cast<const char*>(buffer_.data()), datagram.size, newest, reject)) {
                got = true;
                ++samples_total_;
                liveness_.count_sample();
                return;
            }
            rejected_.count(reject);
        });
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
