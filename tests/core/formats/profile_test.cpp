// The check-point profile reader: a good profile in every unit and spelling it takes, and each
// kind of bad line refused with its line number, the whole profile with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/formats/profile.h"

namespace {

TEST(ProfileReader, ReadsStepsInTheirOwnUnitsWithCommentsAndBlankLines)
{
    const std::string text =
        "\xEF\xBB\xBF# bench check points\r\n"
        "hold 400 ft 20 s\r\n"
        "\n"
        "   ramp to 2000 ft at 500 fpm   # the first climb\r\n"
        "hold 2000 ft 0.5 min\n"
        "ramp\tto 1500.5 m at 5 m/s\n"
        "\t# indented comment\n"
        "hold -300 m 90 s\n"
        "ramp to -1000 ft at 2000 ft/min";
    const ProfileRead read = read_profile(text);
    ASSERT_TRUE(read.ok()) << read.error;
    const auto& steps = read.profile.steps;
    ASSERT_EQ(steps.size(), 6u);

    EXPECT_EQ(steps[0].kind, ProfileStepKind::Hold);
    EXPECT_EQ(steps[0].altitude_ft, 400);
    EXPECT_EQ(steps[0].duration_s, 20);
    EXPECT_EQ(steps[0].line, 2u);
    EXPECT_EQ(steps[1].kind, ProfileStepKind::Ramp);
    EXPECT_EQ(steps[1].altitude_ft, 2000);
    EXPECT_EQ(steps[1].rate_fpm, 500);
    EXPECT_EQ(steps[1].line, 4u);
    EXPECT_EQ(steps[2].duration_s, 30);
    EXPECT_EQ(steps[2].duration_unit, SensorUnit::Minute);
    EXPECT_NEAR(steps[3].altitude_ft, 1500.5 / 0.3048, 1e-9);
    EXPECT_NEAR(steps[3].rate_fpm, 5 * 60 / 0.3048, 1e-9);
    EXPECT_NEAR(steps[4].altitude_ft, -300 / 0.3048, 1e-9);
    EXPECT_EQ(steps[4].line, 8u);
    EXPECT_EQ(steps[5].rate_fpm, 2000);
    EXPECT_EQ(steps[5].line, 9u);

    // Each step as the user wrote it, in its own units.
    const char* const texts[] = {"hold 400 ft 20 s",
                                 "ramp to 2000 ft at 500 fpm",
                                 "hold 2000 ft 0.5 min",
                                 "ramp to 1500.5 m at 5 m/s",
                                 "hold -300 m 90 s",
                                 "ramp to -1000 ft at 2000 fpm"};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(profile_step_text(steps[i]), texts[i]);
    }
    EXPECT_EQ(profile_step_short_text(steps[0]), "hold 400 ft");
    EXPECT_EQ(profile_step_short_text(steps[3]), "ramp to 1500.5 m");
}

struct BadCase {
    const char* name;
    const char* text;
    std::size_t line;
    const char* error;
};

class ProfileBadLineTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(ProfileBadLineTest, IsRefusedWholeWithItsLineNumber)
{
    const BadCase& c = GetParam();
    const ProfileRead read = read_profile(c.text);
    EXPECT_FALSE(read.ok());
    EXPECT_EQ(read.error_line, c.line);
    EXPECT_EQ(read.error, c.error);
    EXPECT_TRUE(read.profile.steps.empty()) << "nothing of a refused profile is kept";
}

#define GOOD "hold 400 ft 20 s\n"
#define HOLD_EXPECTED "; expected hold ALTITUDE ft|m DURATION s|min"
#define RAMP_EXPECTED "; expected ramp to ALTITUDE ft|m at RATE fpm|m/s"

INSTANTIATE_TEST_SUITE_P(
    Kinds,
    ProfileBadLineTest,
    ::testing::Values(
        BadCase{"UnknownStep",
                GOOD "# climb\nclimb to 2000 ft\n",
                3,
                "line 3: unknown step 'climb'; expected hold ALTITUDE ft|m DURATION s|min or ramp to ALTITUDE ft|m "
                "at RATE fpm|m/s"},
        BadCase{"HoldWithoutAnything", GOOD "hold\n", 2, "line 2: missing the altitude" HOLD_EXPECTED},
        BadCase{
            "AltitudeNotANumber", GOOD GOOD "hold four ft 20 s\n", 3, "line 3: 'four' is not a number" HOLD_EXPECTED},
        BadCase{"AltitudeWithPlusSign", "hold +400 ft 20 s\n", 1, "line 1: '+400' is not a number" HOLD_EXPECTED},
        BadCase{"DecimalComma", "hold 400,5 ft 20 s\n", 1, "line 1: '400,5' is not a number" HOLD_EXPECTED},
        BadCase{
            "MissingAltitudeUnit", "hold 400 20 s\n", 1, "line 1: unknown altitude unit '20' (ft or m)" HOLD_EXPECTED},
        BadCase{"UnknownAltitudeUnit",
                GOOD "hold 4 km 20 s\n",
                2,
                "line 2: unknown altitude unit 'km' (ft or m)" HOLD_EXPECTED},
        BadCase{"MissingDuration", "hold 400 ft\n", 1, "line 1: missing the duration" HOLD_EXPECTED},
        BadCase{
            "MissingDurationUnit", "hold 400 ft 20\n", 1, "line 1: missing the duration unit (s or min)" HOLD_EXPECTED},
        BadCase{"UnknownDurationUnit",
                "hold 400 ft 2 h\n",
                1,
                "line 1: unknown duration unit 'h' (s or min)" HOLD_EXPECTED},
        BadCase{"ExtraWord", "hold 400 ft 20 s please\n", 1, "line 1: unexpected word 'please'" HOLD_EXPECTED},
        BadCase{"ZeroHold",
                GOOD "hold 400 ft 0 s\n",
                2,
                "line 2: a hold of 0 s is not above 0 and at most 24 h" HOLD_EXPECTED},
        BadCase{"HoldLongerThanADay",
                "hold 400 ft 1441 min\n",
                1,
                "line 1: a hold of 1441 min is not above 0 and at most 24 h" HOLD_EXPECTED},
        BadCase{"AltitudeBeyondTheLimit",
                "hold 70000 m 20 s\n",
                1,
                "line 1: altitude 70000 m is beyond +-200000 ft" HOLD_EXPECTED},
        BadCase{"RampWithoutTo",
                "ramp 2000 ft at 500 fpm\n",
                1,
                "line 1: unexpected word '2000' in place of 'to'" RAMP_EXPECTED},
        BadCase{"RampWithoutAt",
                "ramp to 2000 ft 500 fpm\n",
                1,
                "line 1: unexpected word '500' in place of 'at'" RAMP_EXPECTED},
        BadCase{"RampCutShort", "ramp to 2000 ft\n", 1, "line 1: missing 'at'" RAMP_EXPECTED},
        BadCase{"RampWithoutRate", "ramp to 2000 ft at\n", 1, "line 1: missing the rate" RAMP_EXPECTED},
        BadCase{"RateInWrongUnit",
                "ramp to 2000 ft at 500 kt\n",
                1,
                "line 1: unknown rate unit 'kt' (fpm or m/s)" RAMP_EXPECTED},
        BadCase{"ZeroRate",
                "ramp to 2000 ft at 0 fpm\n",
                1,
                "line 1: a rate of 0 fpm is not within 1 to 100000 fpm" RAMP_EXPECTED},
        BadCase{"NegativeRate",
                "ramp to 2000 ft at -500 fpm\n",
                1,
                "line 1: a rate of -500 fpm is not within 1 to 100000 fpm" RAMP_EXPECTED},
        BadCase{"RampExtraWord", "ramp to 2000 ft at 500 fpm now\n", 1, "line 1: unexpected word 'now'" RAMP_EXPECTED},
        BadCase{"UnprintableBytesQuoted",
                GOOD "h\x01ld 400 ft 20 s\n",
                2,
                "line 2: unknown step 'h\\x01ld'; expected hold ALTITUDE ft|m DURATION s|min or ramp to ALTITUDE ft|m "
                "at RATE fpm|m/s"},
        BadCase{"LongWordCutShort",
                "hold 12345678901234567890123456789012345678901234567890 ft 20 s\n",
                1,
                "line 1: '1234567890123456789012345678901234567890...' is not a number" HOLD_EXPECTED},
        BadCase{"NoSteps",
                "# nothing but comments\n\n   \n",
                0,
                "no steps; expected lines of hold ALTITUDE ft|m DURATION s|min or ramp to ALTITUDE ft|m at RATE "
                "fpm|m/s"},
        BadCase{"ToleranceWithoutUnit",
                GOOD "tolerance 50\n",
                2,
                "line 2: missing the tolerance unit (ft or m); expected tolerance ALTITUDE ft|m"},
        BadCase{"ToleranceTwice",
                "tolerance 50 ft\n" GOOD "tolerance 60 ft\n",
                3,
                "line 3: a second tolerance; expected tolerance ALTITUDE ft|m"},
        BadCase{"ToleranceOfNothing",
                GOOD "tolerance 0 ft\n",
                2,
                "line 2: a tolerance of 0 ft is not within 1 to 1000 ft; expected tolerance ALTITUDE ft|m"},
        BadCase{"Empty",
                "",
                0,
                "no steps; expected lines of hold ALTITUDE ft|m DURATION s|min or ramp to ALTITUDE ft|m at RATE "
                "fpm|m/s"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

#undef GOOD
#undef HOLD_EXPECTED
#undef RAMP_EXPECTED

TEST(ProfileReader, AToleranceLineIsTheSheetsNotAStep)
{
    const ProfileRead read = read_profile("hold 400 ft 20 s\ntolerance 15 m   # the shop's own\nhold 900 ft 20 s\n");
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.profile.steps.size(), 2u);
    EXPECT_NEAR(read.profile.tolerance_ft, 15.0 / 0.3048, 1e-9);
    EXPECT_EQ(read_profile("hold 400 ft 20 s\n").profile.tolerance_ft, 0.0);
}

TEST(ProfileReader, ALineLongerThanTheLimitIsRefused)
{
    const std::string text = "hold 400 ft 20 s\n# " + std::string(PROFILE_LINE_MAX, 'x') + "\n";
    const ProfileRead read = read_profile(text);
    EXPECT_EQ(read.error_line, 2u);
    EXPECT_EQ(read.error, "line 2: longer than 256 characters");
}

TEST(ProfileReader, TooManyStepsAreRefused)
{
    std::string text;
    for (std::size_t i = 0; i <= PROFILE_MAX_STEPS; ++i) {
        text += "hold 400 ft 1 s\n";
    }
    const ProfileRead read = read_profile(text);
    EXPECT_EQ(read.error_line, PROFILE_MAX_STEPS + 1);
    EXPECT_EQ(read.error, "line 10001: more than 10000 steps");
    text.erase(text.rfind("hold"));
    EXPECT_TRUE(read_profile(text).ok());
}

TEST(ProfileReader, LoadNamesTheFileWhenTheFileIsTheTrouble)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zr50-profile-test";
    std::filesystem::create_directories(dir);
    const std::string bad = (dir / "bad.profile").string();
    std::ofstream(bad) << "hold 400 ft 20 s\nhold 400 yd 20 s\n";
    const ProfileRead read = load_profile(bad);
    EXPECT_EQ(read.error_line, 2u);
    EXPECT_EQ(read.error, "line 2: unknown altitude unit 'yd' (ft or m); expected hold ALTITUDE ft|m DURATION s|min");

    const ProfileRead missing = load_profile((dir / "missing.profile").string());
    EXPECT_EQ(missing.error_line, 0u);
    EXPECT_NE(missing.error.find("missing.profile"), std::string::npos) << missing.error;

    const std::string big = (dir / "big.profile").string();
    std::ofstream(big) << std::string(PROFILE_MAX_BYTES + 1, '#');
    EXPECT_EQ(load_profile(big).error, big + " is larger than 1024 kB");
    std::filesystem::remove_all(dir);
}

TEST(ProfileReader, TheShippedCheckPointsAreAGoodProfile)
{
    const ProfileRead read = load_profile(ZR50_SOURCE_DIR "/docs/profiles/checkpoints.profile");
    ASSERT_TRUE(read.ok()) << read.error;
    double lowest = 1e9;
    double highest = -1e9;
    bool holds = false;
    bool ramps = false;
    for (const ProfileStep& step : read.profile.steps) {
        lowest = std::min(lowest, step.altitude_ft);
        highest = std::max(highest, step.altitude_ft);
        holds = holds || step.kind == ProfileStepKind::Hold;
        ramps = ramps || step.kind == ProfileStepKind::Ramp;
    }
    EXPECT_TRUE(holds);
    EXPECT_TRUE(ramps);
    EXPECT_LT(lowest, 1000) << "starts a few hundred feet up";
    EXPECT_GT(highest, 30000) << "reaches past 30,000 ft";
}

}  // namespace
