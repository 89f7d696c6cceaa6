// What the panel's controls do to the firmware, shared by the window and the runner so both hand
// the instrument exactly the same inputs.
//
// Keys go into the one-slot latch (key_pending): a key clicked while one is pending is lost.
//
// The knob queue gives the "KeyFast" box its effect. While key_step is above 1 (the cycle copies
// 10 into it while the box is checked), one knob click turns the knob key_step steps: the steps
// are queued and handed to the latch one at a time, one whenever the latch is empty at an event
// point, so each step is a separate knob key handled in its own cycle. Another click in the same
// direction adds key_step more steps (up to KNOB_QUEUE_MAX); a click in the other direction
// drops what is left and starts a new run. With key_step 1, and while the instrument is off, a
// knob click is an ordinary key.
#pragma once

#include <cstdint>

#include "ui/keys.h"

enum class Slider : uint8_t { Pressure, Vsi, Oat };

constexpr int32_t SLIDER_MIN = 0;
constexpr int32_t SLIDER_MAX = 4096;
constexpr uint16_t KNOB_QUEUE_MAX = 1000;

// A click on one of the five keys (KEY_SELECT .. KEY_F2); knob keys go through the knob queue.
// Anything else is ignored.
void panel_key(KeyCode key);
// How many keys panel_key has taken since the program started, whatever became of them: the
// screen reader's announcer reads it to know a key came (core/instrument/screen_announcer.h).
uint32_t panel_key_count();
// A slider moved to `position`, held to 0..4096; it becomes the converter input of its channel.
void panel_slider(Slider slider, int32_t position);

// The instrument has reached an event point: hands the next queued knob step to an empty latch.
// Called by the instrument; hosts need not call it.
void knob_queue_feed();
// Drops every queued step (power-on discards pending keys).
void knob_queue_clear();
// Steps still queued, for tests.
uint16_t knob_queue_steps();

// The queue as it stands, for a snapshot of the instrument, and put back from one.
struct KnobQueue {
    KeyCode key = KEY_NONE;
    uint16_t steps = 0;
};
KnobQueue knob_queue_now();
void knob_queue_put_back(const KnobQueue& queue);

// Told of every key and slider move a host hands the panel (the session's journal keeps them).
class PanelInputObserver {
public:
    virtual ~PanelInputObserver() = default;
    // A key taken by panel_key; `knob_steps`: the steps a knob click queued (0 when it went to the
    // latch as an ordinary key).
    virtual void panel_key_clicked(KeyCode key, uint16_t knob_steps) = 0;
    // The position as held to the slider's range.
    virtual void panel_slider_moved(Slider slider, int32_t position) = 0;
};
// The one observer (not owned) from now on, nullptr for none; returns the one before.
PanelInputObserver* panel_input_observe(PanelInputObserver* observer);
