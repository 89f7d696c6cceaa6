// Fixture: the text toolkit reaching up into the scripts, which the layer check must refuse.
#include "core/script/script_reader.h"
