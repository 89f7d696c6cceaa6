// Vertical speed from the VSI sensor count.
#pragma once

#include <cstdint>

constexpr uint32_t VSI_FACTOR_DIVISOR = 66;  // vsi_factor is 66 x ft/min per count

void vsi_update();
