// X-Plane as the instrument's input source: at every event point the newest values X-Plane sent
// become the three converter counts. The pressure altitude becomes static pressure through the
// standard atmosphere, so the instrument reads back X-Plane's own pressure altitude. While
// X-Plane is silent (lost) the inputs hold.
#pragma once

#include <string>
#include <string_view>

#include "core/inputs/input_sources.h"
#include "core/net/xplane_client.h"
#include "core/sensors/sensor_model.h"

class XplaneInput final : public LiveFeed {
public:
    explicit XplaneInput(SensorModelSettings model = {}) : LiveFeed(model) {}

    // Asks X-Plane at "[HOST][:PORT]" (127.0.0.1:49000 by default); `error` is one line.
    bool open(std::string_view host, std::string& error);
    // Tells X-Plane to stop sending and closes; the last counts stay.
    void stop() override { client_.stop(); }
    void stop_from_signal() const noexcept override { client_.send_stop_requests(); }

    bool next_counts(SensorCounts& counts) override;

    SourceKind kind() const override { return SourceKind::Xplane; }
    // "X-Plane 127.0.0.1:49000: live, 20 samples/s, 0 rejected", and the held inputs of the newest values.
    std::string strip_text(Clock::time_point now) const override;
    std::string address() const override { return client_.host_text(); }
    std::string standing_by_name() const override { return "X-Plane at " + client_.host_text(); }
    FeedState state() const override { return client_.state(); }
    uint64_t rejected_total() const override { return client_.rejected_total(); }
    const XplaneClient& client() const { return client_; }

private:
    XplaneClient client_;
};

// The instrument's inputs for X-Plane's values.
PhysicalInputs xplane_physical_inputs(const XplaneSample& sample);
