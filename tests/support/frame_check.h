// Helpers shared by the firmware and core tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Puts every piece of firmware and instrument state back to program start.
void firmware_test_reset();

// Program start, then the settings a power-on leaves (factory values, calibration reset), with
// the hook counters cleared again: where the screen tests start.
void firmware_test_power_on_settings();

// Compares lcd_frame with tests/reference/<name>.txt. On a mismatch the result names the first
// differing pixel and <name>_err.png is written beside the reference. A missing reference fails.
// With ZR50_UPDATE_REFERENCES=1 in the environment the reference is (re)written instead.
::testing::AssertionResult frame_matches_reference(const std::string& name);

// Number of set pixels in the rectangle x0..x1, y0..y1 (inclusive) of lcd_frame.
int lit_pixels(int x0, int y0, int x1, int y1);
