// The names the source kinds go by: each its own, and read back to the same kind, since scripts
// compare dump's feed_kind with them and the page numbers the played kinds by them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/inputs/source_kind.h"

namespace {

TEST(SourceKind, EveryKindHasItsOwnNameThatReadsBack)
{
    const SourceKind kinds[] = {SourceKind::Replay,
                                SourceKind::Profile,
                                SourceKind::Ramp,
                                SourceKind::Feed,
                                SourceKind::Xplane,
                                SourceKind::FlightgearWeb};
    const char* const names[] = {"replay", "profile", "ramp", "flightgear", "xplane", "flightgear_web"};
    std::set<std::string> seen;
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        EXPECT_STREQ(source_kind_name(kinds[i]), names[i]);
        EXPECT_EQ(source_kind_from_name(names[i]), kinds[i]) << names[i];
        seen.insert(names[i]);
    }
    EXPECT_EQ(seen.size(), std::size(kinds));
    EXPECT_EQ(source_kind_from_name("flightgear-web"), std::nullopt);
    EXPECT_EQ(source_kind_from_name(""), std::nullopt);
}

}  // namespace
