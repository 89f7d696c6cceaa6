// zr50-run's `dump`, `expect` and `wait` over the field table (core/script/state_fields.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run/script.h"
#include "script_run.h"

namespace {

using Result = ScriptRun;

// ---- dump ---------------------------------------------------------------------------------------

TEST(Runner, DumpBeforeOnShowsProgramStart)
{
    const Result r = run_script_text("dump\n");
    EXPECT_EQ(dump_value(r.out, "power"), "off");
    EXPECT_EQ(dump_value(r.out, "lamp"), "red");
    EXPECT_EQ(dump_value(r.out, "screen"), "none");
    EXPECT_EQ(dump_value(r.out, "qnh"), "0");
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "\n\n");
}

TEST(Runner, DumpNamesEveryFieldOnce)
{
    const Result r = run_script_text("dump\n");
    const char* const names[] = {"contrast",
                                 "backlight_on",
                                 "temp_unit_f",
                                 "alt_unit_m",
                                 "vsi_cal_percent",
                                 "serial_protocol",
                                 "qnh_unit_inhg",
                                 "barometer_on",
                                 "dev_band",
                                 "dev_reference",
                                 "rel_reference",
                                 "vsi_display_on",
                                 "vsi_zero_count",
                                 "vsi_unit_ms",
                                 "oat_cal_offset",
                                 "alt_cal_offset",
                                 "qnh",
                                 "serial_resolution",
                                 "vsi_filter",
                                 "dev_alarm_on",
                                 "adc_input_pressure",
                                 "adc_input_vsi",
                                 "adc_input_oat",
                                 "adc_pressure",
                                 "adc_vsi",
                                 "adc_oat",
                                 "static_pressure",
                                 "pressure_altitude",
                                 "pressure_altitude_x8",
                                 "altitude_ft",
                                 "altitude_x8",
                                 "altitude_shown",
                                 "altitude_max",
                                 "vsi_factor",
                                 "dev_alarm_active",
                                 "dev_alarm_ack",
                                 "vsi_smooth",
                                 "vsi_drift",
                                 "vsi_prev_altitude",
                                 "vsi_fpm",
                                 "vsi_shown",
                                 "oat_c",
                                 "oat_shown",
                                 "oat_min",
                                 "oat_max",
                                 "oat_page_min",
                                 "oat_page_max",
                                 "key_pending",
                                 "flight_page",
                                 "menu_cursor",
                                 "menu_editing",
                                 "screen",
                                 "blink_phase",
                                 "power",
                                 "lamp",
                                 "replay_ms",
                                 "replay_ended",
                                 "feed",
                                 "feed_rejected",
                                 "feed_kind",
                                 "ramp_ended",
                                 "profile_step",
                                 "profile_ended",
                                 "lcd_text"};
    int lines = 0;
    for (const char* name : names) {
        EXPECT_EQ(count_lines_starting(r.out, std::string(name) + "="), 1) << name;
        ++lines;
    }
    EXPECT_EQ(static_cast<int>(std::count(r.out.begin(), r.out.end(), '\n')), lines + 1);
}

TEST(Runner, DumpEndsWithTheLcdReadingEscapedAsTheSerialLines)
{
    EXPECT_EQ(dump_value(run_script_text("dump\n").out, "lcd_text"), "");
    // The display setup's temperature row: the degree sign is two bytes of UTF-8.
    const Result r =
        run_script_text("on\nrun 85\nkey select\nrun 2\nkey cw\nrun 2\nkey cw\nrun 2\nkey select\nrun 2\ndump\n");
    EXPECT_EQ(dump_value(r.out, "lcd_text"),
              "DISP SETUP / > DONE / ADJ CONTRAST / BACKLIGHT: ON / TEMP UNIT: \\xc2\\xb0C");
}

TEST(Runner, DumpFollowsTheInstrument)
{
    const Result r = run_script_text(
        "slider vsi 2000\nslider oat 1500\nkey f2\ndump\non\ndump\nrun 80\nkey f2\nrun 1\ntick 11\ndump\n");
    std::vector<std::string> dumps;
    std::size_t start = 0;
    for (std::size_t end; (end = r.out.find("\n\n", start)) != std::string::npos; start = end + 2) {
        dumps.push_back(r.out.substr(start, end + 1 - start));
    }
    ASSERT_EQ(dumps.size(), 3u);
    const std::string& off = dumps[0];
    EXPECT_EQ(dump_value(off, "key_pending"), "5");
    EXPECT_EQ(dump_value(off, "adc_input_vsi"), "2000");
    EXPECT_EQ(dump_value(off, "adc_input_oat"), "1500");

    const std::string& splash = dumps[1];
    EXPECT_EQ(dump_value(splash, "power"), "splash");
    EXPECT_EQ(dump_value(splash, "key_pending"), "0");
    EXPECT_EQ(dump_value(splash, "qnh"), "1013250");
    EXPECT_EQ(dump_value(splash, "lamp"), "red");

    std::string running = dumps[2];
    running.erase(0, running.find("contrast="));  // after the serial lines
    EXPECT_EQ(dump_value(running, "power"), "running");
    EXPECT_EQ(dump_value(running, "screen"), "screen_flight");
    EXPECT_EQ(dump_value(running, "flight_page"), "1");
    EXPECT_EQ(dump_value(running, "blink_phase"), "1");
    EXPECT_EQ(dump_value(running, "lamp"), "maroon");
}

// ---- operators --------------------------------------------------------------------------------

struct OperatorCase {
    const char* name;
    const char* check;  // after "slider oat 1500" with the instrument off
    bool holds;
};

class ExpectOperator : public ::testing::TestWithParam<OperatorCase> {};

TEST_P(ExpectOperator, HoldsExactlyWhenTheComparisonIsTrue)
{
    const OperatorCase& c = GetParam();
    const Result r = run_script_text(std::string("slider oat 1500\nexpect ") + c.check + "\n");
    EXPECT_EQ(r.status, c.holds ? zr50run::EXIT_OK : zr50run::EXIT_FAILED) << r.err;
    EXPECT_EQ(r.err.empty(), c.holds) << r.err;
}

INSTANTIATE_TEST_SUITE_P(NumbersAndWords,
                         ExpectOperator,
                         ::testing::Values(OperatorCase{"EqualOnEqualNumber", "adc_input_oat == 1500", true},
                                           OperatorCase{"EqualOnOtherNumber", "adc_input_oat == 1501", false},
                                           OperatorCase{"NotEqualOnOtherNumber", "adc_input_oat != 1499", true},
                                           OperatorCase{"NotEqualOnEqualNumber", "adc_input_oat != 1500", false},
                                           OperatorCase{"LessOnGreaterValue", "adc_input_oat < 1501", true},
                                           OperatorCase{"LessOnEqualValue", "adc_input_oat < 1500", false},
                                           OperatorCase{"LessOrEqualOnEqualValue", "adc_input_oat <= 1500", true},
                                           OperatorCase{"LessOrEqualOnSmallerValue", "adc_input_oat <= 1499", false},
                                           OperatorCase{"GreaterOnSmallerValue", "adc_input_oat > 1499", true},
                                           OperatorCase{"GreaterOnEqualValue", "adc_input_oat > 1500", false},
                                           OperatorCase{"GreaterOrEqualOnEqualValue", "adc_input_oat >= 1500", true},
                                           OperatorCase{"GreaterOrEqualOnGreaterValue", "adc_input_oat >= 1501", false},
                                           OperatorCase{"NegativeValueComparesAsNumber", "adc_input_oat > -2000", true},
                                           OperatorCase{"NumbersCompareNotAsText", "adc_input_oat < 15000", true},
                                           OperatorCase{"WordEqual", "power == off", true},
                                           OperatorCase{"WordEqualOther", "power == running", false},
                                           OperatorCase{"WordNotEqualOther", "lamp != maroon", true},
                                           OperatorCase{"WordNotEqualSame", "lamp != red", false},
                                           OperatorCase{"ScreenNoneBeforeOn", "screen == none", true}),
                         [](const ::testing::TestParamInfo<OperatorCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
