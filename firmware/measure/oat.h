// Outside air temperature and the extremes of the max/min screen and the OAT page.
#pragma once

#include <cstdint>

// 0.125 K per count from absolute zero at count 0.
constexpr int32_t OAT_KELVIN_PER_COUNT_NUM = 1250;
constexpr int32_t OAT_KELVIN_PER_COUNT_DEN = 10000;
constexpr int32_t KELVIN_AT_0_C = 273;

void oat_update();
int32_t c_to_f(int32_t c);
void max_min_reset();
