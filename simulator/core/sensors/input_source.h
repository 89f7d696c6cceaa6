// Where the three sensor inputs come from. Without a source they are the sliders' (the panel's
// slider handlers write them, as always); with one, a flight replay or a live feed sets them at
// every event point, for the measurement pass that follows. One source at a time: front ends
// choose through InputSources (core/inputs/input_sources.h), which applies the rule between them and
// is the instrument's source while anything drives.
#pragma once

#include <cstdint>

// Converter counts for the three inputs, each 0..4096.
struct SensorCounts {
    int32_t pressure = 0;
    int32_t vsi = 0;
    int32_t oat = 0;
};

class InputSource {
public:
    virtual ~InputSource() = default;
    // The instrument stands at an event point (or the source has just been chosen): the counts
    // for the next measurement pass. False leaves the inputs as they are (a lost feed holds them).
    virtual bool next_counts(SensorCounts& counts) = 0;
};

// Chooses the source (not owned) and asks it at once, so the inputs of the measurement pass that
// follows are already its own; nullptr gives the inputs back to the sliders, which keep the
// source's last values until a slider is moved.
void input_source_set(InputSource* source);
InputSource* input_source_active();
// Chooses the source without asking it, and returns the one before: the session's journal lends
// the instrument to a replay of recorded inputs and gives it back as it was.
InputSource* input_source_exchange(InputSource* source);

// The instrument has reached an event point: the active source, if any, sets the three inputs.
// Called by the instrument; hosts need not call it.
void input_source_feed();
