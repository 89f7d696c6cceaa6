// The panel the benchmarks run the instrument with: it shows nothing but touches what it is
// given, so the work cannot be optimised away. Header-only: the cycle loop is also built to
// WebAssembly, without the benchmark library.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/instrument/instrument.h"
#include "core/instrument/panel.h"
#include "core/instrument/panel_input.h"
#include "display/lcd.h"

class HeadlessPanel final : public Panel {
public:
    // `calibrate`: the Calibrate box checked, for the longer, seven-item main menu.
    explicit HeadlessPanel(bool calibrate = false) : calibrate(calibrate) {}

    void append_serial_line(const char* sentence) override { serial_bytes += std::strlen(sentence); }
    bool calibrate_checked() const override { return calibrate; }
    bool keyfast_checked() const override { return false; }
    void set_lamp(LampColour colour) override { lamp = colour; }
    void set_lcd_visible(bool visible) override { lcd_visible = visible; }
    void present_lcd(const LcdFrame& frame) override { first_byte ^= frame.bytes[0]; }

    bool calibrate;
    uint64_t serial_bytes = 0;
    LampColour lamp = LampColour::Red;
    bool lcd_visible = true;
    uint8_t first_byte = 0;
};

// Power on through the splash with mid-range inputs, so every page has real numbers to draw.
inline void start_running(HeadlessPanel& panel)
{
    firmware_reset_all();
    instrument_attach_panel(&panel);
    panel_slider(Slider::Vsi, 1800);
    panel_slider(Slider::Oat, 2300);
    instrument_on();
    panel_slider(Slider::Pressure, 3000);
    for (int i = 0; i < SPLASH_FRAME_COUNT; ++i) {
        instrument_advance();
    }
}
