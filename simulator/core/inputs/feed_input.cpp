#include "core/inputs/feed_input.h"

bool FeedInput::next_counts(SensorCounts& counts)
{
    FeedSample sample;
    if (!receiver_.poll(FeedReceiver::Clock::now(), sample)) {
        return false;
    }
    take_sample({sample.pressure_hpa, sample.vsi_fpm, sample.oat_c}, counts);
    return true;
}

std::string FeedInput::strip_text(Clock::time_point now) const
{
    return live_strip_text("Live feed " + receiver_.bound_address(),
                           feed_state_text(receiver_.state(), receiver_.lost_for(now)),
                           receiver_.samples_per_second(),
                           *this);
}
