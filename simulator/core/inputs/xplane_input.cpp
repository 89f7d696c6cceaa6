#include "core/inputs/xplane_input.h"

PhysicalInputs xplane_physical_inputs(const XplaneSample& sample)
{
    return {pressure_at_altitude_hpa(sample.pressure_altitude_ft), sample.vsi_fpm, sample.oat_c};
}

bool XplaneInput::open(std::string_view host, std::string& error)
{
    forget_sample();
    return client_.open(host, error);
}

bool XplaneInput::next_counts(SensorCounts& counts)
{
    XplaneSample sample;
    if (!client_.poll(XplaneClient::Clock::now(), sample)) {
        return false;
    }
    take_sample(xplane_physical_inputs(sample), counts);
    return true;
}

std::string XplaneInput::strip_text(Clock::time_point now) const
{
    return live_strip_text("X-Plane " + client_.host_text(),
                           feed_state_text(client_.state(), client_.lost_for(now)),
                           client_.samples_per_second(),
                           *this);
}
