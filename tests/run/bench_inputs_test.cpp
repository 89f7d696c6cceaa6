// zr50-run on the installer's bench: inputs set in units (the instrument shows and sends them once
// settled), values beyond the converter held and said so, bad units refused with the line, a ramp
// at a steady rate that ends by itself, and check-point profiles announced step by step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/sensors/set_point.h"
#include "measure/altitude.h"
#include "run/script.h"
#include "script_run.h"
#include "support/test_names.h"

namespace {

// ON, the splash, the first cycle: the flight page, where `set` acts like a slider.
const std::string POWERED = "on\nrun 80\n";

// The instrument reads vertical speed against its zero; a level set point is the sensor's rest,
// so ZERO VSI there: centre, knob to VSI SETUP, centre, knob to ZERO VSI, centre, F1.
const std::string ZEROED = POWERED +
                           "set vsi 0 fpm\nrun 40\n"
                           "key select\nrun 2\nkey cw\nrun 2\nkey cw\nrun 2\nkey cw\nrun 2\nkey cw\nrun 2\n"
                           "key select\nrun 2\nkey cw\nrun 2\nkey select\nrun 2\nkey f1\nrun 2\n"
                           "expect vsi_zero_count == 2048\n";

// The altitude of each sentence, in the factory format (GARMIN AT: "#AL +05000T+25E5\r").
std::vector<long> sentence_altitudes(const std::string& out)
{
    std::vector<long> altitudes;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("serial: #AL ", 0) == 0) {
            altitudes.push_back(std::strtol(line.c_str() + 12, nullptr, 10));
        }
    }
    return altitudes;
}

// The dumps of a run's output, in order.
std::vector<std::string> dumps_of(const std::string& out)
{
    std::vector<std::string> dumps;
    std::size_t at = 0;
    while ((at = out.find("contrast=", at)) != std::string::npos) {
        const std::size_t end = out.find("\n\n", at);
        dumps.push_back(out.substr(at, end - at));
        at = end;
    }
    return dumps;
}

long number_in(const std::string& dump, const std::string& name)
{
    return std::stol(dump_value(dump, name));
}

// The altitude one pressure count spans around `count`, by the firmware's own conversion.
double count_step_ft(int32_t count)
{
    return std::max(std::fabs(altitude_ft_of_count(count - 1) - altitude_ft_of_count(count)),
                    std::fabs(altitude_ft_of_count(count + 1) - altitude_ft_of_count(count)));
}

struct AltitudeCase {
    double value;
    const char* unit;
};

class SetAltitude : public ::testing::TestWithParam<AltitudeCase> {};

TEST_P(SetAltitude, TheInstrumentShowsAndSendsItOnceSettledWithinOneCountsStep)
{
    const AltitudeCase& c = GetParam();
    const std::string value = std::to_string(static_cast<long>(c.value));
    const ScriptRun r = run_script_text("serial off\n" + POWERED + "set altitude " + value + " " + c.unit +
                                        "\nrun 60\nserial on\nrun 1\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "nothing held";
    const double feet = std::string(c.unit) == "m" ? c.value / 0.3048 : c.value;
    const std::vector<std::string> dumps = dumps_of(r.out);
    ASSERT_EQ(dumps.size(), 1u);
    const auto count = static_cast<int32_t>(number_in(dumps[0], "adc_input_pressure"));
    const double step = count_step_ft(count);
    EXPECT_LE(std::fabs(number_in(dumps[0], "altitude_shown") - feet), step) << "count " << count;
    const std::vector<long> sent = sentence_altitudes(r.out);
    ASSERT_EQ(sent.size(), 1u) << r.out;
    EXPECT_LE(std::fabs(sent[0] - feet), step) << "count " << count;
}

INSTANTIATE_TEST_SUITE_P(Table,
                         SetAltitude,
                         ::testing::Values(AltitudeCase{-1000, "ft"},
                                           AltitudeCase{0, "ft"},
                                           AltitudeCase{400, "ft"},
                                           AltitudeCase{2500, "ft"},
                                           AltitudeCase{10000, "ft"},
                                           AltitudeCase{18000, "ft"},
                                           AltitudeCase{25000, "ft"},
                                           AltitudeCase{30000, "ft"},
                                           AltitudeCase{35000, "ft"},
                                           AltitudeCase{40000, "ft"},
                                           AltitudeCase{-300, "m"},
                                           AltitudeCase{0, "m"},
                                           AltitudeCase{1500, "m"},
                                           AltitudeCase{6000, "m"},
                                           AltitudeCase{12000, "m"}),
                         [](const ::testing::TestParamInfo<AltitudeCase>& info) {
                             return signed_name(static_cast<long long>(info.param.value)) + camel_name(info.param.unit);
                         });

struct VsiCase {
    long altitude_ft;
    double value;
    const char* unit;
};

class SetVsi : public ::testing::TestWithParam<VsiCase> {};

TEST_P(SetVsi, ReadsBackWithinTwoCountsOnceTheFilterHasSettled)
{
    const VsiCase& c = GetParam();
    // The count the set point gives, from the zero captured at 2048, and what it stands for: the
    // reading is whole feet a minute of whole counts.
    const int32_t pressure = set_point(static_cast<double>(c.altitude_ft), SensorUnit::Feet, 0, {}).count.count;
    const SetPoint point = set_point(c.value, *unit_from_word(c.unit, Quantity::VerticalSpeed), pressure, {});
    const double fpm = vsi_fpm_of_count(point.count.count, pressure, {});
    EXPECT_NEAR(fpm,
                to_base(c.value, *unit_from_word(c.unit, Quantity::VerticalSpeed)),
                vsi_factor_for_count(pressure) / 66.0 / 2)
        << "half a count";
    // One count's worth at this altitude, from the instrument's own factor band.
    const double count_fpm = vsi_factor_for_count(pressure) / 66.0;
    // The filter closes in within 20 cycles; the drift trim, pulling one tenth of a count per
    // cycle while the altitude stands still, has taken one or two counts by then. Reading at
    // that moment: the highest magnitude of the approach.
    const long low = std::lround(std::fabs(fpm) - 2 * count_fpm - 1);
    const long high = std::lround(std::fabs(fpm) + 1);
    const std::string op = fpm > 0 ? ">=" : "<=";
    const std::string bound = fpm > 0 ? std::to_string(low) : std::to_string(-low);
    std::ostringstream value;
    value << c.value;
    const ScriptRun r =
        run_script_text(ZEROED + "serial off\nset altitude " + std::to_string(c.altitude_ft) + " ft\nrun 40\nset vsi " +
                        value.str() + " " + c.unit + "\nwait vsi_fpm " + op + " " + bound + " within 20\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> dumps = dumps_of(r.out);
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_LE(std::labs(number_in(dumps[0], "vsi_fpm")), high) << "count " << number_in(dumps[0], "adc_input_vsi");
}

INSTANTIATE_TEST_SUITE_P(Table,
                         SetVsi,
                         ::testing::Values(VsiCase{0, 500, "fpm"},
                                           VsiCase{0, -800, "fpm"},
                                           VsiCase{5000, 1000, "fpm"},
                                           VsiCase{12000, -2.5, "m/s"},
                                           VsiCase{25000, 5, "m/s"},
                                           VsiCase{35000, -1500, "fpm"}),
                         [](const ::testing::TestParamInfo<VsiCase>& info) {
                             return "At" + signed_name(info.param.altitude_ft) + "Ft" +
                                    signed_name(std::lround(info.param.value * 10)) + "Tenths" +
                                    camel_name(info.param.unit);
                         });

TEST(SetVsi, WithAStillAltitudeTheReadingFadesByDesign)
{
    // The drift trim takes a steady reading with a standing altitude for sensor drift, up to ten
    // counts: 500 ft/min at sea level (44 counts) is read 114 ft/min lower after a while.
    const ScriptRun r =
        run_script_text(ZEROED + "serial off\nset altitude 0 ft\nrun 40\nset vsi 500 fpm\nrun 400\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> dumps = dumps_of(r.out);
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(number_in(dumps[0], "vsi_drift"), 100);
    EXPECT_LT(number_in(dumps[0], "vsi_fpm"), 400);
    EXPECT_GT(number_in(dumps[0], "vsi_fpm"), 370);
}

TEST(SetOat, CelsiusAndFahrenheitShowTheirWholeDegree)
{
    struct Case {
        const char* line;
        long oat_c;
    };
    for (const Case& c : {Case{"set oat 15 C", 15},
                          Case{"set oat -40 C", -40},
                          Case{"set oat -56.5 C", -57},
                          Case{"set oat 59 F", 15},
                          Case{"set oat -40 F", -40},
                          Case{"set oat 212 F", 100}}) {
        const ScriptRun r = run_script_text(POWERED + "serial off\n" + c.line + "\nrun 2\ndump\n");
        ASSERT_EQ(r.status, 0) << c.line << ": " << r.err;
        const std::vector<std::string> dumps = dumps_of(r.out);
        ASSERT_EQ(dumps.size(), 1u);
        EXPECT_EQ(number_in(dumps[0], "oat_c"), c.oat_c) << c.line;
        EXPECT_EQ(number_in(dumps[0], "oat_shown"), c.oat_c) << c.line;
    }
}

TEST(SetInputs, AValueBeyondTheConverterIsHeldAtItsEndAndSaidSoOnStandardError)
{
    const ScriptRun r = run_script_text(POWERED +
                                        "set altitude 60000 ft\nset oat 300 C\nset altitude 0 ft\nset vsi -40000 fpm\n"
                                        "set pressure 36 inHg\nrun 1\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.err,
        "zr50-run: line 3: note: 60000 ft is beyond the converter's range; held at count 0 (50860 ft, 105.6 hPa)\n"
        "zr50-run: line 4: note: 300 C is beyond the converter's range; held at count 4096 (239 C)\n"
        "zr50-run: line 6: note: -40000 fpm is beyond the converter's range; held at count 4096 (-23303.8 fpm)\n"
        "zr50-run: line 7: note: 36 inHg is beyond the converter's range; held at count 4096 (35.9 inHg, -5152 ft)\n");
    const std::vector<std::string> dumps = dumps_of(r.out);
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dump_value(dumps[0], "adc_input_pressure"), "4096");
    EXPECT_EQ(dump_value(dumps[0], "adc_input_oat"), "4096");
    EXPECT_EQ(dump_value(dumps[0], "adc_input_vsi"), "4096");
}

TEST(SetInputs, ALaterSliderOrReplayReplacesASetPoint)
{
    const ScriptRun r = run_script_text(POWERED +
                                        "serial off\nset oat 15 C\nexpect adc_input_oat == 2304\n"
                                        "slider oat 2000\nexpect adc_input_oat == 2000\n"
                                        "set altitude 5000 ft\nreplay " ZR50_EXAMPLE_FLIGHT
                                        "\n"
                                        "run 1\nexpect replay_ms == 50\nexpect pressure_altitude < 1000\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

struct BadUnit {
    const char* name;
    const char* line;
    const char* message;
};

class SetBadUnit : public ::testing::TestWithParam<BadUnit> {};

TEST_P(SetBadUnit, StopsTheRunWithTheLineAndWhatWasExpected)
{
    const BadUnit& c = GetParam();
    const ScriptRun r = run_script_text(POWERED + "serial off\n" + c.line + "\nrun 1\n");
    EXPECT_EQ(r.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(r.err, std::string("zr50-run: line 4: ") + c.message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    SetBadUnit,
    ::testing::Values(
        BadUnit{"AltitudeWithoutUnit",
                "set altitude 5000",
                "missing the altitude unit (ft or m); expected set altitude N ft|m"},
        BadUnit{"AltitudeInYards",
                "set altitude 5000 yd",
                "unknown altitude unit 'yd' (ft or m); expected set altitude N ft|m"},
        BadUnit{"PressureInFeet",
                "set pressure 1013 ft",
                "unknown pressure unit 'ft' (hPa or inHg); expected set pressure N hPa|inHg"},
        BadUnit{"VsiWithoutUnit", "set vsi 500", "missing the vsi unit (fpm or m/s); expected set vsi N fpm|m/s"},
        BadUnit{"OatInKelvin", "set oat 288 K", "unknown oat unit 'K' (C or F); expected set oat N C|F"},
        BadUnit{"RampRateWithoutUnit",
                "ramp altitude to 5000 ft at 500",
                "missing the rate unit (fpm or m/s); expected ramp altitude to N ft|m at R fpm|m/s"}),
    [](const ::testing::TestParamInfo<BadUnit>& info) { return std::string(info.param.name); });

TEST(Ramp, FromSeaLevelTo10000FtAt500FpmRisesSteadilyAndEndsByItselfAfter20Minutes)
{
    // Zeroed, set at sea level, then the ramp; a dump every minute of it, and a while after.
    std::string script = "serial off\n" + ZEROED +
                         "set altitude 0 ft\nrun 40\nserial on\n"
                         "ramp altitude to 10000 ft at 500 fpm\n";
    for (int minute = 1; minute <= 21; ++minute) {
        script += "run 1200\ndump\n";
    }
    script += "run 300\ndump\n";
    const ScriptRun r = run_script_text(script);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> dumps = dumps_of(r.out);
    ASSERT_EQ(dumps.size(), 22u);

    // 500 ft a minute, steadily.
    long previous = 0;
    for (int minute = 1; minute <= 20; ++minute) {
        const std::string& dump = dumps[minute - 1];
        SCOPED_TRACE("minute " + std::to_string(minute));
        const long altitude = number_in(dump, "pressure_altitude");
        EXPECT_NEAR(altitude - previous, 500, 20);
        previous = altitude;
        EXPECT_EQ(number_in(dump, "ramp_ended"), minute < 20 ? 0 : 1);
        // Roughly the rate: the drift trim takes up to ten counts of it while the shown altitude
        // stands still between its whole feet, one count either way for the converter.
        const double count_fpm = number_in(dump, "vsi_factor") / 66.0;
        if (minute < 20) {
            EXPECT_GE(number_in(dump, "vsi_fpm"), 500 - 11 * count_fpm);
            EXPECT_LE(number_in(dump, "vsi_fpm"), 500 + count_fpm);
        }
    }
    // Held at the target, level again once the trim has let go.
    EXPECT_EQ(number_in(dumps[20], "ramp_ended"), 1);
    EXPECT_EQ(number_in(dumps[20], "pressure_altitude"), number_in(dumps[21], "pressure_altitude"));
    EXPECT_LE(std::labs(number_in(dumps[21], "vsi_fpm")), 20);

    // The sentences: never down, and at 10,000 ft (within a count's step) within a few seconds
    // of the 20 minutes, 24,000 cycles.
    const std::vector<long> sent = sentence_altitudes(r.out);
    ASSERT_GT(sent.size(), 24000u);
    const double step = count_step_ft(set_point(10000, SensorUnit::Feet, 0, {}).count.count);
    std::size_t reached = sent.size();
    for (std::size_t i = 1; i < sent.size(); ++i) {
        ASSERT_GE(sent[i], sent[i - 1]) << "cycle " << i;
        if (reached == sent.size() && std::fabs(sent[i] - 10000) <= step) {
            reached = i;
        }
    }
    // The first sentence of the ramp is that of the cycle it started before.
    EXPECT_NEAR(static_cast<double>(reached), 24000, 5 * 20) << "reached at cycle " << reached;
}

TEST(Ramp, OffLeavesTheInputsWhereTheyWereAndAnotherSourceReplacesIt)
{
    const ScriptRun r = run_script_text(POWERED +
                                        "serial off\nset altitude 0 ft\nramp altitude to 1000 ft at 6000 fpm\n"
                                        "run 60\nramp off\ndump\nrun 20\ndump\n"
                                        "ramp altitude to 0 ft at 6000 fpm\nprofile off\nreplay off\n"
                                        "run 5\nexpect ramp_ended == 0\n"
                                        "replay " ZR50_EXAMPLE_FLIGHT
                                        "\nexpect ramp_ended == 0\n"
                                        "expect replay_ms == 0\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> dumps = dumps_of(r.out);
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(dump_value(dumps[0], "adc_input_pressure"), dump_value(dumps[1], "adc_input_pressure"));
    EXPECT_GT(number_in(dumps[0], "pressure_altitude"), 250);
}

TEST(Profile, TheExampleRunsToItsEndAnnouncingEveryStepAsItBegins)
{
    const ScriptRun r =
        run_script_text(POWERED + "serial off\nprofile " ZR50_SOURCE_DIR
                                  "/docs/profiles/checkpoints.profile\n"
                                  "expect profile_step == 1\nrun 600\nexpect profile_step == 2\n"
                                  "wait profile_ended == 1 within 40000\nexpect pressure_altitude < 420\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> announced;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("profile: ", 0) == 0) {
            announced.push_back(line);
        }
    }
    ASSERT_EQ(announced.size(), 17u) << r.out;
    EXPECT_EQ(announced.front(), "profile: step 1: hold 400 ft 30 s");
    EXPECT_EQ(announced[1], "profile: step 2: ramp to 1000 ft at 500 fpm");
    EXPECT_EQ(announced[14], "profile: step 15: hold 35000 ft 30 s");
    EXPECT_EQ(announced.back(), "profile: step 17: hold 400 ft 30 s");
}

TEST(Profile, EachStepIsAnnouncedBeforeTheSentenceOfItsFirstCycle)
{
    TempDir dir("profile_steps");
    const std::string path = dir.file("short.profile", "hold 400 ft 0.1 s\nhold 5000 ft 0.1 s\n");
    const ScriptRun r = run_script_text(POWERED + "profile " + path + "\nrun 4\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The two cycles after `profile` measure step 1 (0 and 50 ms); step 2 begins at 100 ms, the
    // third cycle's inputs.
    EXPECT_EQ(r.out.substr(r.out.find("profile: step 1")),
              "profile: step 1: hold 400 ft 0.1 s\n"
              "serial: #AL +00403T+25D8\\r\n"
              "serial: #AL +00403T+25D8\\r\n"
              "profile: step 2: hold 5000 ft 0.1 s\n"
              "serial: #AL +04998T+25EF\\r\n"
              "serial: #AL +04998T+25EF\\r\n");
}

TEST(Profile, AMalformedLineStopsTheRunWithBothLineNumbers)
{
    TempDir dir("profile_bad");
    const std::string path = dir.file("bad.profile", "hold 400 ft 20 s\nramp to 2000 ft 500 fpm\n");
    const ScriptRun r = run_script_text(POWERED + "serial off\nprofile " + path + "\nrun 1\n");
    EXPECT_EQ(r.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(r.err,
              "zr50-run: line 4: Cannot run profile bad.profile: line 2: unexpected word '500' in place of 'at'; "
              "expected ramp to ALTITUDE ft|m at RATE fpm|m/s\n");
    EXPECT_EQ(r.out.find("profile: "), std::string::npos) << "no step began";
    const ScriptRun missing = run_script_text("profile " + dir.file("missing.profile") + "\n");
    EXPECT_EQ(missing.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(missing.err, "zr50-run: line 1: Cannot run profile missing.profile: cannot read " +
                               dir.file("missing.profile") + ": No such file or directory\n");
}

TEST(Profile, AnotherSourceEndsItsAnnouncements)
{
    const ScriptRun r = run_script_text(POWERED + "serial off\nprofile " ZR50_SOURCE_DIR
                                                  "/docs/profiles/checkpoints.profile\n"
                                                  "run 700\nramp altitude to 400 ft at 1000 fpm\nrun 2000\n"
                                                  "expect profile_step == 0\nexpect ramp_ended == 1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count_lines_starting(r.out, "profile: "), 2);
}

}  // namespace
