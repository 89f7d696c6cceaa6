// What reading any bytes as an X-Plane RREF answer must give, worked out here from the packet
// layout alone and compared with the reader: the fuzz target aborts on a difference, and the
// corpus test runs every seed through the same check in the ordinary test builds.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/net/xplane_packets.h"

namespace xplane_answer_contract {

inline uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
           | static_cast<uint32_t>(p[3]) << 24;
}

inline float as_float(uint32_t bits)
{
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// True when the reader took the packet exactly as the layout says, or refused it for the first
// reason the layout gives; otherwise `why` says what differed. `taken` tells which it was.
inline bool holds(const uint8_t* data, std::size_t size, bool& taken, std::string& why)
{
    // 5-byte tag, then 8-byte pairs; 1 to 64 of them; every value finite.
    bool expect_ok = true;
    XplaneReject expect_reject = XplaneReject::TooLong;
    if (size > 5 + 8 * 64) {
        expect_ok = false;
    } else if (size < 13) {
        expect_ok = false;
        expect_reject = XplaneReject::TooShort;
    } else if (std::memcmp(data, "RREF", 4) != 0) {
        expect_ok = false;
        expect_reject = XplaneReject::NotRref;
    } else if ((size - 5) % 8 != 0) {
        expect_ok = false;
        expect_reject = XplaneReject::PartialPair;
    } else {
        for (std::size_t at = 5; at < size; at += 8) {
            if (!std::isfinite(as_float(le32(data + at + 4)))) {
                expect_ok = false;
                expect_reject = XplaneReject::NotFinite;
                break;
            }
        }
    }

    XplaneAnswer answer;
    answer.count = 0xdead;
    XplaneReject reject = expect_reject == XplaneReject::TooLong ? XplaneReject::NotFinite : XplaneReject::TooLong;
    taken = read_xplane_answer(data, size, answer, reject);
    if (taken != expect_ok) {
        why = taken ? "taken against the layout" : std::string("refused as ") + xplane_reject_name(reject);
        return false;
    }
    if (!taken) {
        if (reject != expect_reject || answer.count != 0xdead) {
            why = std::string("refused as ") + xplane_reject_name(reject) + ", not "
                  + xplane_reject_name(expect_reject) + ", or the answer was touched";
            return false;
        }
        return true;
    }
    if (answer.count != (size - 5) / 8) {
        why = "wrong number of pairs";
        return false;
    }
    for (std::size_t i = 0; i < answer.count; ++i) {
        const uint8_t* pair = data + 5 + 8 * i;
        uint32_t bits = 0;
        std::memcpy(&bits, &answer.values[i].value, sizeof bits);
        if (answer.values[i].index != static_cast<int32_t>(le32(pair)) || bits != le32(pair + 4)) {
            why = "pair " + std::to_string(i) + " differs from its bytes";
            return false;
        }
    }
    return true;
}

}  // namespace xplane_answer_contract
