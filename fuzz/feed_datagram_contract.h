// What reading any bytes as a live feed datagram must give: refused with the sample untouched, or
// three finite numbers within the feed's ranges that read back the same when written out again.
// The fuzz target aborts on a difference; the corpus test holds every seed to it.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/net/feed.h"

namespace feed_datagram_contract {

inline bool same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool holds(const uint8_t* data, std::size_t size, bool& taken, std::string& why)
{
    const char* text = reinterpret_cast<const char*>(data);
    const FeedSample untouched{-1.5, -2.5, -3.5};
    FeedSample sample = untouched;
    FeedReject reject = FeedReject::TooLong;
    taken = parse_feed_datagram(text, size, sample, reject);
    if (!taken) {
        if (!same(sample.pressure_hpa, untouched.pressure_hpa) || !same(sample.vsi_fpm, untouched.vsi_fpm) ||
            !same(sample.oat_c, untouched.oat_c)) {
            why = "refused, but the sample was touched";
            return false;
        }
        if ((size > FEED_DATAGRAM_MAX) != (reject == FeedReject::TooLong)) {
            why = std::string("refused as ") + feed_reject_name(reject) + " at " + std::to_string(size) + " bytes";
            return false;
        }
        return true;
    }
    if (size > FEED_DATAGRAM_MAX) {
        why = "taken over the size limit";
        return false;
    }
    if (!std::isfinite(sample.pressure_hpa) || !std::isfinite(sample.vsi_fpm) || !std::isfinite(sample.oat_c) ||
        sample.pressure_hpa < FEED_PRESSURE_MIN_HPA || sample.pressure_hpa > FEED_PRESSURE_MAX_HPA ||
        std::fabs(sample.vsi_fpm) > FEED_VSI_LIMIT_FPM || sample.oat_c < FEED_OAT_MIN_C ||
        sample.oat_c > FEED_OAT_MAX_C) {
        why = "taken outside the feed's ranges";
        return false;
    }
    char again[128];
    const int length =
        std::snprintf(again, sizeof again, "%.17g,%.17g,%.17g\n", sample.pressure_hpa, sample.vsi_fpm, sample.oat_c);
    FeedSample reread;
    FeedReject unused = FeedReject::TooLong;
    if (length <= 0 || !parse_feed_datagram(again, static_cast<std::size_t>(length), reread, unused) ||
        !same(reread.pressure_hpa, sample.pressure_hpa) || !same(reread.vsi_fpm, sample.vsi_fpm) ||
        !same(reread.oat_c, sample.oat_c)) {
        why = std::string("the sample written out reads back otherwise: ") + again;
        return false;
    }
    return true;
}

}  // namespace feed_datagram_contract
