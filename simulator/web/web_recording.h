// The page's GIF recording of the LCD: the session's recorder inside the module, fed at the same
// event points as zr50-run's `record`, so the same events give the same bytes.
#pragma once

class Session;

// The page's one session (web_instrument.cpp).
Session& web_session();
