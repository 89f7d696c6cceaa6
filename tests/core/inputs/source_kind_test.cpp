// The table of source kinds: each kind's own name read back to the same kind (scripts compare
// dump's feed_kind with them and the page numbers the played kinds by them), a live kind's offered
// address read as an address of its own kind, and the one-source rule of a command line in both
// programs' words.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/inputs/source_kind.h"
#include "support/test_names.h"

namespace {

// Holds the source kind table to its lookups: names, option words, address readers, the refusal of
// a second source and the help text. The first test compares the lookups with lists written out by
// hand, and the second walks the rows themselves, so a new kind has to satisfy both. The later
// tests depend on the order of the table as well as its words. Nothing is opened and no state
// passes from test to test, so they can run in any order.
TEST(SourceKind, EveryKindHasItsOwnNameThatReadsBack)
{
    const SourceKind kinds[] = {SourceKind::Replay,
                                SourceKind::Profile,
                                SourceKind::Ramp,
                                SourceKind::Feed,
                                SourceKind::Xplane,
                                SourceKind::FlightgearWeb};
    // Paired with kinds by position, so both lists grow together. Feed reads back from
    // "flightgear", while its option word is "feed".
    const char* const names[] = {"replay", "profile", "ramp", "flightgear", "xplane", "flightgear_web"};
    std::set<std::string> seen;
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        EXPECT_STREQ(source_kind_name(kinds[i]), names[i]);
        EXPECT_EQ(source_kind_from_name(names[i]), kinds[i]) << names[i];
        EXPECT_EQ(source_kind_row(kinds[i]).kind, kinds[i]) << names[i];
        seen.insert(names[i]);
    }
    // The set drops duplicates, so a name used twice makes it smaller than the list. The
    // comparison with the table's size then catches a kind added there but not here.
    EXPECT_EQ(seen.size(), std::size(kinds));
    EXPECT_EQ(seen.size(), source_kinds().size());
    EXPECT_EQ(source_kind_from_name("flightgear-web"), std::nullopt);
    EXPECT_EQ(source_kind_from_name(""), std::nullopt);
    // A value outside the table gives an empty string and not a null pointer, which EXPECT_STREQ
    // would tell apart.
    EXPECT_STREQ(source_kind_name(static_cast<SourceKind>(200)), "");
}

// A live kind offers an address that its own reader takes and gives back as it is, and the window
// has a menu entry for it; a played kind reads no address.
TEST(SourceKind, ALiveKindsOfferedAddressReadsBackAsItself)
{
    for (const SourceKindRow& row : source_kinds()) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.open, nullptr);
        // Has to come before the calls below: a played row's address_of is null.
        if (row.timing == SourceTiming::Played) {
            EXPECT_EQ(row.address_of, nullptr);
            continue;
        }
        ASSERT_NE(row.address_of, nullptr);
        EXPECT_NE(*row.menu_text, '\0');
        std::string address;
        std::string error;
        std::string reason;
        ASSERT_TRUE(row.address_of(row.default_text, address, error, reason)) << error;
        EXPECT_EQ(address, row.default_text);
        EXPECT_FALSE(row.address_of("no such:address:at all", address, error, reason));
        EXPECT_EQ(error.find("Cannot "), 0u) << error;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
        // Needed beside the search above, because an empty reason is found in any text and would
        // pass it.
        EXPECT_FALSE(reason.empty());
    }
}

TEST(SourceKind, OptionsNameTheirKinds)
{
    EXPECT_EQ(source_kind_of_option("replay"), SourceKind::Replay);
    EXPECT_EQ(source_kind_of_option("feed"), SourceKind::Feed);
    EXPECT_EQ(source_kind_of_option("xplane"), SourceKind::Xplane);
    EXPECT_EQ(source_kind_of_option("flightgear-web"), SourceKind::FlightgearWeb);
    // A kind without an option is not found by the empty name.
    EXPECT_EQ(source_kind_of_option(""), std::nullopt);
    // Profile is a kind without an option, while "serial" is no kind at all; both give nullopt.
    EXPECT_EQ(source_kind_of_option("profile"), std::nullopt);
    EXPECT_EQ(source_kind_of_option("serial"), std::nullopt);
}

// One command line: the kinds in the order given and the exact refusal, where an empty text means
// they are accepted.
struct RefusalCase {
    const char* name;
    std::vector<SourceKind> given;
    const char* refusal;
};

class OneSource : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(OneSource, TheLaterOptionInTheTableIsRefused)
{
    EXPECT_EQ(one_source_refusal(GetParam().given), GetParam().refusal);
}

using K = SourceKind;

// Table order decides the wording, not the order given: feed_xplane and xplane_feed both refuse
// --xplane because of --feed. With three kinds the first two in table order are named, so all_live
// speaks of --feed and --xplane and leaves --flightgear-web out.
INSTANTIATE_TEST_SUITE_P(
    Given,
    OneSource,
    ::testing::Values(
        RefusalCase{"none", {}, ""},
        RefusalCase{"replay_alone", {K::Replay}, ""},
        RefusalCase{"xplane_alone", {K::Xplane}, ""},
        RefusalCase{
            "feed_replay", {K::Feed, K::Replay}, "--feed cannot be used with --replay: the inputs have one source"},
        RefusalCase{
            "xplane_feed", {K::Xplane, K::Feed}, "--xplane cannot be used with --feed: the inputs have one source"},
        RefusalCase{
            "feed_xplane", {K::Feed, K::Xplane}, "--xplane cannot be used with --feed: the inputs have one source"},
        RefusalCase{"web_xplane",
                    {K::FlightgearWeb, K::Xplane},
                    "--flightgear-web cannot be used with --xplane: the inputs have one source"},
        RefusalCase{"all_live",
                    {K::FlightgearWeb, K::Xplane, K::Feed},
                    "--xplane cannot be used with --feed: the inputs have one source"},
        RefusalCase{"replay_web",
                    {K::Replay, K::FlightgearWeb},
                    "--flightgear-web cannot be used with --replay: the inputs have one source"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return camel_name(info.param.name); });

TEST(SourceKind, AnOptionsHelpNamesTheOtherSourcesOfItsProgram)
{
    const std::vector<SourceKind> window = {K::Replay, K::Feed, K::Xplane, K::FlightgearWeb};
    // Without Replay in this list, the help for Feed below does not mention --replay.
    const std::vector<SourceKind> runner = {K::Feed, K::Xplane, K::FlightgearWeb};
    EXPECT_EQ(source_option_help(K::Replay, window),
              "Replays a flight log (IGC or CSV) as the inputs. Not with --feed, --xplane or --flightgear-web.");
    // The third argument goes in before the full stop that ends the first sentence, so it brings
    // its own comma.
    EXPECT_EQ(source_option_help(K::Feed, runner, ", from the start of each script"),
              "Takes the inputs from the live feed on UDP (127.0.0.1 unless an address is given), from the start of "
              "each script. Not with --xplane or --flightgear-web.");
    EXPECT_EQ(source_option_help(K::Xplane, {K::Xplane, K::Feed}),
              std::string(source_kind_row(K::Xplane).option_help) + ". Not with --feed.");
    EXPECT_EQ(source_option_help(K::Xplane, {K::Xplane}), std::string(source_kind_row(K::Xplane).option_help) + ".");
    // Ramp has no help of its own, so the text stays empty and no "Not with" sentence is built
    // from the window's kinds.
    EXPECT_EQ(source_option_help(K::Ramp, window), "");
}

}  // namespace
