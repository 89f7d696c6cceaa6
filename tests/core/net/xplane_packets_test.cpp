// X-Plane's RREF packets as bytes: the requests the client builds, the answers it reads, and the
// host it is given. Expected bytes come from the stand-in's own encoder (xplane_stand_in.h),
// written from the published layout.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/net/xplane_packets.h"
#include "xplane_stand_in.h"

namespace {

// ---- requests --------------------------------------------------------------------------------

TEST(XplaneRequest, IsTheTagTheRateTheIndexAndThePathPaddedToItsField)
{
    XplaneRequest request;
    ASSERT_TRUE(build_xplane_request(20, 7, "sim/flightmodel2/position/pressure_altitude", request));
    const Bytes bytes(request.begin(), request.end());
    ASSERT_EQ(bytes.size(), 413u);
    const SeenRequest seen = read_request(bytes);
    EXPECT_TRUE(seen.well_formed);
    EXPECT_EQ(seen.freq, 20);
    EXPECT_EQ(seen.index, 7);
    EXPECT_EQ(seen.path, "sim/flightmodel2/position/pressure_altitude");
    // Little endian on the wire, whatever this machine is.
    EXPECT_EQ(bytes[5], 20);
    EXPECT_EQ(bytes[6] | bytes[7] | bytes[8], 0);
    EXPECT_EQ(bytes[9], 7);
}

TEST(XplaneRequest, NegativeAndLargeNumbersKeepAllFourBytes)
{
    XplaneRequest request;
    ASSERT_TRUE(build_xplane_request(0x01020304, -2, "a", request));
    const Bytes bytes(request.begin(), request.end());
    EXPECT_EQ((Bytes{bytes.begin() + 5, bytes.begin() + 13}), (Bytes{4, 3, 2, 1, 0xfe, 0xff, 0xff, 0xff}));
}

TEST(XplaneRequest, ThePathMustLeaveRoomForItsNul)
{
    XplaneRequest request;
    request.fill(0xaa);
    EXPECT_TRUE(build_xplane_request(1, 1, std::string(399, 'p'), request));
    EXPECT_EQ(request[412], 0);
    EXPECT_EQ(request[411], 'p');

    const XplaneRequest before = request;
    EXPECT_FALSE(build_xplane_request(1, 1, std::string(400, 'p'), request));
    EXPECT_FALSE(build_xplane_request(1, 1, "", request));
    EXPECT_FALSE(build_xplane_request(1, 1, std::string("sim/a\0b", 7), request));
    EXPECT_EQ(request, before) << "a refused path leaves the request as it was";
}

TEST(XplaneDatarefs, AreTheThreeInputsUnderDistinctNonZeroIndicesAndFitTheirField)
{
    std::set<int32_t> indices;
    std::set<XplaneChannel> channels;
    for (const XplaneDataref& dataref : XPLANE_DATAREFS) {
        XplaneRequest request;
        EXPECT_TRUE(build_xplane_request(XPLANE_RATE_PER_SECOND, dataref.index, dataref.path, request)) << dataref.path;
        EXPECT_NE(dataref.index, 0);
        indices.insert(dataref.index);
        channels.insert(dataref.channel);
        EXPECT_EQ(xplane_dataref_for_index(dataref.index), &dataref);
    }
    EXPECT_EQ(indices.size(), 3u);
    EXPECT_EQ(channels.size(), 3u);
    EXPECT_EQ(xplane_dataref_for_index(0), nullptr);
}

// ---- answers ---------------------------------------------------------------------------------

struct AnswerCase {
    const char* name;
    Bytes bytes;
    bool valid;
    std::vector<Pair> pairs;  // expected, when valid
    XplaneReject reject;      // expected, when not
};

AnswerCase good(const char* name, const std::vector<Pair>& pairs, uint8_t fifth = ',')
{
    return {name, rref_answer(pairs, fifth), true, pairs, XplaneReject::TooLong};
}

AnswerCase bad(const char* name, Bytes bytes, XplaneReject reject)
{
    return {name, std::move(bytes), false, {}, reject};
}

Bytes with_tag(const char* tag, std::size_t pairs)
{
    Bytes out(tag, tag + 5);
    out.resize(5 + 8 * pairs, 0);
    return out;
}

std::vector<Pair> many(std::size_t count)
{
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < count; ++i) {
        pairs.push_back({static_cast<int32_t>(i + 1), static_cast<float>(i) * 0.5f});
    }
    return pairs;
}

std::vector<AnswerCase> answer_cases()
{
    using R = XplaneReject;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Bytes cut_pair = rref_answer({{1, 5000.0f}, {2, 300.0f}});
    cut_pair.pop_back();
    Bytes extra_byte = rref_answer({{1, 5000.0f}});
    extra_byte.push_back(0);
    return {
        good("OnePair", {{1, 5000.0f}}),
        good("ThreePairs", {{1, 5000.0f}, {2, -750.5f}, {3, -3.25f}}),
        good("PairsInAnyOrder", {{3, 12.0f}, {1, 120.0f}, {2, 0.0f}}),
        good("OldVersionsO", {{1, 1.0f}}, 'O'),
        good("NulAfterTheTag", {{1, 1.0f}}, 0),
        good("NegativeIndexIsStillAPair", {{-1, 1.0f}}),
        good("LargestFiniteAndSmallestSubnormal", {{1, std::numeric_limits<float>::max()},
                                                   {2, std::numeric_limits<float>::denorm_min()}}),
        good("MostPairs", many(XPLANE_ANSWER_PAIRS_MAX)),
        bad("OnePairTooMany", rref_answer(many(XPLANE_ANSWER_PAIRS_MAX + 1)), R::TooLong),
        bad("Kilobytes", Bytes(4096, 'R'), R::TooLong),
        bad("Empty", {}, R::TooShort),
        bad("TagOnly", rref_answer({}), R::TooShort),
        bad("TagAndSevenBytes", Bytes{'R', 'R', 'E', 'F', ',', 1, 0, 0, 0, 0, 0, 0}, R::TooShort),
        bad("DataPacket", with_tag("DATA*", 2), R::NotRref),
        bad("LowerCaseTag", with_tag("rref,", 1), R::NotRref),
        bad("BeaconPacket", with_tag("BECN\0", 3), R::NotRref),
        bad("HalfAPairCut", cut_pair, R::PartialPair),
        bad("OneByteOver", extra_byte, R::PartialPair),
        bad("NanValue", rref_answer({{1, 5000.0f}, {2, nan}}), R::NotFinite),
        bad("InfiniteValue", rref_answer({{1, inf}}), R::NotFinite),
        bad("NegativeInfiniteLast", rref_answer({{1, 1.0f}, {2, 2.0f}, {3, -inf}}), R::NotFinite),
    };
}

class XplaneAnswerBytes : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(XplaneAnswerBytes, IsReadWholeOrRejectedWithItsKind)
{
    const AnswerCase& c = GetParam();
    XplaneAnswer answer;
    answer.count = 99;
    XplaneReject reject = c.reject == XplaneReject::NotFinite ? XplaneReject::TooLong : XplaneReject::NotFinite;
    const bool read = read_xplane_answer(c.bytes.data(), c.bytes.size(), answer, reject);
    ASSERT_EQ(read, c.valid);
    if (!c.valid) {
        EXPECT_STREQ(xplane_reject_name(reject), xplane_reject_name(c.reject));
        EXPECT_EQ(answer.count, 99u) << "a rejected packet leaves the answer";
        return;
    }
    ASSERT_EQ(answer.count, c.pairs.size());
    for (std::size_t i = 0; i < c.pairs.size(); ++i) {
        EXPECT_EQ(answer.values[i].index, c.pairs[i].index) << i;
        EXPECT_EQ(float_bits(answer.values[i].value), float_bits(c.pairs[i].value)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, XplaneAnswerBytes, ::testing::ValuesIn(answer_cases()),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST(XplaneRejectNames, AreDistinctWordsForEveryKind)
{
    std::set<std::string> names;
    for (std::size_t i = 0; i < XPLANE_REJECT_KINDS; ++i) {
        const std::string name = xplane_reject_name(static_cast<XplaneReject>(i));
        EXPECT_NE(name, "unknown");
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_"), std::string::npos) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), XPLANE_REJECT_KINDS);
    EXPECT_STREQ(xplane_reject_name(static_cast<XplaneReject>(XPLANE_REJECT_KINDS)), "unknown");
}

// ---- host ------------------------------------------------------------------------------------

struct HostCase {
    const char* name;
    const char* text;
    const char* expected;  // host:port, or a part of the error
    bool valid;
};

class XplaneHostText : public ::testing::TestWithParam<HostCase> {};

TEST_P(XplaneHostText, ParsesOrSaysWhatIsWrongOnOneLine)
{
    const HostCase& c = GetParam();
    XplaneHost host{"untouched", 1};
    std::string error;
    const bool parsed = parse_xplane_host(c.text, host, error);
    ASSERT_EQ(parsed, c.valid) << error;
    if (c.valid) {
        EXPECT_EQ(xplane_host_text(host), c.expected);
        return;
    }
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(xplane_host_text(host), "untouched:1");
}

INSTANTIATE_TEST_SUITE_P(
    Table, XplaneHostText,
    ::testing::Values(HostCase{"NothingIsThisMachinesDefaultPort", "", "127.0.0.1:49000", true},
                      HostCase{"AddressAlone", "192.168.1.20", "192.168.1.20:49000", true},
                      HostCase{"NameAlone", "sim-pc.local", "sim-pc.local:49000", true},
                      HostCase{"PortAlone", ":49010", "127.0.0.1:49010", true},
                      HostCase{"NameAndPort", "flight_sim:1", "flight_sim:1", true},
                      HostCase{"HighestPort", "10.0.0.2:65535", "10.0.0.2:65535", true},
                      HostCase{"ColonWithoutPort", "sim:", "not a number", false},
                      HostCase{"PortZero", "sim:0", "out of range", false},
                      HostCase{"PortAboveRange", ":65536", "out of range", false},
                      HostCase{"PortFarBeyondAnyInteger", ":99999999999999999999999", "out of range", false},
                      HostCase{"PortWithJunk", ":49000x", "not a number", false},
                      HostCase{"BlankInName", "my sim", "not a host name", false},
                      HostCase{"TwoColons", "a:b:49000", "not a host name", false},
                      HostCase{"LeadingDot", ".local", "not a host name", false},
                      HostCase{"ControlCharacter", "sim\x01", "not a host name", false}),
    [](const ::testing::TestParamInfo<HostCase>& info) { return std::string(info.param.name); });

TEST(XplaneHostText, AnOverlongNameIsRefusedAndQuotedShort)
{
    XplaneHost host;
    std::string error;
    EXPECT_TRUE(parse_xplane_host(std::string(253, 'a'), host, error)) << error;
    EXPECT_FALSE(parse_xplane_host(std::string(254, 'a'), host, error));
    EXPECT_LT(error.size(), 160u) << error;
}

}  // namespace
