// Fixture: a header of the screens that a measurement reaches.
#pragma once
