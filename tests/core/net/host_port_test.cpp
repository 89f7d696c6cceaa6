// "[HOST][:PORT]" as both live network sources read it: what each form gives, and word for word
// what is wrong with a bad one.
#include <gtest/gtest.h>

#include <string>

#include "core/net/host_port.h"
#include "core/net/property_listener.h"
#include "core/net/xplane_packets.h"

namespace {

struct HostPortCase {
    const char* name;
    std::string text;
    std::string expected;  // HOST:PORT, or the whole error
    bool valid;
};

const HostPort DEFAULTS{"127.0.0.1", 49000};
const char* const EXAMPLE = "127.0.0.1:49000 or sim.local";

class HostPortText : public ::testing::TestWithParam<HostPortCase> {};

TEST_P(HostPortText, ParsesOrSaysWhatIsWrong)
{
    const HostPortCase& c = GetParam();
    HostPort out{"untouched", 1};
    std::string error;
    ASSERT_EQ(parse_host_port(c.text, DEFAULTS, EXAMPLE, out, error), c.valid) << error;
    if (c.valid) {
        EXPECT_EQ(host_port_text(out), c.expected);
        EXPECT_EQ(error, "");
    } else {
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(host_port_text(out), "untouched:1");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms,
    HostPortText,
    ::testing::Values(
        HostPortCase{"Nothing", "", "127.0.0.1:49000", true},
        HostPortCase{"AddressAlone", "192.168.1.20", "192.168.1.20:49000", true},
        HostPortCase{"NameAlone", "sim-pc.local", "sim-pc.local:49000", true},
        HostPortCase{"PortAlone", ":49010", "127.0.0.1:49010", true},
        HostPortCase{"NameAndPort", "flight_sim:1", "flight_sim:1", true},
        HostPortCase{"HighestPort", "10.0.0.2:65535", "10.0.0.2:65535", true},
        HostPortCase{"LongestName", std::string(253, 'a'), std::string(253, 'a') + ":49000", true},
        HostPortCase{"ColonWithoutPort",
                     "sim:",
                     "port '' is not a number: expected [HOST][:PORT], such as " + std::string(EXAMPLE),
                     false},
        HostPortCase{"PortWord",
                     ":web",
                     "port 'web' is not a number: expected [HOST][:PORT], such as " + std::string(EXAMPLE),
                     false},
        HostPortCase{"PortZero", "sim:0", "port '0' is out of range: expected 1 to 65535", false},
        HostPortCase{"PortAboveRange", ":65536", "port '65536' is out of range: expected 1 to 65535", false},
        HostPortCase{"BlankInName",
                     "my sim",
                     "host 'my sim' is not a host name or IPv4 address: expected "
                     "[HOST][:PORT], such as " +
                         std::string(EXAMPLE),
                     false},
        HostPortCase{"TwoColons",
                     "a:b:49000",
                     "host 'a:b' is not a host name or IPv4 address: expected "
                     "[HOST][:PORT], such as " +
                         std::string(EXAMPLE),
                     false},
        HostPortCase{"LeadingDash",
                     "-x:1",
                     "host '-x' is not a host name or IPv4 address: expected "
                     "[HOST][:PORT], such as " +
                         std::string(EXAMPLE),
                     false}),
    [](const ::testing::TestParamInfo<HostPortCase>& info) { return std::string(info.param.name); });

TEST(HostPort, XplaneAndFlightgearSayTheSameWithTheirOwnDefaultsAndExample)
{
    XplaneHost xplane;
    FlightgearWebHost flightgear;
    std::string xplane_error;
    std::string flightgear_error;
    ASSERT_TRUE(parse_xplane_host(":5", xplane, xplane_error)) << xplane_error;
    ASSERT_TRUE(parse_flightgear_web_host("sim", flightgear, flightgear_error)) << flightgear_error;
    EXPECT_EQ(xplane_host_text(xplane), "127.0.0.1:5");
    EXPECT_EQ(flightgear_web_host_text(flightgear), "sim:5400");
    EXPECT_FALSE(parse_xplane_host("my sim", xplane, xplane_error));
    EXPECT_FALSE(parse_flightgear_web_host("my sim", flightgear, flightgear_error));
    EXPECT_EQ(xplane_error,
              "host 'my sim' is not a host name or IPv4 address: expected [HOST][:PORT], such as "
              "127.0.0.1:49000 or sim.local");
    EXPECT_EQ(flightgear_error,
              "host 'my sim' is not a host name or IPv4 address: expected [HOST][:PORT], such as "
              "127.0.0.1:5400 or sim.local");
}

TEST(HostPort, ADottedAddressResolvesWithoutALookUp)
{
    uint32_t ipv4 = 0;
    std::string error;
    ASSERT_TRUE(resolve_ipv4("127.0.0.2", 0, ipv4, error)) << error;
    EXPECT_EQ(ipv4, 0x7f000002u);
}

}  // namespace
