// FlightGear's web server as the instrument's input source: at every event point the newest
// values FlightGear pushed become the three converter counts, through the same sensor model as
// the UDP feed; while FlightGear is silent or gone (lost) the inputs hold.
#pragma once

#include <string>
#include <string_view>

#include "core/inputs/input_sources.h"
#include "core/net/flightgear_web_client.h"
#include "core/sensors/sensor_model.h"

class FlightgearWebInput final : public LiveFeed {
public:
    explicit FlightgearWebInput(SensorModelSettings model = {}) : LiveFeed(model) {}

    // Connects to FlightGear's web server at "[HOST][:PORT]" (127.0.0.1:5400 by default); a
    // refused connection is tried again. `error` is one line (a bad or unknown host).
    bool open(std::string_view host, std::string& error);
    void stop() override { client_.stop(); }

    bool next_counts(SensorCounts& counts) override;

    SourceKind kind() const override { return SourceKind::FlightgearWeb; }
    // flightgear_web_status_text of the client.
    std::string strip_text(Clock::time_point now) const override;
    std::string address() const override { return client_.host_text(); }
    std::string standing_by_name() const override { return "FlightGear at " + client_.host_text(); }
    FeedState state() const override { return client_.state(); }
    uint64_t rejected_total() const override { return client_.rejected_total(); }
    const FlightgearWebClient& client() const { return client_; }

private:
    FlightgearWebClient client_;
};

// "FlightGear 127.0.0.1:5400: live, 20 updates/s, 0 rejected", or "...: lost 3 s, not connected
// (connection refused), trying again every 3 s, 0 updates/s, 0 rejected": the status line every
// front end shows. `lost_seconds` is how long it has been lost (ignored while live).
std::string flightgear_web_status_text(const std::string& host_text,
                                       FeedState state,
                                       double lost_seconds,
                                       const std::string& link_text,
                                       double updates_per_second,
                                       uint64_t rejected);
