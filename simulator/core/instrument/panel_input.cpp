#include "core/instrument/panel_input.h"

#include "core/instrument/instrument.h"
#include "measure/measurements.h"
#include "ui/panel_state.h"

// Reset by firmware_reset_all (through knob_queue_clear).
namespace {

KeyCode knob_queue_key;
uint16_t knob_queue_count;
// Counts on across power-ons and resets: readers compare it with the count they saw last.
uint32_t keys_taken;
// Not reset: the session that set it takes it back.
PanelInputObserver* observer;

// The steps the click queued; 0 when it was an ordinary key.
uint16_t panel_knob(KeyCode key)
{
    if (power_state == PowerState::Off || key_step <= 1) {
        key_store(key);
        return 0;
    }
    if (key != knob_queue_key) {
        knob_queue_key = key;
        knob_queue_count = 0;
    }
    const uint32_t steps = static_cast<uint32_t>(knob_queue_count) + key_step;
    knob_queue_count = static_cast<uint16_t>(steps > KNOB_QUEUE_MAX ? KNOB_QUEUE_MAX : steps);
    // The click itself happens at an event point, so the first step is due now.
    knob_queue_feed();
    return key_step;
}

}  // namespace

void panel_key(KeyCode key)
{
    switch (key) {
    case KEY_KNOB_CW:
    case KEY_KNOB_CCW: {
        const uint16_t steps = panel_knob(key);
        ++keys_taken;
        if (observer != nullptr) {
            observer->panel_key_clicked(key, steps);
        }
        break;
    }
    case KEY_SELECT:
    case KEY_F1:
    case KEY_F2:
        key_store(key);
        ++keys_taken;
        if (observer != nullptr) {
            observer->panel_key_clicked(key, 0);
        }
        break;
    default:
        break;
    }
}

uint32_t panel_key_count()
{
    return keys_taken;
}

void panel_slider(Slider slider, int32_t position)
{
    if (position < SLIDER_MIN) {
        position = SLIDER_MIN;
    } else if (position > SLIDER_MAX) {
        position = SLIDER_MAX;
    }
    switch (slider) {
    case Slider::Pressure:
        measurements.adc_input_pressure = position;
        break;
    case Slider::Vsi:
        measurements.adc_input_vsi = position;
        break;
    case Slider::Oat:
        measurements.adc_input_oat = position;
        break;
    }
    if (observer != nullptr) {
        observer->panel_slider_moved(slider, position);
    }
}

PanelInputObserver* panel_input_observe(PanelInputObserver* next)
{
    PanelInputObserver* before = observer;
    observer = next;
    return before;
}

void knob_queue_feed()
{
    if (knob_queue_count > 0 && key_pending == KEY_NONE) {
        key_pending = knob_queue_key;
        --knob_queue_count;
    }
}

void knob_queue_clear()
{
    knob_queue_key = KEY_NONE;
    knob_queue_count = 0;
}

uint16_t knob_queue_steps()
{
    return knob_queue_count;
}

KnobQueue knob_queue_now()
{
    return KnobQueue{knob_queue_key, knob_queue_count};
}

void knob_queue_put_back(const KnobQueue& queue)
{
    knob_queue_key = queue.key;
    knob_queue_count = queue.steps > KNOB_QUEUE_MAX ? KNOB_QUEUE_MAX : queue.steps;
}
