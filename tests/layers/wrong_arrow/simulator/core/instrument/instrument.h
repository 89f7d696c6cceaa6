// Fixture: the header the wrong include reaches.
#pragma once
