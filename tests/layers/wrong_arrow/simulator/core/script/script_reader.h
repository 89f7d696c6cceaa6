// Fixture: a header high in the core that a low layer reaches.
#pragma once
