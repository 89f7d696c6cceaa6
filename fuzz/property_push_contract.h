// What reading any text as one of FlightGear's pushes must give: refused with the push untouched
// (too long exactly when over the bound), or a finite value of a property whose path the text
// holds (unless a JSON escape spells it), which reads back the same from the push written in FlightGear's form. The
// listener's state takes exactly the pushes the reader takes. The fuzz target aborts on a difference.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/net/property_listener.h"

namespace property_push_contract {

inline bool holds(const uint8_t* data, std::size_t size, bool& taken, std::string& why)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PropertyPush push;
    push.property = FlightgearProperty::VerticalSpeed;
    push.value = -7.25;
    PushReject reject = PushReject::Malformed;
    taken = read_property_push(text, push, reject);
    PropertyListenerState state;
    if (state.take(text) != taken) {
        why = "the listener's state and the reader disagree";
        return false;
    }
    if (!taken) {
        if (push.property != FlightgearProperty::VerticalSpeed || push.value != -7.25) {
            why = "refused, but the push was touched";
            return false;
        }
        if ((size > FLIGHTGEAR_PUSH_MAX) != (reject == PushReject::TooLong)) {
            why = std::string("refused as ") + push_reject_name(reject) + " at " + std::to_string(size) + " bytes";
            return false;
        }
        return true;
    }
    const auto index = static_cast<std::size_t>(push.property);
    if (index >= FLIGHTGEAR_PROPERTIES || !std::isfinite(push.value) || size > FLIGHTGEAR_PUSH_MAX) {
        why = "taken with no property, a value that is not finite, or over the bound";
        return false;
    }
    const std::string path = flightgear_property_path(push.property);
    // JSON escapes may spell the path otherwise; without one it is there as it is.
    if (text.find('\\') == std::string_view::npos && text.find(path) == std::string_view::npos) {
        why = "taken for a path the text does not hold";
        return false;
    }
    char again[256];
    const int length = std::snprintf(again, sizeof again, R"({"path":"%s","value":%.17g})", path.c_str(), push.value);
    PropertyPush reread;
    PushReject unused = PushReject::Malformed;
    if (length <= 0 || !read_property_push(std::string_view(again, static_cast<std::size_t>(length)), reread, unused) ||
        reread.property != push.property || std::memcmp(&reread.value, &push.value, sizeof push.value) != 0) {
        why = std::string("the push written out reads back otherwise: ") + again;
        return false;
    }
    return true;
}

}  // namespace property_push_contract
