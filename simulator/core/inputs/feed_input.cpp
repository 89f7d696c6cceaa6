#include "core/inputs/feed_input.h"

bool FeedInput::next_counts(SensorCounts& counts)
{
    FeedSample sample;
    if (!receiver_.poll(FeedReceiver::Clock::now(), sample)) {
        return false;
    }
    reading_ = sensor_counts({sample.pressure_hpa, sample.vsi_fpm, sample.oat_c}, model_);
    has_sample_ = true;
    counts = reading_.counts;
    return true;
}
