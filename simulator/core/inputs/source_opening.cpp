#include "core/inputs/source_opening.h"

#include <cstdint>
#include <utility>

#include "core/formats/flight_log.h"
#include "core/formats/profile.h"
#include "core/text/file_bytes.h"
#include "core/text/outside_text.h"

namespace {

std::string joined(std::string_view lead, std::string_view why)
{
    std::string text(lead);
    text.append(why);
    return text;
}

// The name a file is known by in a message: without its folders, which the reader's reason gives
// when the file itself is the trouble.
std::string_view file_name_of(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A size from outside compared with a limit; a NaN is never over it.
bool too_large(double size_bytes, std::uintmax_t limit)
{
    return size_bytes > static_cast<double>(limit);
}

template <class Source>
Opening<Source> failed(std::string error, std::string reason)
{
    return {nullptr, std::move(error), std::move(reason)};
}

// `origin` is how the file was named (a path, or the page's file name), for the tooltip.
Opening<Replay> replay_of(FlightLogRead read, std::string_view file_name, std::string_view origin)
{
    if (!read.ok()) {
        return failed<Replay>(replay_error(file_name, read.error), read.error);
    }
    auto replay = std::make_unique<Replay>(std::move(read.log));
    replay->set_origin(std::string(origin));
    return {std::move(replay), {}};
}

Opening<ProfileSource> profile_of(ProfileRead read, std::string_view file_name, std::string_view origin)
{
    if (!read.ok()) {
        return failed<ProfileSource>(profile_error(file_name, read.error), read.error);
    }
    auto profile = profile_from_present_inputs(std::move(read.profile));
    profile->set_origin(std::string(origin));
    return {std::move(profile), {}};
}

// Opens a live source whose open(text, error) reports one line.
template <class Source, class Address>
Opening<Source> live(const Address& address, std::string (*error_of)(std::string_view))
{
    auto source = std::make_unique<Source>();
    std::string why;
    if (!source->open(address, why)) {
        return failed<Source>(error_of(why), why);
    }
    return {std::move(source), {}};
}

}  // namespace

std::string replay_error(std::string_view file_name, std::string_view why)
{
    return joined("Cannot replay " + shown_as_written(file_name) + ": ", why);
}

std::string profile_error(std::string_view file_name, std::string_view why)
{
    return joined("Cannot run profile " + shown_as_written(file_name) + ": ", why);
}

std::string feed_error(std::string_view why)
{
    return joined("Cannot start the live feed: ", why);
}

std::string xplane_error(std::string_view why)
{
    return joined("Cannot start X-Plane: ", why);
}

std::string flightgear_error(std::string_view why)
{
    return joined("Cannot follow FlightGear: ", why);
}

std::string ramp_error(std::string_view why)
{
    return joined("Cannot start the ramp: ", why);
}

Opening<Replay> open_replay(std::string_view bytes, std::string_view file_name)
{
    return replay_of(read_flight_log(bytes, file_name), file_name, file_name);
}

Opening<Replay> open_replay_file(const std::string& path)
{
    return replay_of(load_flight_log(path), file_name_of(path), path);
}

std::string replay_refusal(double size_bytes, std::string_view file_name)
{
    return too_large(size_bytes, FLIGHT_LOG_MAX_BYTES)
               ? replay_error(file_name, too_large_text(file_name, flight_log_limit_text()))
               : std::string();
}

Opening<ProfileSource> open_profile(std::string_view bytes, std::string_view file_name)
{
    const std::string refused = profile_refusal(static_cast<double>(bytes.size()), file_name);
    if (!refused.empty()) {
        return failed<ProfileSource>(refused, too_large_text(file_name, profile_limit_text()));
    }
    return profile_of(read_profile(bytes), file_name, file_name);
}

Opening<ProfileSource> open_profile_file(const std::string& path)
{
    return profile_of(load_profile(path), file_name_of(path), path);
}

std::string profile_refusal(double size_bytes, std::string_view file_name)
{
    return too_large(size_bytes, PROFILE_MAX_BYTES)
               ? profile_error(file_name, too_large_text(file_name, profile_limit_text()))
               : std::string();
}

Opening<Ramp> open_ramp(double to_ft, double rate_fpm, SensorUnit altitude_unit, SensorUnit rate_unit)
{
    auto ramp = ramp_from_present_inputs(to_ft, rate_fpm);
    ramp->show_in(altitude_unit, rate_unit);
    return {std::move(ramp), {}};
}

Opening<FeedInput> open_feed(std::string_view address)
{
    return live<FeedInput>(address, feed_error);
}

Opening<FeedInput> open_feed(const FeedAddress& address)
{
    return live<FeedInput>(address, feed_error);
}

Opening<XplaneInput> open_xplane(std::string_view host)
{
    return live<XplaneInput>(host, xplane_error);
}

Opening<FlightgearWebInput> open_flightgear_web(std::string_view host)
{
    return live<FlightgearWebInput>(host, flightgear_error);
}

Opening<FlightgearPushInput> open_flightgear_push(std::string_view host)
{
    return live<FlightgearPushInput>(host, flightgear_error);
}

Opening<DrivingSource> open_source(SourceKind kind, const SourceText& text)
{
    return source_kind_row(kind).open(text);
}
