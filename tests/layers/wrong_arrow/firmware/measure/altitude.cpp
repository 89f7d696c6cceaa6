// Fixture: a measurement reaching up into the screens for the settings, which the layer check must
// refuse.
#include "ui/settings.h"
