// The live feed as the instrument's input source: at every event point the newest valid sample
// waiting on the socket becomes the three converter counts; while the feed is silent (lost) the
// inputs hold.
#pragma once

#include <string>
#include <string_view>

#include "core/feed.h"
#include "core/input_source.h"
#include "core/sensor_model.h"

class FeedInput final : public InputSource {
public:
    explicit FeedInput(SensorModelSettings model = {}) : model_(model) {}

    // Listens on "[ADDRESS:]PORT" (127.0.0.1 unless an address is named); `error` is one line.
    bool open(std::string_view address, std::string& error) { return receiver_.open(address, error); }
    bool open(const FeedAddress& address, std::string& error) { return receiver_.open(address, error); }
    void close() { receiver_.close(); }

    bool next_counts(SensorCounts& counts) override;

    const FeedReceiver& receiver() const { return receiver_; }
    // The counts of the last sample taken, and whether any lay beyond 0..4096.
    const SensorReading& last_reading() const { return reading_; }
    bool has_sample() const { return has_sample_; }

private:
    FeedReceiver receiver_;
    SensorModelSettings model_;
    SensorReading reading_;
    bool has_sample_ = false;
};
