// Vertical speed from the VSI sensor count.
#pragma once

void vsi_update();
