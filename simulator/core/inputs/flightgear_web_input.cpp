#include "core/inputs/flightgear_web_input.h"

#include <cmath>

bool FlightgearWebInput::open(std::string_view host, std::string& error)
{
    forget_sample();
    return client_.open(host, error);
}

std::string FlightgearWebInput::strip_text(Clock::time_point now) const
{
    return flightgear_web_status_text(client_.host_text(),
                                      client_.state(),
                                      std::chrono::duration<double>(client_.lost_for(now)).count(),
                                      flightgear_web_link_text(client_),
                                      client_.updates_per_second(),
                                      client_.rejected_total());
}

bool FlightgearWebInput::next_counts(SensorCounts& counts)
{
    FeedSample sample;
    if (!client_.poll(FlightgearWebClient::Clock::now(), sample)) {
        return false;
    }
    take_sample({sample.pressure_hpa, sample.vsi_fpm, sample.oat_c}, counts);
    return true;
}

std::string flightgear_web_status_text(const std::string& host_text,
                                       FeedState state,
                                       double lost_seconds,
                                       const std::string& link_text,
                                       double updates_per_second,
                                       uint64_t rejected)
{
    std::string text = "FlightGear " + host_text + ": ";
    if (state == FeedState::Lost) {
        text += "lost " + std::to_string(static_cast<long long>(std::floor(lost_seconds))) + " s";
        if (link_text != "connected") {
            text += ", " + link_text;
        }
    } else {
        text += feed_state_name(state);
    }
    text += ", " + std::to_string(static_cast<long long>(std::lround(updates_per_second))) + " updates/s, " +
            std::to_string(rejected) + " rejected";
    return text;
}
