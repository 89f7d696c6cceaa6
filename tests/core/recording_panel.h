// A panel that records what the instrument does to it, and a fixture that starts every test from
// program start with that panel attached.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/instrument/instrument.h"
#include "core/instrument/panel.h"
#include "support/frame_check.h"

class RecordingPanel final : public Panel {
public:
    void append_serial_line(const char* sentence) override { serial_lines.emplace_back(sentence); }
    bool calibrate_checked() const override { return calibrate; }
    bool keyfast_checked() const override { return keyfast; }
    void set_lamp(LampColour colour) override
    {
        lamp = colour;
        ++lamp_sets;
    }
    void set_lcd_visible(bool visible) override { lcd_visible = visible; }
    void present_lcd(const LcdFrame& frame) override
    {
        presented = frame;
        ++presents;
        if (lcd_visible) {
            ++presents_while_visible;
        }
    }

    bool calibrate = false;
    bool keyfast = false;

    std::vector<std::string> serial_lines;
    LampColour lamp = LampColour::Red;
    int lamp_sets = 0;
    bool lcd_visible = true;
    LcdFrame presented{};
    int presents = 0;
    int presents_while_visible = 0;
};

class InstrumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        firmware_test_reset();
        instrument_attach_panel(&panel);
    }
    void TearDown() override { firmware_test_reset(); }

    // Goes on for `n` event points; false as soon as the instrument is off.
    static bool advance(int n)
    {
        for (int i = 0; i < n; ++i) {
            if (!instrument_advance()) {
                return false;
            }
        }
        return true;
    }

    // ON, the whole splash and the first cycle: stops at the end of the first cycle.
    static void power_on_to_first_cycle()
    {
        instrument_on();
        ASSERT_TRUE(advance(SPLASH_FRAME_COUNT));
        ASSERT_EQ(power_state, PowerState::Running);
    }

    RecordingPanel panel;
};
