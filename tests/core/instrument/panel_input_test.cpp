// The panel's controls: the key latch, the knob queue behind "KeyFast", the sliders and the blink
// timer.
#include "core/instrument/panel_input.h"
#include "device/settings.h"
#include "measure/measurements.h"
#include "recording_panel.h"
#include "ui/keys.h"
#include "ui/panel_state.h"

namespace {

using PanelInputTest = InstrumentTest;

TEST_F(PanelInputTest, OneSlotLatchKeepsTheFirstKey)
{
    panel_key(KEY_F1);
    panel_key(KEY_SELECT);
    panel_key(KEY_KNOB_CW);
    EXPECT_EQ(key_pending, KEY_F1);
}

TEST_F(PanelInputTest, CodesThatAreNoKeyAreIgnored)
{
    panel_key(KEY_NONE);
    panel_key(6);
    panel_key(255);
    EXPECT_EQ(key_pending, KEY_NONE);
    EXPECT_EQ(knob_queue_steps(), 0);
}

TEST_F(PanelInputTest, SlidersFeedTheirChannelsAndHoldTheirRange)
{
    struct Case {
        Slider slider;
        int32_t position;
        int32_t stored;
    };
    const Case cases[] = {
        {Slider::Pressure, 0, 0},      {Slider::Pressure, 4096, 4096}, {Slider::Vsi, 2048, 2048},
        {Slider::Oat, 1, 1},           {Slider::Oat, 5000, 4096},      {Slider::Vsi, -3, 0},
    };
    for (const Case& c : cases) {
        firmware_test_reset();
        panel_slider(c.slider, c.position);
        const int32_t inputs[] = {measurements.adc_input_pressure, measurements.adc_input_vsi,
                                  measurements.adc_input_oat};
        for (int channel = 0; channel < 3; ++channel) {
            const bool moved = channel == static_cast<int>(c.slider);
            EXPECT_EQ(inputs[channel], moved ? c.stored : 0) << "position " << c.position << " channel " << channel;
        }
    }
}

TEST_F(PanelInputTest, BlinkPhaseTogglesOnEveryEleventhTick)
{
    for (int tick = 1; tick <= 66; ++tick) {
        const uint8_t before = blink_phase;
        blink_timer_tick();
        const bool toggled = blink_phase != before;
        ASSERT_EQ(toggled, tick % 11 == 0) << "tick " << tick;
        ASSERT_LE(blink_ticks, 10) << "tick " << tick;
    }
    EXPECT_EQ(blink_phase, 0);  // six toggles
}

TEST_F(PanelInputTest, BlinkTimerRunsWhileOffAndPowerOnLeavesIt)
{
    for (int i = 0; i < 11; ++i) {
        blink_timer_tick();
    }
    ASSERT_EQ(blink_phase, 1);
    instrument_on();
    EXPECT_EQ(blink_phase, 1);
    EXPECT_EQ(blink_ticks, 0);
}

// "KeyFast": one knob click turns the knob ten steps, one separate knob key per cycle.
TEST_F(PanelInputTest, KeyFastClickTurnsTheKnobTenStepsOnePerCycle)
{
    panel.keyfast = true;
    power_on_to_first_cycle();
    ASSERT_EQ(key_step, 10);

    panel_key(KEY_KNOB_CW);
    EXPECT_EQ(key_pending, KEY_KNOB_CW);
    EXPECT_EQ(knob_queue_steps(), 9);
    for (uint32_t step = 1; step <= 10; ++step) {
        ASSERT_TRUE(advance(1));
        ASSERT_EQ(settings.qnh, QNH_STANDARD + 1000 * step) << "cycle " << step;
    }
    EXPECT_EQ(key_pending, KEY_NONE);
    ASSERT_TRUE(advance(3));
    EXPECT_EQ(settings.qnh, QNH_STANDARD + 10000);
}

TEST_F(PanelInputTest, WithoutKeyFastAKnobClickIsOneStep)
{
    power_on_to_first_cycle();
    panel_key(KEY_KNOB_CCW);
    EXPECT_EQ(knob_queue_steps(), 0);
    ASSERT_TRUE(advance(5));
    EXPECT_EQ(settings.qnh, QNH_STANDARD - 1000);
}

TEST_F(PanelInputTest, KeyFastClicksAddUpAndTheOtherDirectionStartsAfresh)
{
    panel.keyfast = true;
    power_on_to_first_cycle();
    panel_key(KEY_KNOB_CW);
    ASSERT_TRUE(advance(1));  // one step done, the second waits in the latch
    panel_key(KEY_KNOB_CW);
    EXPECT_EQ(knob_queue_steps(), 8 + 10);
    ASSERT_TRUE(advance(1));  // two steps done, the third waits in the latch

    panel_key(KEY_KNOB_CCW);  // the rest of the clockwise run is dropped
    EXPECT_EQ(knob_queue_steps(), 10);
    ASSERT_TRUE(advance(30));
    EXPECT_EQ(settings.qnh, QNH_STANDARD + 3000 - 10000);
}

TEST_F(PanelInputTest, KnobQueueIsBounded)
{
    panel.keyfast = true;
    power_on_to_first_cycle();
    for (int i = 0; i < 500; ++i) {
        panel_key(KEY_KNOB_CW);
    }
    EXPECT_EQ(knob_queue_steps(), KNOB_QUEUE_MAX);
}

TEST_F(PanelInputTest, OtherKeysWaitWhileTheKnobRunsAndPowerOnDropsTheRun)
{
    panel.keyfast = true;
    power_on_to_first_cycle();
    panel_key(KEY_KNOB_CW);
    panel_key(KEY_F2);  // the latch holds a knob step: lost, as any second click is
    ASSERT_TRUE(advance(2));
    EXPECT_EQ(settings.qnh, QNH_STANDARD + 2000);

    instrument_on();
    EXPECT_EQ(key_pending, KEY_NONE);
    EXPECT_EQ(knob_queue_steps(), 0);
    ASSERT_TRUE(advance(SPLASH_FRAME_COUNT + 5));
    EXPECT_EQ(settings.qnh, QNH_STANDARD);
}

TEST_F(PanelInputTest, KnobClickWhileOffIsAnOrdinaryKey)
{
    key_step = 10;  // left from an earlier run
    panel_key(KEY_KNOB_CW);
    EXPECT_EQ(key_pending, KEY_KNOB_CW);
    EXPECT_EQ(knob_queue_steps(), 0);
}

}  // namespace
