// Constant tables of the vertical speed: the altitude-dependent scale factor and the bar graph steps.
#pragma once

#include <cstdint>

// Row k is the number of bounds greater than the corrected pressure count n.
struct VsiFactorTable {
    uint16_t bounds[39];   // descending, 3213 .. 336
    int32_t factors[40];   // 751 .. 2941
};
extern const VsiFactorTable vsi_factor_table;

// Ascending thresholds of |vsi_fpm| / 8 for the chevrons of the bar graph.
extern const uint8_t vsi_bar_thresholds[32];
