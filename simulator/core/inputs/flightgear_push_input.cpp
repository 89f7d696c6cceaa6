#include "core/inputs/flightgear_push_input.h"

#include "core/inputs/flightgear_web_input.h"

bool FlightgearPushInput::open(std::string_view host, std::string& error)
{
    FlightgearWebHost parsed;
    if (!parse_flightgear_web_host(host, parsed, error)) {
        return false;
    }
    host_text_ = flightgear_web_host_text(parsed);
    properties_.clear();
    liveness_.open();
    connected_ = false;
    why_ = "connecting";
    forget_sample();
    return true;
}

void FlightgearPushInput::take_push(std::string_view text)
{
    if (properties_.take(text)) {
        heard_ = true;
        liveness_.count_sample();
    }
}

void FlightgearPushInput::set_link(bool connected, std::string why)
{
    if (connected && !connected_) {
        properties_.forget_values();
    }
    connected_ = connected;
    why_ = std::move(why);
}

bool FlightgearPushInput::next_counts(SensorCounts& counts)
{
    liveness_.update(Clock::now(), heard_);
    heard_ = false;
    FeedSample sample;
    if (!properties_.take_sample(sample)) {
        return false;
    }
    take_sample({sample.pressure_hpa, sample.vsi_fpm, sample.oat_c}, counts);
    return true;
}

std::string FlightgearPushInput::status_text(Clock::time_point now) const
{
    const std::string link = connected_ ? "connected" : "not connected (" + why_ + "), trying again every 3 s";
    return flightgear_web_status_text(host_text_,
                                      liveness_.state(),
                                      std::chrono::duration<double>(liveness_.lost_for(now)).count(),
                                      link,
                                      liveness_.samples_per_second(),
                                      properties_.rejected_total());
}
