// Outside air temperature and the extremes of the max/min screen and the OAT page.
#pragma once

#include <cstdint>

void oat_update();
int32_t c_to_f(int32_t c);
void max_min_reset();
