// The flight screen and its seven pages.
#pragma once

#include <cstdint>

extern uint8_t flight_page;  // 0..6; above 6 is drawn as page 6

constexpr uint8_t FLIGHT_PAGE_COUNT = 7;

void page_altimeter();
void page_vsi();
void page_deviation();
void page_relative();
void page_density();
void page_oat();
void page_combined();
void page_qnh_line();
void page_vsi_bars();

// Density altitude in feet from the QNH altitude and the temperature in Celsius.
int32_t density_altitude_ft(int32_t altitude_ft, int32_t oat_c);
