// The live feed as the instrument's input source: at every event point the newest valid sample
// waiting on the socket becomes the three converter counts; while the feed is silent (lost) the
// inputs hold.
#pragma once

#include <string>
#include <string_view>

#include "core/inputs/input_sources.h"
#include "core/net/feed.h"
#include "core/sensors/sensor_model.h"

class FeedInput final : public LiveFeed {
public:
    explicit FeedInput(SensorModelSettings model = {}) : LiveFeed(model) {}

    // Listens on "[ADDRESS:]PORT" (127.0.0.1 unless an address is named); `error` is one line.
    bool open(std::string_view address, std::string& error) { return receiver_.open(address, error); }
    bool open(const FeedAddress& address, std::string& error) { return receiver_.open(address, error); }
    void close() { receiver_.close(); }
    void stop() override { close(); }

    bool next_counts(SensorCounts& counts) override;

    // Its datagrams are FlightGear's generic protocol (simulator/feed/zr50.xml), whoever sends them.
    SourceKind kind() const override { return SourceKind::Feed; }
    // "Live feed 127.0.0.1:5505: live, 20 samples/s, 0 rejected", and the held inputs of the newest sample.
    std::string strip_text(Clock::time_point now) const override;
    std::string address() const override { return receiver_.bound_address(); }
    std::string standing_by_name() const override { return "The live feed on " + receiver_.bound_address(); }
    FeedState state() const override { return receiver_.state(); }
    uint64_t rejected_total() const override { return receiver_.rejected_total(); }
    const FeedReceiver& receiver() const { return receiver_; }

private:
    FeedReceiver receiver_;
};
