// FlightGear's web server as a live feed, the protocol alone (no I/O): FlightGear started with
// --httpd=PORT serves a WebSocket at /PropertyListener. A client sends
//
//     {"command":"addListener","node":"/environment/pressure-inhg"}
//
// once for each property, and FlightGear pushes the property on every change, one text frame
// each, as its JSON property form (as FlightGear 2020.3 sends it):
//
//     {"path":"/environment/pressure-inhg","name":"pressure-inhg","value":25.018825,"type":"double",
//      "index":0,"ts":88.016667,"nChildren":0}
//
// FlightGear watches each property once for all its clients: only the first addListener of a
// property since FlightGear started pushes its value at once. A second client, or the same one
// connecting again, hears nothing of a property that holds still, so the client then asks for
// each input once with {"command":"get","node":PATH}, which FlightGear answers with the same form.
// Only changes are pushed, so a steady altitude is silent: liveness comes from the connection and
// from the simulation's elapsed time, which changes every frame (and stops while FlightGear is
// paused). The properties and their units are those of the UDP protocol file
// (simulator/feed/zr50.xml).
//
// Sources: FlightGear wiki, "Property Tree Servers" (wiki.flightgear.org/Property_Tree_Servers,
// the --httpd option) and "Json Properties" (wiki.flightgear.org/Json_Properties, the property's
// JSON form: path, name, value, type, index); FlightGear's own PropertyChangeWebsocket.cxx and
// PropertyChangeObserver.cxx (src/Network/http/: the addListener and get commands, one push per
// change); RFC 6455 for the WebSocket under it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/net/feed.h"

// The properties listened to, in the order of their subscriptions.
enum class FlightgearProperty : uint8_t {
    PressureInhg,     // /environment/pressure-inhg: static pressure, inHg
    VerticalSpeed,    // /velocities/vertical-speed-fps: ft/s, climb positive
    TemperatureDegc,  // /environment/temperature-degc: outside air, C
    ElapsedSec,       // /sim/time/elapsed-sec: changes every frame, so its pushes say FlightGear runs
};
constexpr std::size_t FLIGHTGEAR_PROPERTIES = 4;

// The property's path in FlightGear's tree.
const char* flightgear_property_path(FlightgearProperty property);

// The path of FlightGear's property-listener WebSocket.
constexpr std::string_view FLIGHTGEAR_LISTENER_PATH = "/PropertyListener";
constexpr uint16_t FLIGHTGEAR_WEB_DEFAULT_PORT = 5400;

// The subscription text for one property: {"command":"addListener","node":"PATH"}.
std::string flightgear_subscription(FlightgearProperty property);
// The request for a property's present value: {"command":"get","node":"PATH"}.
std::string flightgear_value_request(FlightgearProperty property);
// What a client sends once the WebSocket opens: the four subscriptions in order, then a value
// request for each of the three inputs (after the subscriptions, so no change falls between).
std::vector<std::string> flightgear_opening_messages();
constexpr std::size_t FLIGHTGEAR_OPENING_MESSAGES = FLIGHTGEAR_PROPERTIES + 3;

// A push longer than this is refused unread.
constexpr std::size_t FLIGHTGEAR_PUSH_MAX = 1024;

enum class PushReject : uint8_t {
    TooLong,      // over FLIGHTGEAR_PUSH_MAX bytes
    Malformed,    // not one flat JSON object with a string path and a number value
    UnknownPath,  // a property not listened to
    NotFinite,    // NaN or infinity
    OutOfRange,   // outside what an aircraft's sensors can see (the UDP feed's ranges)
};
constexpr std::size_t PUSH_REJECT_KINDS = 5;

// "too_long", "malformed", "unknown_path", "not_finite", "out_of_range".
const char* push_reject_name(PushReject reject);

struct PropertyPush {
    FlightgearProperty property = FlightgearProperty::ElapsedSec;
    double value = 0;  // in the property's own unit
};

// Reads one push: a flat JSON object (string, number, true, false and null members; no nested
// object or array) whose "path" names a property listened to and whose "value" is a number, or a
// string holding one (the older JSON form quotes values). A null value is FlightGear's NaN
// (not_finite). Other members are skipped. Numbers are read the same in every locale. On false,
// `reject` says why and `push` is untouched.
bool read_property_push(std::string_view text, PropertyPush& push, PushReject& reject);

// The three inputs in the UDP feed's units: hPa (inHg times 33.8638866667, as the protocol
// file's factor), ft/min (ft/s times 60), C.
double flightgear_pressure_hpa(double inhg);
double flightgear_vsi_fpm(double fps);

// Where FlightGear's web server is: a host name or dotted IPv4 address and a port.
struct FlightgearWebHost {
    std::string host = "127.0.0.1";
    uint16_t port = FLIGHTGEAR_WEB_DEFAULT_PORT;
};
// "[HOST][:PORT]": "" is 127.0.0.1:5400, "sim.local" is sim.local:5400, ":8080" is
// 127.0.0.1:8080. On false, `error` is one line saying what is wrong and what was expected.
bool parse_flightgear_web_host(std::string_view text, FlightgearWebHost& host, std::string& error);
// "127.0.0.1:5400".
std::string flightgear_web_host_text(const FlightgearWebHost& host);

// The newest value of each property, and the sample they make once the three inputs have come.
class PropertyListenerState {
public:
    // Takes one push's text: false, and the reject counted, if refused. A taken push of one of
    // the three inputs makes a new sample (once each has come at least once).
    bool take(std::string_view text);
    // Whether a sample was made since the last call, and the newest one in `sample`.
    bool take_sample(FeedSample& sample);
    // Forgets the values (a new connection pushes each again); the counts stay.
    void forget_values();
    // Forgets the counts too.
    void clear();

    uint64_t updates_total() const { return updates_total_; }
    uint64_t rejected_total() const { return rejected_total_; }
    uint64_t rejected(PushReject reject) const;

private:
    std::array<double, FLIGHTGEAR_PROPERTIES> values_{};
    std::array<bool, FLIGHTGEAR_PROPERTIES> have_{};
    bool fresh_ = false;
    uint64_t updates_total_ = 0;
    uint64_t rejected_total_ = 0;
    std::array<uint64_t, PUSH_REJECT_KINDS> rejected_{};
};
