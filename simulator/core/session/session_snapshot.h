// The instrument and what the session keeps that decides what comes next, at one event point.
// The inputs are the sliders' (in the firmware's state): a played source or a feed has a
// position that cannot be put back, so none may drive when one is taken. The pace and the blink
// timer stay on the host's clock, which does not go back; the blink phase is the firmware's.
#pragma once

#include <cstdint>

#include "core/instrument/instrument_snapshot.h"
#include "core/instrument/panel.h"
#include "core/instrument/vsi_zeroing.h"

struct SessionSnapshot {
    InstrumentSnapshot instrument{};
    VsiZeroing zeroing;
    uint64_t event_points = 0;
    // What the panel showed, shown again when the snapshot is put back (the firmware only sets
    // the lamp in its cycle).
    LampColour lamp = LampColour::Maroon;
    // The panel's boxes then: the host checks them again (the firmware copies them every cycle).
    bool calibrate = false;
    bool keyfast = false;
};
