// What the firmware cycle needs from the hardware around it: the window, the runner and the tests
// each provide one.
#pragma once

#include "display/lcd.h"

enum class LampColour { Red, Maroon };

class Panel {
public:
    virtual ~Panel() = default;

    // One serial sentence, as the receiver gets it (control characters included, no line end added).
    virtual void append_serial_line(const char* sentence) = 0;
    virtual bool calibrate_checked() const = 0;
    virtual bool keyfast_checked() const = 0;
    virtual void set_lamp(LampColour colour) = 0;
    virtual void set_lcd_visible(bool visible) = 0;
    // Copy the frame onto the LCD picture.
    virtual void present_lcd(const LcdFrame& frame) = 0;
};
