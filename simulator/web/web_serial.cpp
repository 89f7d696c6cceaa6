// The serial line on the page: the sentences the instrument sent, for the worker to take, and the
// name of a receiver's line as the window writes it.
#include <emscripten/emscripten.h>

#include <string>

#include "core/instrument/serial_line.h"
#include "web_glue.h"

namespace {

using web::panel;
using web::result;

}  // namespace

extern "C" {

// The sentences sent since the last zr50_sentences_clear, each followed by a NUL.
EMSCRIPTEN_KEEPALIVE const char* zr50_sentences()
{
    return panel.pending().data();
}

EMSCRIPTEN_KEEPALIVE int zr50_sentences_length()
{
    return static_cast<int>(panel.pending().size());
}

EMSCRIPTEN_KEEPALIVE void zr50_sentences_clear()
{
    panel.pending().clear();
}

// A receiver's line (baud rate, data bits, parity 'N', 'E' or 'O' as a character code, stop bits)
// named as the window names it, "9600,8N1": 1 with the name in zr50_result(); or 0 with why the
// line cannot be had there.
EMSCRIPTEN_KEEPALIVE int zr50_line_text(int baud, int data_bits, int parity, int stop_bits)
{
    LineSettings line;
    line.baud = baud;
    line.data_bits = data_bits;
    line.parity = parity > 0 && parity < 128 ? static_cast<char>(parity) : '?';
    line.stop_bits = stop_bits;
    if (!check_line_settings(line, result)) {
        return 0;
    }
    result = format_line_settings(line);
    return 1;
}

}  // extern "C"
