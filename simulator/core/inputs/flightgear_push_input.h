// FlightGear's pushes as the instrument's input source where the front end owns the WebSocket
// itself (the page: only the browser may open one there). The front end hands in each text frame
// and says when the connection opens or ends; the reading, liveness, rejects and status line are
// the native client's (property_listener.h, FeedLiveness), so every front end says the same.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/inputs/input_sources.h"
#include "core/net/feed.h"
#include "core/net/property_listener.h"
#include "core/sensors/sensor_model.h"

class FlightgearPushInput final : public LiveFeed {
public:
    explicit FlightgearPushInput(SensorModelSettings model = {}) : LiveFeed(model) {}

    // Starts following "[HOST][:PORT]": false with `error` (one line) on a bad one. The front end
    // opens the connection to host_text().
    bool open(std::string_view host, std::string& error);
    // One text frame as it came.
    void take_push(std::string_view text);
    // The connection opened (`connected`) or ended (`why`, such as "connection refused"): the
    // status line says so. Each new connection pushes every property again.
    void set_link(bool connected, std::string why);

    bool next_counts(SensorCounts& counts) override;

    SourceKind kind() const override { return SourceKind::FlightgearWeb; }
    std::string strip_text(Clock::time_point now) const override { return status_text(now); }
    std::string address() const override { return host_text_; }
    std::string standing_by_name() const override { return "FlightGear at " + host_text_; }
    FeedState state() const override { return liveness_.state(); }
    uint64_t rejected_total() const override { return properties_.rejected_total(); }
    const std::string& host_text() const { return host_text_; }
    uint64_t updates_total() const { return properties_.updates_total(); }

    // "FlightGear 127.0.0.1:5400: live, 20 updates/s, 0 rejected", as the window's strip says it.
    std::string status_text(Clock::time_point now) const;

private:
    std::string host_text_;
    bool connected_ = false;
    std::string why_ = "connecting";
    bool heard_ = false;  // a good push since the last event point
    PropertyListenerState properties_;
    FeedLiveness liveness_;
};
