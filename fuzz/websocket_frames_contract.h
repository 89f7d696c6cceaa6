// What reading any bytes as frames from the server, then their text as FlightGear's pushes, must
// give: the same events whether the bytes come in reads as large as the reader takes or one byte
// at a time; no payload over the message bound; the reader never refusing bytes it said it had
// room for; once an error, only errors; and every message counted once, as an update or a reject.
// The fuzz target aborts on a difference.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/net/property_listener.h"
#include "core/net/websocket.h"

namespace websocket_frames_contract {

struct Event {
    WebSocketEvent kind;
    std::string payload;
    bool operator==(const Event& other) const { return kind == other.kind && payload == other.payload; }
};

// Feeds `data` in reads of at most `read_size` bytes (and never more than the reader has room for),
// taking every event after each read; false if the reader broke its word.
inline bool read_all(
    const uint8_t* data, std::size_t size, std::size_t read_size, std::vector<Event>& events, std::string& why)
{
    WebSocketReader reader;
    std::size_t at = 0;
    while (true) {
        std::string_view payload;
        const WebSocketEvent event = reader.next(payload);
        if (event == WebSocketEvent::Error) {
            events.push_back({event, reader.error() == nullptr ? "" : reader.error()});
            std::string_view again;
            if (reader.next(again) != WebSocketEvent::Error) {
                why = "an error that did not last";
                return false;
            }
            return true;
        }
        if (event != WebSocketEvent::None) {
            if (payload.size() > WEBSOCKET_MESSAGE_MAX) {
                why = "a payload over the message bound";
                return false;
            }
            events.push_back({event, std::string(payload)});
            continue;
        }
        if (at == size) {
            return true;
        }
        const std::size_t take = std::min({read_size, reader.room(), size - at});
        if (take == 0) {
            why = "no room after every event was taken";
            return false;
        }
        if (!reader.feed(reinterpret_cast<const char*>(data) + at, take)) {
            why = "bytes refused that the reader had room for";
            return false;
        }
        at += take;
    }
}

inline bool holds(const uint8_t* data, std::size_t size, bool& taken, std::string& why)
{
    std::vector<Event> whole;
    std::vector<Event> bytewise;
    if (!read_all(data, size, size + 1, whole, why) || !read_all(data, size, 1, bytewise, why)) {
        return false;
    }
    if (whole != bytewise) {
        why = "the events depend on how the bytes were split";
        return false;
    }
    PropertyListenerState properties;
    uint64_t messages = 0;
    for (const Event& event : whole) {
        if (event.kind == WebSocketEvent::Text || event.kind == WebSocketEvent::Binary) {
            properties.take(event.payload);
            ++messages;
        }
    }
    if (properties.updates_total() + properties.rejected_total() != messages) {
        why = "a push counted other than once";
        return false;
    }
    taken = properties.updates_total() > 0;
    return true;
}

}  // namespace websocket_frames_contract
