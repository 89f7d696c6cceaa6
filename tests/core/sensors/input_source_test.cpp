// An input source sets the three converter inputs at every event point, in place of the sliders.
#include <gtest/gtest.h>

#include "core/sensors/input_source.h"
#include "core/instrument/instrument.h"
#include "core/instrument/panel_input.h"
#include "measure/measurements.h"
#include "recording_panel.h"

namespace {

// Counts up by one pressure count at every question; `holding` makes it answer "no new sample".
class CountingSource final : public InputSource {
public:
    bool next_counts(SensorCounts& counts) override
    {
        ++questions;
        if (holding) {
            return false;
        }
        counts = {3000 + questions, 2000, 2400};
        return true;
    }
    int questions = 0;
    bool holding = false;
};

class InputSourceTest : public InstrumentTest {
protected:
    void TearDown() override
    {
        input_source_set(nullptr);
        InstrumentTest::TearDown();
    }
    CountingSource source;
};

TEST_F(InputSourceTest, ChoosingASourceSetsTheInputsAtOnceEvenWhileOff)
{
    input_source_set(&source);
    EXPECT_EQ(source.questions, 1);
    EXPECT_EQ(measurements.adc_input_pressure, 3001);
    EXPECT_EQ(measurements.adc_input_vsi, 2000);
    EXPECT_EQ(measurements.adc_input_oat, 2400);
}

TEST_F(InputSourceTest, PowerOnClearsThePressureAndTheSourceReplacesItAtTheFirstEventPoint)
{
    input_source_set(&source);
    instrument_on();
    EXPECT_EQ(source.questions, 2);
    EXPECT_EQ(measurements.adc_input_pressure, 3002);
}

TEST_F(InputSourceTest, EveryEventPointAsksOnceAndTheMeasurementPassReadsTheAnswer)
{
    input_source_set(&source);
    power_on_to_first_cycle();
    // The choice, ON and 80 event points.
    EXPECT_EQ(source.questions, 82);
    // The first cycle measured what the 80th splash event point set.
    EXPECT_EQ(measurements.adc_pressure, 3081u);
    EXPECT_EQ(measurements.adc_input_pressure, 3082);
}

TEST_F(InputSourceTest, ASourceWithoutANewSampleHoldsTheInputs)
{
    input_source_set(&source);
    source.holding = true;
    instrument_on();
    EXPECT_EQ(measurements.adc_input_pressure, 0) << "power-on cleared it and nothing replaced it";
    panel_slider(Slider::Vsi, 1234);
    ASSERT_TRUE(advance(3));
    EXPECT_EQ(measurements.adc_input_vsi, 1234);
}

TEST_F(InputSourceTest, WithoutASourceTheSlidersOwnTheInputsAgain)
{
    input_source_set(&source);
    input_source_set(nullptr);
    EXPECT_EQ(input_source_active(), nullptr);
    instrument_on();
    ASSERT_TRUE(advance(5));
    EXPECT_EQ(source.questions, 1);
    EXPECT_EQ(measurements.adc_input_vsi, 2000) << "the source's last value stays until a slider moves";
    panel_slider(Slider::Vsi, 100);
    EXPECT_EQ(measurements.adc_input_vsi, 100);
}

TEST_F(InputSourceTest, ProgramStartForgetsTheSource)
{
    input_source_set(&source);
    firmware_reset_all();
    EXPECT_EQ(input_source_active(), nullptr);
}

}  // namespace
