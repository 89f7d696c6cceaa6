#include "web_recording.h"

#include <emscripten/emscripten.h>

#include <string>

#include "core/pictures/lcd_recorder.h"
#include "core/session/session.h"
#include "display/lcd.h"

namespace {

// The session's: it takes the frame at every event point.
LcdRecorder& recorder()
{
    return web_session().recorder();
}
// The GIF while it is written; after zr50_record_stop, the whole file, until the next start.
std::string gif;
std::string failure;

}  // namespace

extern "C" {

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
