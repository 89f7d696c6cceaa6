// The page's GIF recording of the LCD: the core's recorder inside the module, fed at the same
// event points as zr50-run's `record`, so the same events give the same bytes.
#pragma once

// The frame of the event point just taken, for a recording that runs.
void web_recording_event_point();
