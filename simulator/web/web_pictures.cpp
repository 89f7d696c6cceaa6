// The page's pictures of the LCD: the frame last presented, as bytes, a PNG or text, and its GIF
// recording, the session's recorder inside the module, fed at the same event points as
// zr50-run's `record`, so the same events give the same bytes.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>

#include "core/instrument/lcd_reading.h"
#include "core/pictures/frame_image.h"
#include "core/pictures/lcd_recorder.h"
#include "core/session/session.h"
#include "display/lcd.h"
#include "web_glue.h"

namespace {

using web::panel;
using web::result;

// The session's: it takes the frame at every event point.
LcdRecorder& recorder()
{
    return web::session.recorder();
}
// The GIF while it is written; after zr50_record_stop, the whole file, until the next start.
std::string gif;
std::string failure;

}  // namespace

extern "C" {

// The last presented frame (912 bytes, page-major as the firmware keeps it) and a number that
// changes whenever a presented frame differed from the one before.
EMSCRIPTEN_KEEPALIVE const uint8_t* zr50_frame()
{
    return panel.shown().bytes;
}

EMSCRIPTEN_KEEPALIVE uint32_t zr50_frame_version()
{
    return panel.frame_version();
}

// The shown frame as a PNG of `scale` x `scale` blocks, dark on the LCD's grey, exactly as
// zr50-run's `frame FILE.png` writes it at scale 2. Its bytes are zr50_result().
EMSCRIPTEN_KEEPALIVE int zr50_frame_png(int scale)
{
    result = frame_to_png(panel.shown(), scale < 1 ? 1 : scale > 16 ? 16 : scale);
    return static_cast<int>(result.size());
}

// The shown frame as 64 lines of 114 '#'/'.', as zr50-run's `frame` prints it.
EMSCRIPTEN_KEEPALIVE int zr50_frame_text()
{
    result = frame_to_text(panel.shown());
    return static_cast<int>(result.size());
}

// What the LCD shows, read as text (core/instrument/lcd_reading.h): its lines joined by " / ", the menu's
// selected row led by "> ", in UTF-8; "Off" while the instrument is off. Its bytes are zr50_result().
EMSCRIPTEN_KEEPALIVE int zr50_lcd_text()
{
    result = lcd_reading_or_off();
    return static_cast<int>(result.size());
}

// Starts a recording at the event point the instrument stands at, as `record FILE` does. A
// recording that runs is dropped. Returns 1, or 0 if the GIF cannot be started.
EMSCRIPTEN_KEEPALIVE int zr50_record_start()
{
    std::string ignored;
    recorder().finish(ignored);
    gif.clear();
    gif.shrink_to_fit();
    return recorder().start_in_memory(gif, lcd_frame, failure) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int zr50_recording()
{
    return recorder().recording() ? 1 : 0;
}

// Event points recorded so far.
EMSCRIPTEN_KEEPALIVE double zr50_record_event_points()
{
    return static_cast<double>(recorder().event_points());
}

// Finishes the recording, as `record off` does; the GIF's length (its bytes at zr50_record_gif),
// or -1 when it failed or none ran.
EMSCRIPTEN_KEEPALIVE int zr50_record_stop()
{
    if (!recorder().recording()) {
        return -1;
    }
    return recorder().finish(failure) ? static_cast<int>(gif.size()) : -1;
}

// Why the last start or finish failed, NUL-terminated.
EMSCRIPTEN_KEEPALIVE const char* zr50_record_failure()
{
    return failure.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* zr50_record_gif()
{
    return gif.data();
}

// Lets the finished GIF's memory go once the page has copied it.
EMSCRIPTEN_KEEPALIVE void zr50_record_release()
{
    if (!recorder().recording()) {
        gif.clear();
        gif.shrink_to_fit();
    }
}

}  // extern "C"
