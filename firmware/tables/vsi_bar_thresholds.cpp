#include "tables/vsi_tables.h"

// One chevron per entry below |vsi_fpm| / 8: 32 ft/min apart up to 500 ft/min, then coarser,
// so the wedge is fine near level flight and still ends at 2000 ft/min (the last entry, 250).
const uint8_t vsi_bar_thresholds[32] = {
    0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  44,  48,  52,  56,  60,
    63,  71,  79,  87,  95,  103, 111, 118, 125, 140, 156, 171, 187, 202, 218, 250,
};
