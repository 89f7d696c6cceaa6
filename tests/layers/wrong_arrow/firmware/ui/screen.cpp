// Fixture: firmware reaching up into the simulator, which the layer check must refuse.
#include "core/instrument/instrument.h"
