// One reading of the LCD as plain words, from the text layer the firmware fills as it draws. Every
// front end reads the screen through these functions: the dump and the script checks, the page's
// description and live region, the window's accessibility, "Copy LCD text".
//
// The texts are read as lines from top to bottom, each line from left to right; texts that share
// their middle rows share a line. A small unit label directly under (or a sign directly above) a
// number in the large digits reads with that number ("1416 ft", "-740 ft/min"). Glyphs that are
// pictures read as words ("|C" as "°C", '{' '}' '~' as "up", "down", "knob", '"Hg' as "inHg"), and
// a number is parted from its unit by a space. Named pictures read as their names ("climbing",
// "item 2 of 5"), each on a line of its own. The menu's selected item reads as one line, however
// many rows it takes on the LCD.
//
// lcd_reading joins the lines with " / " and puts "> " before the selected one:
//   "VSI SETUP / DONE / > ZERO VSI / VSI DISP: ON / ..."
#pragma once

#include <string>
#include <vector>

#include "display/lcd_text.h"

struct LcdLine {
    std::string text;
    bool selected = false;  // the menu's selected item
};

// The lines, top to bottom; none for a blank screen.
std::vector<LcdLine> lcd_reading_lines(const LcdTextLayer& layer = lcd_text_layer);
// The lines as one line of text, joined by " / ", the selected one led by "> ".
std::string lcd_reading(const LcdTextLayer& layer = lcd_text_layer);
// The same for lines already read.
std::string lcd_reading_of(const std::vector<LcdLine>& lines);
// The reading as a screen reader is told it: "Off" while the instrument is off, the reading
// otherwise.
std::string lcd_reading_or_off(const LcdTextLayer& layer = lcd_text_layer);
// What the reading of an instrument that is off says.
inline constexpr const char* LCD_OFF_READING = "Off";
// The selected line's text alone (no "> "); empty when the screen has no selected item.
std::string lcd_selected_line(const LcdTextLayer& layer = lcd_text_layer);
