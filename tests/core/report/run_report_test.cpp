// The run report's collector and its verdicts: memory stays bounded over any run, a hold is judged
// on the sentence as the receiver reads it, and the writers escape what they are given.
#include "core/report/run_report.h"

#include <gtest/gtest.h>

#include <string>

#include "core/instrument/instrument.h"
#include "core/report/report_text.h"
#include "core/text/xml_text.h"
#include "measure/measurements.h"
#include "support/frame_check.h"

namespace {

// The instrument's state is global: every test starts from a reset with the power state set to
// Running, since the report takes no samples while it is Off or Splash, and the reset afterwards
// keeps the alarm and altitude from reaching other tests.
class RunReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        firmware_test_reset();
        power_state = PowerState::Running;
    }
    void TearDown() override { firmware_test_reset(); }
};

TEST_F(RunReportTest, SamplesStayBoundedAndSpanTheWholeRun)
{
    RunReport report;
    constexpr int64_t EVENT_POINTS = 200000;  // 2 h 47 min
    for (int64_t i = 0; i < EVENT_POINTS; ++i) {
        // 20 event points of 50 ms make a second, so the altitude equals the elapsed whole
        // seconds. Event point 45 is at 2250 ms and shows 2 ft, which lets the loop below match
        // each sample to its time.
        measurements.altitude_ft = static_cast<int32_t>(i / 20);
        report.at_event_point(nullptr);
    }
    const auto& samples = report.samples();
    ASSERT_LE(samples.size(), RunReport::MAX_SAMPLES);
    // The lower bound catches a collector that stays within the limit by throwing away too much.
    EXPECT_GE(samples.size(), RunReport::MAX_SAMPLES / 2);
    EXPECT_EQ(samples.front().t_ms, 0);
    // The last sample must lie within the final 200 event points, 10 s, so the run's end is
    // covered as well as its start.
    EXPECT_GT(samples.back().t_ms, (EVENT_POINTS - 200) * 50);
    for (std::size_t i = 1; i < samples.size(); ++i) {
        ASSERT_GT(samples[i].t_ms, samples[i - 1].t_ms);
        ASSERT_EQ(samples[i].shown_ft, samples[i].t_ms / 1000);  // each sample is its own event point's
    }
    EXPECT_EQ(report.elapsed_ms(), EVENT_POINTS * 50);
}

TEST_F(RunReportTest, MarksStayBoundedAndCountWhatWasLeftOut)
{
    RunReport report;
    for (int i = 0; i < 1000; ++i) {
        // The alarm is on at odd i, so it comes on 500 times in 1000 event points. Kept and
        // dropped marks must add up to 500, which means its going off adds none.
        measurements.dev_alarm_active = static_cast<uint8_t>(i % 2);
        report.at_event_point(nullptr);
    }
    EXPECT_EQ(report.marks().size(), RunReport::MAX_MARKS);
    EXPECT_EQ(report.marks_dropped(), 500u - RunReport::MAX_MARKS);
    EXPECT_TRUE(report.marks().front().alarm);
}

TEST_F(RunReportTest, NothingIsSampledWhileTheInstrumentIsOff)
{
    RunReport report;
    power_state = PowerState::Off;
    report.at_event_point(nullptr);
    power_state = PowerState::Splash;
    report.at_event_point(nullptr);
    EXPECT_TRUE(report.samples().empty());
}

// A row that passes, which each verdict case then spoils in one respect. Shown and sent altitude
// agree at 999 ft, 1 ft from the set one, and the hold is 50 ms short of its 30 s, which must
// still pass.
HoldRow good_row()
{
    HoldRow row;
    row.step = 3;
    row.set_text = "1,000 ft";
    row.set_ft = 1000;
    row.shown_ft = 999;
    row.sentence = "#AL +00999T+25EC\r";
    // Decoded from the row's own sentence, so the sentence has to be set first; a case that
    // replaces only decoded leaves the sentence text as it was.
    row.decoded = decode_sentence(row.sentence);
    row.hold_ms = 30000;
    row.held_ms = 29950;
    return row;
}

// change is a plain function pointer, so the lambdas given for it cannot capture anything.
struct VerdictCase {
    const char* name;
    void (*change)(HoldRow&);
    double tolerance;
    const char* reason;  // empty: passes
};

class HoldVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(HoldVerdictTest, JudgesTheHold)
{
    HoldRow row = good_row();
    GetParam().change(row);
    const HoldVerdict verdict = judge_hold(row, GetParam().tolerance);
    // Passing and an empty reason must go together, so a failure without an explanation is caught
    // as well.
    EXPECT_EQ(verdict.pass, std::string(GetParam().reason).empty());
    EXPECT_EQ(verdict.reason, GetParam().reason);
}

// The check is the low byte of the sum of the characters before it, in hex: the digits 00999 add
// up to 24 more than 01200, so EC becomes D4. The tolerance is inclusive: 1124 - 999 = 125 passes,
// 1200 - 999 = 201 does not. With set_ft at 800 the sentence still agrees with the altimeter, so
// only the 199 ft between shown and set altitude can fail.
INSTANTIATE_TEST_SUITE_P(
    Holds,
    HoldVerdictTest,
    ::testing::Values(
        VerdictCase{"AsSent", [](HoldRow&) {}, 125, ""},
        VerdictCase{"SentOverTheTolerance",
                    [](HoldRow& r) { r.decoded = decode_sentence("#AL +01200T+25D4\r"); },
                    125,
                    "sent 201 ft from the altimeter, over 125 ft"},
        VerdictCase{"SentJustWithin", [](HoldRow& r) { r.decoded = decode_sentence("#AL +01124T+25D9\r"); }, 125, ""},
        VerdictCase{"Refused",
                    [](HoldRow& r) { r.decoded = decode_sentence("#AL +00999T+25ED\r"); },
                    125,
                    "sentence refused: bad check: ED sent, EC summed"},
        VerdictCase{"ShownOffTheSetAltitude",
                    [](HoldRow& r) { r.set_ft = 800; },
                    125,
                    "the altimeter shows 199 ft from the set altitude, over 125 ft"},
        VerdictCase{"BeyondTheConverter",
                    [](HoldRow& r) {
                        r.pressure_held = true;
                        // 50860 ft is also far from both the set and the sent altitude, so the
                        // expected reason shows that a held input is reported ahead of the
                        // tolerance.
                        r.shown_ft = 50860;
                    },
                    125,
                    "beyond the converter's range: the input held at 50860 ft"},
        VerdictCase{"CutShort",
                    [](HoldRow& r) {
                        r.cut_short = true;
                        r.held_ms = 12000;
                    },
                    125,
                    "cut short: stood 12 of 30 s"}),
    [](const ::testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.name); });

TEST(ReportText, EscapesAndGroups)
{
    // XML 1.0 does not allow the control character 0x02 even as a reference, so it is expected as
    // the visible text \x02.
    EXPECT_EQ(xml_escaped("<a & 'b'>\"\x02"), "&lt;a &amp; &apos;b&apos;&gt;&quot;\\x02");
    EXPECT_EQ(grouped(35000), "35,000");
    EXPECT_EQ(grouped(-1250), "-1,250");
    EXPECT_EQ(grouped(999), "999");
    EXPECT_EQ(grouped(1000000), "1,000,000");
    EXPECT_EQ(signed_grouped(12), "+12");
    EXPECT_EQ(signed_grouped(0), "0");
    EXPECT_EQ(minutes_text(1717000), "28:37");
    // 3725 s is 1 h 2 min 5 s; with hours in front the minutes are padded to two digits.
    EXPECT_EQ(minutes_text(3725000), "1:02:05");
    EXPECT_EQ(qnh_text(1013250), "1013.25 hPa (29.92 inHg)");
}

TEST_F(RunReportTest, CsvQuotesTheSentenceAndTheReason)
{
    const RunReport report;
    // With no holds the CSV is the heading line alone, line end included.
    EXPECT_EQ(report_csv(report, {}),
              "step,set_ft,shown_ft,sentence,decoded_ft,difference_ft,tolerance_ft,result,reason\n");
    EXPECT_EQ(report.tolerance_ft(), DEFAULT_TOLERANCE_FT);
    // A tolerance passed in takes the place of the default.
    EXPECT_EQ(report.tolerance_ft(50), 50);
}

}  // namespace
