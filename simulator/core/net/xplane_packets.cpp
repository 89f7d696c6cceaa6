#include "core/net/xplane_packets.h"

#include "core/net/host_port.h"
#include "core/text/outside_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr std::array<const char*, XPLANE_REJECT_KINDS> REJECT_NAMES = {
    "too_long", "too_short", "not_rref", "partial_pair", "not_finite"};

constexpr char TAG[] = {'R', 'R', 'E', 'F'};


void put_le32(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

uint32_t get_le32(const uint8_t* in)
{
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16
           | static_cast<uint32_t>(in[3]) << 24;
}

}  // namespace

bool build_xplane_request(int32_t rate_per_second, int32_t index, std::string_view dataref, XplaneRequest& request)
{
    if (dataref.empty() || dataref.size() >= XPLANE_PATH_FIELD || dataref.find('\0') != std::string_view::npos) {
        return false;
    }
    request.fill(0);
    std::memcpy(request.data(), TAG, sizeof TAG);  // byte 4 stays NUL
    put_le32(request.data() + XPLANE_TAG_SIZE, static_cast<uint32_t>(rate_per_second));
    put_le32(request.data() + XPLANE_TAG_SIZE + 4, static_cast<uint32_t>(index));
    std::memcpy(request.data() + XPLANE_TAG_SIZE + 8, dataref.data(), dataref.size());
    return true;
}

const char* xplane_reject_name(XplaneReject reject)
{
    const auto index = static_cast<std::size_t>(reject);
    return index < REJECT_NAMES.size() ? REJECT_NAMES[index] : "unknown";
}

bool read_xplane_answer(const uint8_t* data, std::size_t size, XplaneAnswer& answer, XplaneReject& reject)
{
    if (size > XPLANE_ANSWER_MAX) {
        reject = XplaneReject::TooLong;
        return false;
    }
    if (size < XPLANE_TAG_SIZE + XPLANE_PAIR_SIZE) {
        reject = XplaneReject::TooShort;
        return false;
    }
    if (std::memcmp(data, TAG, sizeof TAG) != 0) {
        reject = XplaneReject::NotRref;
        return false;
    }
    const std::size_t body = size - XPLANE_TAG_SIZE;
    if (body % XPLANE_PAIR_SIZE != 0) {
        reject = XplaneReject::PartialPair;
        return false;
    }
    const std::size_t count = body / XPLANE_PAIR_SIZE;  // 1..XPLANE_ANSWER_PAIRS_MAX by the checks above
    std::array<XplaneValue, XPLANE_ANSWER_PAIRS_MAX> values;
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* pair = data + XPLANE_TAG_SIZE + i * XPLANE_PAIR_SIZE;
        // memcpy rather than std::bit_cast, which libc++ 14 of the WebAssembly build lacks.
        const uint32_t bits = get_le32(pair + 4);
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) {
            reject = XplaneReject::NotFinite;
            return false;
        }
        values[i] = {static_cast<int32_t>(get_le32(pair)), value};
    }
    std::copy_n(values.begin(), count, answer.values.begin());
    answer.count = count;
    return true;
}

const XplaneDataref* xplane_dataref_for_index(int32_t index)
{
    for (const XplaneDataref& dataref : XPLANE_DATAREFS) {
        if (dataref.index == index) {
            return &dataref;
        }
    }
    return nullptr;
}

bool parse_xplane_host(std::string_view text, XplaneHost& host, std::string& error)
{
    const XplaneHost defaults;
    HostPort parsed;
    if (!parse_host_port(text, {defaults.host, defaults.port}, "127.0.0.1:49000 or sim.local", parsed, error)) {
        return false;
    }
    host = {parsed.host, parsed.port};
    return true;
}

std::string xplane_host_text(const XplaneHost& host)
{
    return host_port_text({host.host, host.port});
}
