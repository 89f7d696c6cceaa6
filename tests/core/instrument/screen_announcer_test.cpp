// When the screen is announced to a screen reader: a new page, menu or message, or the screen after
// a key, at most once every 2 s, and never the altitude ticking by alone.
#include <gtest/gtest.h>

#include <chrono>

#include "core/instrument/screen_announcer.h"

namespace {

using namespace std::chrono_literals;

// Parts of a screen are joined by " / ", and the first part is the first line that the announcer
// watches. The two altimeter texts share it and differ only in the altitude, while the two menu
// texts share "MAIN MENU" and differ in the chosen row.
constexpr const char* ALTIMETER_AT_5000 = "Altimeter MSL / VSI: +0 ft/m / 5000 ft / 1013 mB";
constexpr const char* ALTIMETER_AT_5020 = "Altimeter MSL / VSI: +0 ft/m / 5020 ft / 1013 mB";
constexpr const char* MENU_FIRST_ROW = "MAIN MENU / > EXIT MENU / item 1 of 5";
constexpr const char* MENU_SECOND_ROW = "MAIN MENU / > MAX/MIN VALUES / item 2 of 5";

TEST(ScreenAnnouncer, TheFirstScreenIsSaidAndTheAltitudeTickingByIsNot)
{
    ScreenAnnouncer announcer;
    announcer.reading(ALTIMETER_AT_5000);
    EXPECT_EQ(announcer.due(0s), ALTIMETER_AT_5000);
    announcer.reading(ALTIMETER_AT_5020);
    // At 10 s the 2 s interval is long over, so the silence comes from the unchanged first line.
    // An empty wait() means that nothing is pending either.
    EXPECT_EQ(announcer.due(10s), std::nullopt);
    EXPECT_EQ(announcer.wait(10s), std::nullopt);
}

TEST(ScreenAnnouncer, ANewFirstLineWithinTheIntervalWaitsAndSaysTheScreenAsItThenStands)
{
    ScreenAnnouncer announcer;
    announcer.reading(ALTIMETER_AT_5000);
    ASSERT_TRUE(announcer.due(0s).has_value());
    announcer.reading(MENU_FIRST_ROW);
    EXPECT_EQ(announcer.due(500ms), std::nullopt);
    // The last announcement was at 0 s, so the next may come at 2 s, and 2000 - 500 leaves 1500
    // ms.
    EXPECT_EQ(announcer.wait(500ms), 1500ms);
    announcer.key();
    announcer.reading(MENU_SECOND_ROW);
    // The first menu row is never said: the text is taken when the announcement falls due, not
    // when the change was noticed. Exactly 2 s already counts as due.
    EXPECT_EQ(announcer.due(2s), MENU_SECOND_ROW);
    // The pending page change and the key were both used up by the one announcement.
    EXPECT_EQ(announcer.due(5s), std::nullopt);
}

TEST(ScreenAnnouncer, AKeyMakesTheNextChangeSaidThoughItsFirstLineStays)
{
    ScreenAnnouncer announcer;
    announcer.reading(MENU_FIRST_ROW);
    ASSERT_TRUE(announcer.due(0s).has_value());
    announcer.key();
    announcer.reading(MENU_FIRST_ROW);  // not changed yet: the key waits for the change
    EXPECT_EQ(announcer.due(3s), std::nullopt);
    announcer.reading(MENU_SECOND_ROW);
    // Asked at 3 s again: the empty answer just before neither used up the key nor started a new
    // interval.
    EXPECT_EQ(announcer.due(3s), MENU_SECOND_ROW);
}

TEST(ScreenAnnouncer, AKeyIsSpentOnOneChangeOnly)
{
    ScreenAnnouncer announcer;
    announcer.reading(ALTIMETER_AT_5000);
    ASSERT_TRUE(announcer.due(0s).has_value());
    announcer.key();
    announcer.reading(ALTIMETER_AT_5020);
    EXPECT_EQ(announcer.due(3s), ALTIMETER_AT_5020);
    announcer.reading(ALTIMETER_AT_5000);
    // Three seconds have passed since the last announcement, so only the spent key explains the
    // silence.
    EXPECT_EQ(announcer.due(6s), std::nullopt);
}

TEST(ScreenAnnouncer, AskingSaysTheScreenAtOnceWithinTheInterval)
{
    ScreenAnnouncer announcer;
    announcer.reading(ALTIMETER_AT_5000);
    ASSERT_TRUE(announcer.due(0s).has_value());
    announcer.reading(ALTIMETER_AT_5020);
    announcer.ask();
    // Only 100 ms have passed and the first line is the same, so asking overrides both the
    // interval and the first-line rule, and does so once.
    EXPECT_EQ(announcer.due(100ms), ALTIMETER_AT_5020);
    EXPECT_EQ(announcer.due(200ms), std::nullopt);
}

}  // namespace
