// The page's timeline over the session's journal (core/session/journal.h): its span and marks, a
// past event point viewed while the instrument holds (frame, lamp, sentences and reading), the
// steps by one point or one mark, and the instrument going on from a viewed point.
//
// Event points are counted in doubles for JavaScript: exact far beyond any journal's span.
#include <emscripten/emscripten.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/session/journal.h"
#include "core/session/journal_script.h"
#include "core/session/session.h"
#include "web_glue.h"

namespace {

using web::panel;
using web::result;
using web::session;

using web::SPAN_FIELDS;
using web::SPAN_FIRST;
using web::SPAN_LAST;
using web::SPAN_NOW;

std::array<double, SPAN_FIELDS> span{};

// By JournalMark::Kind.
constexpr std::array<std::string_view, 4> MARK_KIND_NAMES = {"power", "screen", "alarm", "key"};
static_assert(static_cast<std::size_t>(JournalMark::Kind::Key) + 1 == MARK_KIND_NAMES.size());

// The point viewed last, kept for its frame and reading until the next view.
JournalView view;
bool viewed = false;

// The script last made, until the next.
SessionScript saved;

// A point from JavaScript: whole and not negative, else nothing.
std::optional<uint64_t> point_of(double point)
{
    if (!(point >= 0) || point > 9.0e15 || static_cast<double>(static_cast<uint64_t>(point)) != point) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(point);
}

void append_mark(std::string& out, const JournalMark& mark)
{
    out += std::to_string(mark.point);
    out += '\t';
    out += MARK_KIND_NAMES[static_cast<std::size_t>(mark.kind)];
    out += '\t';
    // A label is the LCD's first line or a word of ours: no tab or line end, but kept one line.
    for (const char c : mark.label) {
        out += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
    }
    out += '\n';
}

}  // namespace

extern "C" {

// The journal's span (SPAN_FIELD_NAMES) as doubles; first and last are 0 while it is empty.
EMSCRIPTEN_KEEPALIVE const double* zr50_journal_span()
{
    const Journal& journal = session.journal();
    span[SPAN_FIRST] = static_cast<double>(journal.first_point());
    span[SPAN_LAST] = static_cast<double>(journal.last_point());
    span[SPAN_NOW] = static_cast<double>(session.event_points());
    return span.data();
}

// The marks from `from` to the journal's last point, oldest first, one a line: "POINT\tKIND\tLABEL"
// with KIND power, screen, alarm or key. Their length; the text is zr50_result().
EMSCRIPTEN_KEEPALIVE int zr50_journal_marks(double from)
{
    result.clear();
    const Journal& journal = session.journal();
    const std::optional<uint64_t> start = point_of(from);
    if (journal.empty() || !start || *start > journal.last_point()) {
        return 0;
    }
    for (const JournalMark& mark : journal.marks(*start, journal.last_point())) {
        append_mark(result, mark);
    }
    return static_cast<int>(result.size());
}

// The point one mark before (`direction` < 0) or after `point`, or -1 when there is none.
EMSCRIPTEN_KEEPALIVE double zr50_journal_mark_step(double point, int direction)
{
    const std::optional<uint64_t> from = point_of(point);
    if (!from) {
        return -1;
    }
    const Journal& journal = session.journal();
    const std::optional<JournalMark> mark = direction < 0 ? journal.previous_mark(*from) : journal.next_mark(*from);
    return mark ? static_cast<double>(mark->point) : -1;
}

// Views `point` while the live instrument holds as it stands: 1, or 0 outside the span. The view
// is read with the calls below until the next one.
EMSCRIPTEN_KEEPALIVE int zr50_journal_view(double point)
{
    const std::optional<uint64_t> at = point_of(point);
    viewed = at && session.view_at(*at, view);
    return viewed ? 1 : 0;
}

// The viewed frame's 912 bytes, as zr50_frame's.
EMSCRIPTEN_KEEPALIVE const uint8_t* zr50_journal_view_frame()
{
    return view.frame.bytes;
}

// 1 red, 0 maroon.
EMSCRIPTEN_KEEPALIVE int zr50_journal_view_lamp_red()
{
    return view.lamp == LampColour::Red ? 1 : 0;
}

// The viewed point's reading, as zr50_lcd_text's: its length, the text zr50_result().
EMSCRIPTEN_KEEPALIVE int zr50_journal_view_text()
{
    result = viewed ? view.reading : std::string();
    return static_cast<int>(result.size());
}

// The sentences up to the viewed point that the communication window shows, oldest first, a NUL
// after each: their length, the bytes zr50_result().
EMSCRIPTEN_KEEPALIVE int zr50_journal_view_lines()
{
    result.clear();
    if (viewed) {
        for (const std::string& line : view.lines) {
            result += line;
            result += '\0';
        }
    }
    return static_cast<int>(result.size());
}

// The instrument goes on from `point`; the later journal is dropped. The boxes are set as they
// were then; the sliders are the page's to set from zr50_inputs. 1, or 0 with the reason in
// zr50_result().
EMSCRIPTEN_KEEPALIVE int zr50_journal_resume(double point)
{
    result.clear();
    const std::optional<uint64_t> at = point_of(point);
    if (!at) {
        result = "no such event point";
        return 0;
    }
    if (!session.resume_from(*at, result)) {
        return 0;
    }
    if (const JournalRecord* record = session.journal().record(*at)) {
        panel.calibrate = record->calibrate;
        panel.keyfast = record->keyfast;
    }
    viewed = false;
    return 1;
}

// The boxes as the page should show them (after a resume, as the point had them).
EMSCRIPTEN_KEEPALIVE int zr50_calibrate_checked()
{
    return panel.calibrate ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int zr50_keyfast_checked()
{
    return panel.keyfast ? 1 : 0;
}

// The session from its power-on as a zr50-run script NAME.zr50, made on `date` ("2027-01-04
// 08:30 UTC"), with the files it names beside it. Returns how many parts it has (the script,
// then each file), read with the two calls below; 0 with the reason in zr50_result().
EMSCRIPTEN_KEEPALIVE int zr50_session_script(const char* name, const char* date)
{
    saved = SessionScript{};
    result.clear();
    SessionScriptOptions options;
    options.name = name != nullptr && *name != '\0' ? name : "session";
    options.made_by = "the page";
    options.date = date != nullptr ? date : "";
    if (!session_script(session, options, saved, result)) {
        return 0;
    }
    saved.files.insert(saved.files.begin(), SessionScriptFile{options.name + ".zr50", std::move(saved.text)});
    return static_cast<int>(saved.files.size());
}

// The name of part `index` (0 the script) into zr50_result(): its length, or -1 past the last.
EMSCRIPTEN_KEEPALIVE int zr50_session_script_name(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= saved.files.size()) {
        return -1;
    }
    result = saved.files[static_cast<std::size_t>(index)].name;
    return static_cast<int>(result.size());
}

// The bytes of part `index`, at zr50_session_script_data: their length, or -1 past the last.
EMSCRIPTEN_KEEPALIVE int zr50_session_script_length(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= saved.files.size()) {
        return -1;
    }
    return static_cast<int>(saved.files[static_cast<std::size_t>(index)].bytes.size());
}

EMSCRIPTEN_KEEPALIVE const char* zr50_session_script_data(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= saved.files.size()) {
        return nullptr;
    }
    return saved.files[static_cast<std::size_t>(index)].bytes.data();
}

// Lets the parts' memory go once the page has them.
EMSCRIPTEN_KEEPALIVE void zr50_session_script_release()
{
    saved = SessionScript{};
}

}  // extern "C"
