// The replay clock: one event point is 50 ms of flight, from the first sample's time on, with the
// inputs interpolated between samples and held after the last.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "core/formats/flight_log.h"
#include "core/inputs/replay.h"
#include "core/sensors/input_source.h"
#include "device/settings.h"
#include "measure/measurements.h"
#include "recording_panel.h"

namespace {

FlightSample sample(double time_s, double hpa, double fpm, double oat)
{
    return FlightSample{time_s, PhysicalInputs{hpa, fpm, oat}};
}

// 0 s, 1 s and 3 s: a climb that levels off.
FlightLog three_samples()
{
    FlightLog log;
    log.samples = {sample(0.0, 1000.0, 0.0, 10.0), sample(1.0, 990.0, 600.0, 9.0), sample(3.0, 990.0, 0.0, 9.0)};
    return log;
}

// Asks the replay `calls` times; the last answer's counts.
SensorCounts ask(Replay& replay, int calls)
{
    SensorCounts counts;
    for (int i = 0; i < calls; ++i) {
        EXPECT_TRUE(replay.next_counts(counts));
    }
    return counts;
}

struct ClockCase {
    const char* name;
    int calls;  // answers given, the first included
    int64_t ms;
    PhysicalInputs inputs;
    bool ended;
};

class ReplayClockTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ReplayClockTest, AnswerIsTheLogAtFiftyMillisecondsACall)
{
    const ClockCase& c = GetParam();
    Replay replay(three_samples());
    const SensorCounts counts = ask(replay, c.calls);
    EXPECT_EQ(replay.next_ms(), c.ms);
    EXPECT_EQ(replay.ended(), c.ended);
    EXPECT_NEAR(replay.last_inputs().pressure_hpa, c.inputs.pressure_hpa, 1e-9);
    EXPECT_NEAR(replay.last_inputs().vsi_fpm, c.inputs.vsi_fpm, 1e-9);
    EXPECT_NEAR(replay.last_inputs().oat_c, c.inputs.oat_c, 1e-9);
    // The counts are the sensor model's for those inputs.
    const SensorCounts model = sensor_counts(c.inputs, SensorModelSettings{}).counts;
    EXPECT_EQ(counts.pressure, model.pressure);
    EXPECT_EQ(counts.vsi, model.vsi);
    EXPECT_EQ(counts.oat, model.oat);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ReplayClockTest,
    ::testing::Values(ClockCase{"FirstAnswerIsT0", 1, 0, {1000.0, 0.0, 10.0}, false},
                      ClockCase{"SecondIsFiftyMsOn", 2, 50, {999.5, 30.0, 9.95}, false},
                      ClockCase{"HalfWayToTheSecondSample", 11, 500, {995.0, 300.0, 9.5}, false},
                      ClockCase{"OnTheSecondSample", 21, 1000, {990.0, 600.0, 9.0}, false},
                      ClockCase{"QuarterIntoTheLastSegment", 31, 1500, {990.0, 450.0, 9.0}, false},
                      ClockCase{"OneCycleBeforeTheEnd", 60, 2950, {990.0, 15.0, 9.0}, false},
                      ClockCase{"OnTheLastSample", 61, 3000, {990.0, 0.0, 9.0}, true},
                      ClockCase{"LongAfterTheEndItHolds", 500, 3000, {990.0, 0.0, 9.0}, true}),
    [](const ::testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

TEST(Replay, BeforeTheFirstAnswerItIsAtT0AndNotEnded)
{
    const Replay replay(three_samples());
    EXPECT_EQ(replay.next_ms(), 0);
    EXPECT_EQ(replay.duration_ms(), 3000);
    EXPECT_FALSE(replay.ended());
}

TEST(Replay, ADurationBetweenCyclesEndsOnTheLastSample)
{
    FlightLog log;
    log.samples = {sample(0.0, 1000.0, 0.0, 10.0), sample(0.12, 990.0, 0.0, 10.0)};
    Replay replay(std::move(log));
    ask(replay, 3);
    EXPECT_EQ(replay.next_ms(), 100);
    EXPECT_FALSE(replay.ended());
    ask(replay, 1);
    EXPECT_EQ(replay.next_ms(), 120);
    EXPECT_TRUE(replay.ended());
    EXPECT_EQ(replay.last_inputs().pressure_hpa, 990.0);
}

TEST(Replay, RewindStartsAgainAtT0)
{
    Replay replay(three_samples());
    ask(replay, 100);
    replay.rewind();
    EXPECT_FALSE(replay.ended());
    ask(replay, 11);
    EXPECT_EQ(replay.next_ms(), 500);
    EXPECT_NEAR(replay.last_inputs().pressure_hpa, 995.0, 1e-9);
}

TEST(Replay, HeldFlagsAreThoseOfTheLastReading)
{
    FlightLog log;
    log.samples = {sample(0.0, 1013.25, 0.0, 15.0), sample(1.0, 1013.25, 60000.0, 15.0)};
    SensorModelSettings model;
    model.vsi_rest_count = 2000;
    Replay replay(std::move(log), model);
    ask(replay, 1);
    EXPECT_FALSE(replay.last_reading().vsi_held);
    EXPECT_EQ(replay.last_reading().counts.vsi, 2000);
    ask(replay, 20);
    EXPECT_TRUE(replay.last_reading().vsi_held);
    EXPECT_EQ(replay.last_reading().counts.vsi, 0);
    EXPECT_FALSE(replay.last_reading().pressure_held);
}

TEST(Replay, ALogWithoutSamplesHoldsSeaLevelAndHasEnded)
{
    Replay replay{FlightLog{}};
    const SensorCounts counts = ask(replay, 1);
    EXPECT_TRUE(replay.ended());
    EXPECT_EQ(replay.duration_ms(), 0);
    EXPECT_EQ(counts.pressure, 3346);
}

class ReplayInstrumentTest : public InstrumentTest {
protected:
    void TearDown() override
    {
        input_source_set(nullptr);
        InstrumentTest::TearDown();
    }
};

TEST_F(ReplayInstrumentTest, TheInstrumentShowsTheReplayedFlight)
{
    // Climbing at 600 ft/min from 2000 ft; after the splash (80 event points, 4 s) and 20 cycles
    // the instrument stands at 2050 ft with the VSI zeroed at the model's rest count.
    std::string csv = "time_s,altitude_ft,oat_c\n";
    for (int s = 0; s <= 60; ++s) {
        csv += std::to_string(s) + "," + std::to_string(2000 + 10 * s) + ",5\n";
    }
    const FlightLogRead read = read_csv(csv);
    ASSERT_TRUE(read.ok()) << read.error;
    Replay replay(read.log);
    input_source_set(&replay);
    power_on_to_first_cycle();
    // What ZERO VSI does: the splash ran with a zero count of 0 and trimmed drift against it.
    settings.vsi_zero_count = 2048;
    measurements.vsi_drift = 0;
    settings.qnh = 1013250;
    ASSERT_TRUE(advance(19));
    // The last pass measured the answer before the newest one.
    EXPECT_EQ(replay.next_ms(), 5000);  // the choice, ON, 80 splash frames and 19 cycles
    EXPECT_EQ(measurements.adc_input_pressure, replay.last_reading().counts.pressure);
    EXPECT_NEAR(measurements.pressure_altitude, 2050, 12);
    EXPECT_NEAR(measurements.vsi_fpm, 600, 40);
    EXPECT_EQ(measurements.oat_c, 5);
}

}  // namespace
