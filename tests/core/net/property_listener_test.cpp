// FlightGear's property-listener protocol without a socket: the subscriptions byte for byte, the
// push reader's table of accepted and refused texts, the sample the three properties make, and
// the host option.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/net/property_listener.h"
#include "support/test_names.h"

namespace {

TEST(FlightgearSubscription, IsTheAddListenerCommandForEachProperty)
{
    EXPECT_EQ(flightgear_subscription(FlightgearProperty::PressureInhg),
              R"({"command":"addListener","node":"/environment/pressure-inhg"})");
    EXPECT_EQ(flightgear_subscription(FlightgearProperty::VerticalSpeed),
              R"({"command":"addListener","node":"/velocities/vertical-speed-fps"})");
    EXPECT_EQ(flightgear_subscription(FlightgearProperty::TemperatureDegc),
              R"({"command":"addListener","node":"/environment/temperature-degc"})");
    EXPECT_EQ(flightgear_subscription(FlightgearProperty::ElapsedSec),
              R"({"command":"addListener","node":"/sim/time/elapsed-sec"})");
}

TEST(FlightgearSubscription, OpensWithTheFourListenersThenAsksForTheThreeInputs)
{
    const std::vector<std::string> expected = {
        R"({"command":"addListener","node":"/environment/pressure-inhg"})",
        R"({"command":"addListener","node":"/velocities/vertical-speed-fps"})",
        R"({"command":"addListener","node":"/environment/temperature-degc"})",
        R"({"command":"addListener","node":"/sim/time/elapsed-sec"})",
        R"({"command":"get","node":"/environment/pressure-inhg"})",
        R"({"command":"get","node":"/velocities/vertical-speed-fps"})",
        R"({"command":"get","node":"/environment/temperature-degc"})",
    };
    EXPECT_EQ(flightgear_opening_messages(), expected);
    EXPECT_EQ(expected.size(), FLIGHTGEAR_OPENING_MESSAGES);
}

TEST(FlightgearUnits, AreTheUdpProtocolFilesFactors)
{
    EXPECT_DOUBLE_EQ(flightgear_pressure_hpa(29.92), 29.92 * 33.8638866667);
    EXPECT_DOUBLE_EQ(flightgear_vsi_fpm(-8.5), -510.0);
}

struct PushCase {
    const char* name;
    std::string text;
    bool accepted;
    FlightgearProperty property;  // when accepted
    double value;                 // when accepted
    PushReject reject;            // when refused
};

PushCase good(const char* name, std::string text, FlightgearProperty property, double value)
{
    return {name, std::move(text), true, property, value, PushReject::Malformed};
}

PushCase bad(const char* name, std::string text, PushReject reject)
{
    return {name, std::move(text), false, FlightgearProperty::ElapsedSec, 0, reject};
}

class PropertyPushReader : public ::testing::TestWithParam<PushCase> {};

TEST_P(PropertyPushReader, ReadsOrRefusesWithTheRightReason)
{
    const PushCase& c = GetParam();
    PropertyPush push;
    push.value = -12345;
    PushReject reject = PushReject::TooLong;
    ASSERT_EQ(read_property_push(c.text, push, reject), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(push.property, c.property);
        EXPECT_DOUBLE_EQ(push.value, c.value);
    } else {
        EXPECT_EQ(push_reject_name(reject), std::string(push_reject_name(c.reject)));
        EXPECT_EQ(push.value, -12345) << "a refused push leaves the old one";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    PropertyPushReader,
    ::testing::Values(
        good(
            "as_flightgear_2020_sends_it",
            R"({"path":"/environment/pressure-inhg","name":"pressure-inhg","value":26.815809,"type":"double","index":0,"nChildren":0,"ts":1234.5})",
            FlightgearProperty::PressureInhg,
            26.815809),
        // Frames as FlightGear 2020.3.16 sent them: six decimals, whole numbers bare, tiny ones
        // with an exponent, "ts" before "nChildren".
        good(
            "flightgear_2020_3_pressure",
            R"({"path":"/environment/pressure-inhg","name":"pressure-inhg","value":25.018825,"type":"double","index":0,"ts":88.016667,"nChildren":0})",
            FlightgearProperty::PressureInhg,
            25.018825),
        good(
            "flightgear_2020_3_whole_number",
            R"({"path":"/velocities/vertical-speed-fps","name":"vertical-speed-fps","value":0,"type":"double","index":0,"ts":88.016667,"nChildren":0})",
            FlightgearProperty::VerticalSpeed,
            0),
        good(
            "flightgear_2020_3_tiny_number",
            R"({"path":"/velocities/vertical-speed-fps","name":"vertical-speed-fps","value":1.114611e-06,"type":"double","index":0,"ts":90.5,"nChildren":0})",
            FlightgearProperty::VerticalSpeed,
            1.114611e-06),
        good("members_in_another_order_with_blanks",
             " {\n\t\"value\" : -8.25 , \"type\":\"double\", \"path\" : \"/velocities/vertical-speed-fps\" }\r\n",
             FlightgearProperty::VerticalSpeed,
             -8.25),
        good("value_quoted_as_the_older_json_form",
             R"({"path":"/environment/temperature-degc","value":"-12.5"})",
             FlightgearProperty::TemperatureDegc,
             -12.5),
        good("exponent_and_escaped_slashes",
             R"({"path":"\/sim\/time\/elapsed-sec","value":1.25E+3,"ok":true,"n":null})",
             FlightgearProperty::ElapsedSec,
             1250),
        good("long_string_members_are_skipped",
             R"({"name":")" + std::string(500, 'x') + R"(","path":"/environment/temperature-degc","value":0})",
             FlightgearProperty::TemperatureDegc,
             0),
        bad("too_long",
            R"({"path":"/environment/temperature-degc","value":1,"pad":")" + std::string(1000, ' ') + "\"}",
            PushReject::TooLong),
        bad("not_an_object", R"(["/environment/temperature-degc",1])", PushReject::Malformed),
        bad("cut_short", R"({"path":"/environment/temperature-degc","value":1)", PushReject::Malformed),
        bad("trailing_junk", R"({"path":"/environment/temperature-degc","value":1}x)", PushReject::Malformed),
        bad("nested_object", R"({"path":"/environment/temperature-degc","value":{"v":1}})", PushReject::Malformed),
        bad("no_value", R"({"path":"/environment/temperature-degc"})", PushReject::Malformed),
        bad("no_path", R"({"value":1})", PushReject::Malformed),
        bad("value_true", R"({"path":"/environment/temperature-degc","value":true})", PushReject::Malformed),
        bad("value_word", R"({"path":"/environment/temperature-degc","value":"warm"})", PushReject::Malformed),
        bad("comma_decimal", R"({"path":"/environment/temperature-degc","value":"12,5"})", PushReject::Malformed),
        bad("leading_zero", R"({"path":"/environment/temperature-degc","value":012})", PushReject::Malformed),
        bad("control_character_in_string", "{\"path\":\"/environment/temp\x01\",\"value\":1}", PushReject::Malformed),
        bad("too_many_members",
            R"({"a":1,"b":1,"c":1,"d":1,"e":1,"f":1,"g":1,"h":1,"i":1,"j":1,"k":1,"l":1,"m":1,"n":1,"o":1,"path":"/sim/time/elapsed-sec","value":1})",
            PushReject::Malformed),
        bad("unknown_path", R"({"path":"/position/altitude-ft","value":1000})", PushReject::UnknownPath),
        bad("bare_nan", R"({"path":"/environment/temperature-degc","value":nan})", PushReject::NotFinite),
        bad("flightgear_nan_as_null",
            R"({"path":"/environment/temperature-degc","name":"temperature-degc","value":null,"type":"double","index":0,"ts":199.758333,"nChildren":0})",
            PushReject::NotFinite),
        bad("quoted_infinity", R"({"path":"/velocities/vertical-speed-fps","value":"-inf"})", PushReject::NotFinite),
        bad("beyond_a_double", R"({"path":"/sim/time/elapsed-sec","value":1e999})", PushReject::NotFinite),
        bad("pressure_of_space", R"({"path":"/environment/pressure-inhg","value":1.0})", PushReject::OutOfRange),
        bad("vsi_of_a_rocket", R"({"path":"/velocities/vertical-speed-fps","value":400})", PushReject::OutOfRange),
        bad("oat_of_an_oven", R"({"path":"/environment/temperature-degc","value":200})", PushReject::OutOfRange)),
    [](const auto& info) { return camel_name(info.param.name); });

std::string push(const char* path, double value)
{
    return std::string(R"({"path":")") + path + R"(","value":)" + std::to_string(value) + "}";
}

TEST(PropertyListenerState, MakesASampleOnlyOnceTheThreeInputsHaveCome)
{
    PropertyListenerState state;
    FeedSample sample;
    ASSERT_TRUE(state.take(push("/sim/time/elapsed-sec", 1.0)));
    ASSERT_TRUE(state.take(push("/environment/temperature-degc", -5.0)));
    ASSERT_TRUE(state.take(push("/velocities/vertical-speed-fps", 10.0)));
    EXPECT_FALSE(state.take_sample(sample));
    ASSERT_TRUE(state.take(push("/environment/pressure-inhg", 29.92)));
    ASSERT_TRUE(state.take_sample(sample));
    EXPECT_DOUBLE_EQ(sample.pressure_hpa, 29.92 * 33.8638866667);
    EXPECT_DOUBLE_EQ(sample.vsi_fpm, 600.0);
    EXPECT_DOUBLE_EQ(sample.oat_c, -5.0);
    EXPECT_FALSE(state.take_sample(sample)) << "one sample per change";

    // The elapsed time alone changes no input.
    ASSERT_TRUE(state.take(push("/sim/time/elapsed-sec", 2.0)));
    EXPECT_FALSE(state.take_sample(sample));
    ASSERT_TRUE(state.take(push("/velocities/vertical-speed-fps", -1.0)));
    ASSERT_TRUE(state.take_sample(sample));
    EXPECT_DOUBLE_EQ(sample.vsi_fpm, -60.0);
    EXPECT_DOUBLE_EQ(sample.oat_c, -5.0) << "the others keep their newest value";
    EXPECT_EQ(state.updates_total(), 6u);
}

TEST(PropertyListenerState, CountsRejectsByKindAndForgetsValuesOnANewConnection)
{
    PropertyListenerState state;
    EXPECT_FALSE(state.take("{"));
    EXPECT_FALSE(state.take(R"({"path":"/environment/temperature-degc","value":nan})"));
    EXPECT_FALSE(state.take(R"({"path":"/nowhere","value":1})"));
    EXPECT_EQ(state.rejected_total(), 3u);
    EXPECT_EQ(state.rejected(PushReject::Malformed), 1u);
    EXPECT_EQ(state.rejected(PushReject::NotFinite), 1u);
    EXPECT_EQ(state.rejected(PushReject::UnknownPath), 1u);

    ASSERT_TRUE(state.take(push("/environment/temperature-degc", 1)));
    ASSERT_TRUE(state.take(push("/velocities/vertical-speed-fps", 1)));
    state.forget_values();
    ASSERT_TRUE(state.take(push("/environment/pressure-inhg", 29.92)));
    FeedSample sample;
    EXPECT_FALSE(state.take_sample(sample)) << "values from the old connection are gone";
    EXPECT_EQ(state.rejected_total(), 3u) << "counts stay";
}

TEST(FlightgearWebHostOption, ReadsHostAndPortWithDefaults)
{
    const std::vector<std::tuple<std::string, std::string, uint16_t>> good_cases = {
        {"", "127.0.0.1", 5400},
        {"sim.local", "sim.local", 5400},
        {":8080", "127.0.0.1", 8080},
        {"10.0.0.2:5401", "10.0.0.2", 5401},
    };
    for (const auto& [text, host, port] : good_cases) {
        FlightgearWebHost parsed;
        std::string error;
        ASSERT_TRUE(parse_flightgear_web_host(text, parsed, error)) << text << ": " << error;
        EXPECT_EQ(parsed.host, host);
        EXPECT_EQ(parsed.port, port);
    }
    // A bad form says what was expected: the form, or the ports there are.
    const std::vector<std::pair<std::string, std::string>> bad_cases = {
        {"host:", "expected [HOST][:PORT]"},
        {"host:0", "expected 1 to 65535"},
        {"host:65536", "expected 1 to 65535"},
        {"host:54x", "expected [HOST][:PORT]"},
        {"bad host", "expected [HOST][:PORT]"},
        {"-x:1", "expected [HOST][:PORT]"},
    };
    for (const auto& [text, expected] : bad_cases) {
        FlightgearWebHost parsed;
        std::string error;
        EXPECT_FALSE(parse_flightgear_web_host(text, parsed, error)) << text;
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
    EXPECT_EQ(flightgear_web_host_text({}), "127.0.0.1:5400");
}

}  // namespace

namespace {

// A fuzz-style sweep: FlightGear's real push cut, bytes flipped, doubled and dropped at random. The
// reader never reads past its text, and what it accepts is always a finite value of a known path.
TEST(PropertyPushReader, MutatedPushesAreEitherRefusedOrFiniteAndKnown)
{
    const std::string seed =
        R"({"path":"/environment/pressure-inhg","name":"pressure-inhg","value":26.815809,"type":"double","index":0})";
    std::mt19937 random(31);
    std::size_t accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = seed;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            switch (random() % 4) {
            case 0:
                text[at] = static_cast<char>(random());
                break;
            case 1:
                text.erase(at, 1 + random() % 8);
                break;
            case 2:
                text.insert(at, text.substr(at, random() % 16));
                break;
            default:
                text.resize(at);
                break;
            }
        }
        // Its own buffer, exactly as long as the text, so a read past the end is caught by ASan.
        const std::unique_ptr<char[]> exact(new char[text.size() + 1]);
        std::copy(text.begin(), text.end(), exact.get());
        PropertyPush push;
        PushReject reject = PushReject::Malformed;
        if (read_property_push(std::string_view(exact.get(), text.size()), push, reject)) {
            ++accepted;
            ASSERT_TRUE(std::isfinite(push.value)) << text;
            ASSERT_STRNE(flightgear_property_path(push.property), "") << text;
        } else {
            ASSERT_LT(static_cast<std::size_t>(reject), PUSH_REJECT_KINDS) << text;
        }
    }
    EXPECT_GT(accepted, 0u) << "some edits leave a valid push (a changed digit, a dropped member)";
}

}  // namespace
