#include <gtest/gtest.h>

#include "support/frame_check.h"
#include "ui/panel_state.h"

namespace {

class PanelStateTest : public ::testing::Test {
protected:
    void SetUp() override { firmware_test_reset(); }
};

TEST_F(PanelStateTest, BlinkPhaseTogglesEveryEleventhTick)
{
    int toggles_seen = 0;
    uint8_t last = blink_phase;
    for (int tick = 1; tick <= 44; ++tick) {
        blink_timer_tick();
        if (blink_phase != last) {
            EXPECT_EQ(tick % 11, 0) << "toggled on tick " << tick;
            ++toggles_seen;
            last = blink_phase;
        }
        EXPECT_LE(blink_ticks, 10);
    }
    EXPECT_EQ(toggles_seen, 4);
}

}  // namespace
