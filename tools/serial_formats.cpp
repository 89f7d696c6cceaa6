// Writes the installers' reference of the serial sentences, docs/serial-formats.md, from the
// firmware itself: the names and the menu path are read off the instrument's screens while the
// tool walks its menu, and every example is built by serial_build_sentence and checked against the
// grammar written here, so the page cannot drift from the code. Usage: zr50-serial-formats OUTPUT_FILE
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/instrument/event_pacer.h"
#include "core/instrument/instrument.h"
#include "core/instrument/lcd_reading.h"
#include "core/instrument/panel_input.h"
#include "core/instrument/serial_line.h"
#include "core/sensors/sensor_model.h"
#include "device/settings.h"
#include "measure/altitude.h"
#include "measure/measurements.h"
#include "serial/sentences.h"
#include "ui/keys.h"
#include "ui/screens.h"

#include "serial_grammar.h"

namespace {

using namespace serial_page;

// ---- The menu, walked on the instrument ----

// What the screens say on the way to the serial settings.
struct MenuPath {
    std::string main_title;                                // "MAIN MENU"
    std::string main_first;                                // the item the main menu opens on
    std::string main_item;                                 // "ALTITUDE SETUP"
    int main_steps = 0;                                    // knob steps from the first item to it
    std::string setup_title;                               // the setup screen's title
    std::string setup_first;                               // the row it opens on
    int protocol_row = 0;                                  // knob steps from that row to the format row
    int resolution_row = 0;                                // ... and to the resolution row
    // Both row arrays are indexed by the setting's value: read_values stores a text only while the
    // setting equals the index.
    std::string protocol_rows[SERIAL_PROTOCOL_COUNT];      // "SP: GARMIN AT" for each format
    std::string resolution_rows[SERIAL_RESOLUTION_COUNT];  // "SP RES: 1ft" for each step
};

// Each key of the walk goes through here, so a caller may read the screen, the cursor or a setting
// as soon as it returns.
void press(KeyCode key)
{
    panel_key(key);
    // The cycle that takes the key draws before it acts; the next one shows what it did.
    instrument_advance();
    instrument_advance();
}

// Starts the walk afresh. walk_menu calls it before each separate trip through the menu, so that
// knob steps are counted from where the screen opens and not from where the last trip left the
// cursor.
void power_on_to_flight()
{
    firmware_reset_all();
    instrument_on();
    while (power_state != PowerState::Running) {
        instrument_advance();
    }
    // One more cycle after Running is first seen, before any key is pressed.
    instrument_advance();
}

// The title is taken to be the first line read off the display; a display with no lines gives an
// empty string.
std::string title()
{
    const std::vector<LcdLine> lines = lcd_reading_lines();
    return lines.empty() ? std::string() : lines.front().text;
}

// From a flight page: centre, knob to the altitude setup item, centre. Returns false if the menu
// never reaches it.
bool open_altitude_setup(MenuPath* path)
{
    press(KEY_SELECT);
    // Only the first trip records what the screens say. Later trips pass null because they need
    // nothing but the position in the menu.
    if (path != nullptr) {
        path->main_title = title();
        // Has to be read before the knob is turned, or it would name a later item than the one the
        // menu opens on.
        path->main_first = lcd_selected_line();
    }
    int steps = 0;
    // The cursor is tested before each turn, so a menu that opens on the item gives 0 steps. The
    // count bounds the loop: after MAIN_MENU_ITEM_COUNT turns without a hit, the next pass gives
    // up before it presses anything.
    while (menu_cursor != MAIN_MENU_ALTITUDE_SETUP) {
        if (++steps > MAIN_MENU_ITEM_COUNT) {
            return false;
        }
        press(KEY_KNOB_CW);
    }
    if (path != nullptr) {
        // The loop ended with the cursor on the item, so the selected line is now that item's own
        // text.
        path->main_item = lcd_selected_line();
        path->main_steps = steps;
    }
    press(KEY_SELECT);
    // Judged by the screen that is really up, so a centre press that leads elsewhere counts as a
    // failure.
    return current_screen == screen_altitude_setup;
}

// The row of the setup screen whose value steps `setting`: found by stepping each row's value
// once and back, so the row's place comes from the screen's own behaviour.
int find_row(const uint8_t& setting)
{
    // Bounds the search: rows 1 to 9 are tried, then the setting counts as not found.
    constexpr int ROWS_TRIED = 10;
    // The knob turns before each try, so the row the screen opens on is never tried, and the
    // number returned is also the count of knob steps from that row. The caller must therefore
    // come here with the cursor still on the opening row.
    for (int row = 1; row < ROWS_TRIED; ++row) {
        press(KEY_KNOB_CW);
        // The first centre press opens the row for editing, so that the next knob turn changes its
        // value instead of moving the cursor.
        press(KEY_SELECT);
        // `setting` refers to the live firmware setting, so it is copied here and read again after
        // the turn; the comparison shows whether this row is the one that changes it.
        const uint8_t before = setting;
        press(KEY_KNOB_CW);
        const bool found = setting != before;
        press(KEY_KNOB_CCW);  // every row's value steps back, whatever it holds
        // Ends the editing, after the value has been put back. Without this press the next turn
        // would change this row again instead of moving on to the next one.
        press(KEY_SELECT);
        if (found) {
            return row;
        }
    }
    // A negative row makes walk_menu give up; no real row can be mistaken for it, as they start at
    // 1.
    return -1;
}

// Makes four trips from power-on: two to find the rows and two to read their values. Any surprise
// on the way yields nothing, which main reports as a menu that no longer leads to the serial
// settings.
std::optional<MenuPath> walk_menu()
{
    MenuPath path;
    power_on_to_flight();
    if (!open_altitude_setup(&path)) {
        return std::nullopt;
    }
    // The title and opening row are read before find_row moves the cursor.
    path.setup_title = title();
    path.setup_first = lcd_selected_line();
    path.protocol_row = find_row(settings.serial_protocol);
    // find_row leaves the cursor on the format row. Going on from there would count the resolution
    // row from the wrong place: with the rows at 3 and 4, the second search would return 1 instead
    // of 4.
    power_on_to_flight();
    open_altitude_setup(nullptr);
    path.resolution_row = find_row(settings.serial_resolution);
    // Checked before the rows are used below as numbers of knob turns.
    if (path.protocol_row < 0 || path.resolution_row < 0) {
        return std::nullopt;
    }

    // Each value as the row shows it while being edited, stepped on from the factory setting.
    const auto read_values = [](int row, const uint8_t& setting, std::string* texts, int count) {
        power_on_to_flight();
        open_altitude_setup(nullptr);
        for (int i = 0; i < row; ++i) {
            press(KEY_KNOB_CW);
        }
        press(KEY_SELECT);
        for (int value = 0; value < count; ++value) {
            // The text is kept only if the setting holds exactly this value, which ties array
            // index, setting value and number of knob turns together. The first pass also proves
            // that the factory setting is 0. write_page relies on both when it prints a format's
            // number as its knob steps.
            if (setting != value) {
                return false;
            }
            texts[value] = lcd_selected_line();
            press(KEY_KNOB_CW);
        }
        // The loop turns the knob after the last text too, so six formats take six turns, from 0
        // through 5 and round to 0. A list with more values than `count` would not be back at 0
        // and fails here, which also backs the page's words that the list wraps round.
        return setting == 0;  // once round and back to the factory setting
    };
    if (!read_values(path.protocol_row, settings.serial_protocol, path.protocol_rows, SERIAL_PROTOCOL_COUNT) ||
        !read_values(path.resolution_row, settings.serial_resolution, path.resolution_rows, SERIAL_RESOLUTION_COUNT)) {
        return std::nullopt;
    }
    return path;
}

// "SP: GARMIN AT" -> "GARMIN AT"; "SP RES: 25ft" -> "25ft".
std::string value_of(const std::string& row)
{
    // In "SP RES: 25ft" the colon is at index 6, so the search for the value starts at 7, skips
    // the blank and returns the text from 8. A row without a colon is returned whole, less its
    // leading blanks.
    const std::size_t colon = row.find(':');
    std::size_t start = colon == std::string::npos ? 0 : colon + 1;
    while (start < row.size() && row[start] == ' ') {
        ++start;
    }
    return row.substr(start);
}

// ---- Line settings ----

int bits_per_character(const LineSettings& line)
{
    // 8 data bits, no parity and 1 stop bit make 10 bits a character; even or odd parity makes it
    // 11.
    return 1 + line.data_bits + (line.parity == 'N' ? 0 : 1) + line.stop_bits;  // with the start bit
}

// Whole sentences a second a line of `line` carries, at most the instrument's 20.
int sentences_carried(const LineSettings& line, std::size_t sentence_bytes)
{
    // The rate at which the instrument makes sentences, one every EVENT_POINT_MS; a faster line
    // cannot carry more than are made.
    const int made = static_cast<int>(1000 / EVENT_POINT_MS);
    // Both divisions round down, so a sentence that only partly fits in the second is not counted.
    // At 1200 baud and 10 bits a character, 120 characters a second carry 7 sentences of 17 bytes;
    // with parity, 109 characters carry 6. `sentence_bytes` is a divisor and must not be 0.
    const int carried = static_cast<int>(line.baud / bits_per_character(line) / static_cast<int>(sentence_bytes));
    return carried < made ? carried : made;
}

// ---- The page ----

std::string shown(const std::string& sentence)
{
    // Control bytes are replaced by names because a raw CR would break a table row or an error
    // message. Only these three are translated; a format with another control byte needs a branch
    // here, or the byte reaches the page as it is.
    std::string text;
    for (const char c : sentence) {
        if (c == '\r') {
            text += "<CR>";
        } else if (c == '\x02') {
            text += "<STX>";
        } else if (c == '\x03') {
            text += "<ETX>";
        } else {
            text += c;
        }
    }
    return text;
}

std::string hex_of(const std::string& sentence)
{
    // The blank goes before each byte but the first, so none trails: "#AL" gives "23 41 4C".
    std::string text;
    for (const char c : sentence) {
        if (!text.empty()) {
            text += ' ';
        }
        text += hex_byte(static_cast<unsigned char>(c));
    }
    return text;
}

std::string field_text(const Field& f)
{
    // Literals show their own bytes, while number fields show a pattern in which d is a digit and
    // h a hex digit. The patterns must agree with the widths in field_width and with what
    // grammar_mismatch accepts.
    switch (f.kind) {
    case FieldKind::Literal:
        return "`" + std::string(f.text) + "`";
    case FieldKind::ControlByte:
        return "`" + shown(std::string(f.text)) + "` (" + hex_of(std::string(f.text)) + ")";
    case FieldKind::SignedFive:
        return "`+ddddd` or `-ddddd`";
    case FieldKind::Five:
        return "`ddddd` or `-dddd`";
    case FieldKind::Checksum:
        return "`hh`";
    case FieldKind::Qnh:
        return "`dddd`";
    case FieldKind::SignedFour:
        return "`+dddd` or `-dddd`";
    }
    // The switch has no default, so a field kind added without a case ends here and leaves its
    // table cell blank.
    return "";
}

std::string knob_steps(int steps)
{
    return steps == 1 ? "1 step" : std::to_string(steps) + " steps";
}

// Stops with false at the first sentence that breaks its grammar, by which time part of the page
// is already in `out`; the caller has to throw that away. build_sentence overwrites the firmware's
// settings as the page is written, so the menu texts must have been read before.
bool write_page(std::ostream& out, const MenuPath& menu)
{
    // The default line settings serve twice: for the prose on the simulator's line, and for the
    // table row of a format whose receiver's line is not known.
    const LineSettings own{};
    out << "# Serial sentences\n\n"
        << "<!-- Generated by tools/serial_formats.cpp from the firmware's sentence builder and menu; do not\n"
        << "     edit. Regenerate with `cmake --build build --target serial-formats` -->\n\n"
        << "What the instrument sends to a transponder or GPS receiver, for the installer who wires one: for\n"
        << "each format the instrument offers, its grammar, examples at several pressure altitudes and at\n"
        << "each resolution, the bytes as hex, how to choose it on the instrument and the line settings\n"
        << "receivers of that family expect.\n\n"
        << "Every sentence carries the pressure altitude: feet against 1013.25 hPa, whatever QNH is set,\n"
        << "rounded to the step chosen as SP RES (halves away from zero: at 25 ft, 1237 goes down to 1225\n"
        << "and 1238 up to 1250). The instrument sends one sentence every cycle, " << 1000 / EVENT_POINT_MS
        << " a second.\n\n"
        << "Each example altitude is one the instrument measures exactly, so on the bench\n"
        << "`set altitude 1238 ft` in zr50-run, with the format and resolution chosen, sends exactly the\n"
        << "bytes shown (a test holds this page to that).\n\n"
        << "The sentences of GARMIN AT, MAGELLAN, NSTAR/GRMIN and TRIMB/GRMIN were compared with those of an\n"
        << "independent altitude-encoder emulator and agree at every altitude tried, negative ones included.\n\n";

    // Row 0 is the factory setting because read_values found the setting at 0 after power-on.
    const std::string factory = value_of(menu.protocol_rows[0]);
    out << "## Choosing the format on the instrument\n\n"
        << "On a flight page, press the centre button: " << menu.main_title << " opens on " << menu.main_first
        << ".\nTurn the knob clockwise " << knob_steps(menu.main_steps) << " to **" << menu.main_item
        << "** and press the centre button:\n"
        << menu.setup_title << " opens on " << menu.setup_first << ".\n\n"
        << "- Format: turn the knob clockwise " << knob_steps(menu.protocol_row) << " to the row **"
        << menu.protocol_rows[0] << "**, press the centre\n"
        << "  button to edit it, turn the knob to the format and press the centre button again. Each\n"
        << "  format below gives its knob steps from the factory setting, " << factory << "; clockwise goes\n"
        << "  down the list and wraps round.\n"
        << "- Resolution: the row **" << menu.resolution_rows[0] << "**, " << knob_steps(menu.resolution_row)
        << " clockwise from " << menu.setup_first << ", the same way: ";
    for (int r = 0; r < SERIAL_RESOLUTION_COUNT; ++r) {
        out << (r == 0 ? "" : ", ") << value_of(menu.resolution_rows[r]);
    }
    out << "\n  (" << value_of(menu.resolution_rows[0]) << " from the factory). It applies to every format.\n\n"
        << "The next sentence already goes out in the new format. The altitude setup screen is in the\n"
        << "[screen gallery](screens/README.md) (altitude_setup_editing.png).\n\n";

    // The baud rate, data bits and number of stop bits come from `own`, but the words "no parity"
    // and "stop bit" are fixed text that has to follow the defaults of LineSettings by hand.
    out << "## Line settings\n\n"
        << "The instrument's firmware builds the sentences and leaves the line to the host: the simulator\n"
        << "sends on " << format_line_settings(own) << " (" << own.baud << " baud, " << own.data_bits
        << " data bits, no parity, " << own.stop_bits << " stop bit) unless told otherwise with\n"
        << "`--line BAUD,DPS` or the window's **Line settings...**:\n";
    for (std::size_t i = 0; i < BAUD_RATES.size(); ++i) {
        // No separator before the first rate, " or " before the last and a comma before the
        // others, so the sentence reads right however many rates there are.
        out << (i == 0 ? "" : i + 1 == BAUD_RATES.size() ? " or " : ", ") << BAUD_RATES[i];
    }
    out << " baud, 7 or 8 data bits, parity N, E or O and 1 or 2\n"
        << "stop bits. Match the receiver: the table gives what its family's installation manuals state,\n"
        << "and the `--line` for it. A line too slow for " << 1000 / EVENT_POINT_MS
        << " sentences a second drops whole sentences, never\n"
        << "parts of one: the last column counts what gets through, with a start bit per character and\n"
        << "the longest sentence of the format.\n\n"
        << "| Format | Receivers | Line settings | Source | `--line` | Sentences a second |\n"
        << "|---|---|---|---|---|---|\n";
    for (const Grammar& g : grammars()) {
        const LineSource& source = g.line;
        // The longest sentence is measured on sentences really built, at resolution 0 over the
        // example altitudes, and starts at 0 only until the first of them.
        std::size_t longest = 0;
        for (const int32_t a : EXAMPLE_ALTITUDES) {
            const std::size_t n = build_sentence(g.protocol, 0, level_at(a)).size();
            longest = n > longest ? n : longest;
        }
        out << "| " << value_of(menu.protocol_rows[g.protocol]) << " | " << source.family << " | " << source.settings
            << " | " << source.sources << " | ";
        // A format without a known line is rated on the simulator's own settings, and the cell
        // names them so that the figure is not read as the receiver's.
        if (!source.line) {
            out << "the receiver's | " << sentences_carried(own, longest) << " at " << format_line_settings(own)
                << " |\n";
        } else {
            out << "`" << format_line_settings(*source.line) << "` | " << sentences_carried(*source.line, longest)
                << " |\n";
        }
    }
    out << "\nWhere a manual gives no stop bits, `--line` uses 1. The sources are the manuals' public\n"
        << "editions; the receiver's own manual, where it differs, wins.\n";

    for (const Grammar& g : grammars()) {
        const std::string name = value_of(menu.protocol_rows[g.protocol]);
        out << "\n## " << name << "\n\n"
            << "Row **" << menu.protocol_rows[g.protocol] << "**: ";
        if (g.protocol == 0) {
            out << "the factory setting.";
        } else {
            // The format's number serves as its knob steps: the factory setting is 0 and
            // read_values saw each clockwise turn raise the value by one.
            out << knob_steps(g.protocol) << " clockwise from " << factory << " while editing.";
        }
        out << "\nLine settings: " << g.line.settings << ".\n\n";
        if (!g.notes.empty()) {
            out << g.notes << "\n\n";
        }
        out << "| Bytes | Field | Content |\n|---|---|---|\n";
        // Bytes are numbered from 1 and `byte` is the first of the current field. For GARMIN AT
        // the rows come out as 1-4, 5-10, 11-14, 15-16 and 17; a field one byte wide shows a
        // single number.
        int byte = 1;
        for (const Field& f : g.fields) {
            const int width = field_width(f);
            out << "| " << byte;
            if (width > 1) {
                out << "-" << byte + width - 1;
            }
            out << " | " << field_text(f) << " | " << f.meaning << " |\n";
            byte += width;
        }
        // The check is described from the firmware's row, not from the grammar; main has already
        // made sure that the two agree on it.
        out << "\nCheck: " << check_text(serial_formats[g.protocol].check) << ".\nTerminator: " << g.terminator
            << ".\n";
        // True because level_at gives both altitudes the same value and SP RES rounds only the
        // pressure altitude.
        if (g.protocol == SERIAL_QND) {
            out << "The examples below are level flight at QNH 1013 hPa, so the QNH altitude is the unrounded\n"
                   "pressure altitude.\n";
        }
        out << "\n| Pressure altitude | SP RES | Sentence | Bytes (hex) |\n|---|---|---|---|\n";
        for (const int32_t a : EXAMPLE_ALTITUDES) {
            for (uint8_t r = 0; r < SERIAL_RESOLUTION_COUNT; ++r) {
                const std::string sentence = build_sentence(g.protocol, r, level_at(a));
                // The altitude field is compared with the rounded altitude, since that is what is
                // sent: 1238 ft at the 25 ft step must read 1250. The level_at call above takes
                // the altitude unrounded and leaves the rounding to the firmware.
                const std::optional<std::string> wrong = grammar_mismatch(g, sentence, serial_round_altitude(a, r));
                if (wrong) {
                    std::fprintf(stderr,
                                 "zr50-serial-formats: the %s sentence '%s' no longer follows its grammar: %s; "
                                 "update the grammar in tools/serial_formats.cpp\n",
                                 name.c_str(),
                                 shown(sentence).c_str(),
                                 wrong->c_str());
                    return false;
                }
                out << "| " << a << " ft | " << value_of(menu.resolution_rows[r]) << " | `" << shown(sentence) << "` | "
                    << hex_of(sentence) << " |\n";
            }
        }
        if (g.protocol == SERIAL_QND) {
            out << "\nWith another QNH and a vertical speed (SP RES " << value_of(menu.resolution_rows[0])
                << "):\n\n| Pressure altitude | QNH altitude | QNH | Vertical speed | Sentence | Bytes (hex) |\n"
                << "|---|---|---|---|---|---|\n";
            // QNH is in thousandths of a hPa, so 1020250 is 1020.25 hPa and prints as 1020 below.
            // The two cases differ in the sign of altitude and vertical speed, so the examples
            // show both signs of each.
            const Instant others[] = {with_qnh(1238, 1020250, 500), with_qnh(-50, 1003250, -1200)};
            for (const Instant& at : others) {
                const std::string sentence = build_sentence(g.protocol, 0, at);
                // The altitude is passed as it stands because resolution 0 is the 1 ft step, which
                // leaves whole feet unchanged.
                if (grammar_mismatch(g, sentence, at.pressure_altitude)) {
                    std::fprintf(stderr,
                                 "zr50-serial-formats: the QND sentence '%s' no longer follows its grammar\n",
                                 shown(sentence).c_str());
                    return false;
                }
                out << "| " << at.pressure_altitude << " ft | " << at.qnh_altitude << " ft | " << at.qnh / 1000
                    << " hPa | " << at.vsi_fpm << " ft/min | `" << shown(sentence) << "` | " << hex_of(sentence)
                    << " |\n";
            }
        }
    }
    return true;
}

}  // namespace

// Runs the checks on the tables first, then the menu walk, then the page, and touches the output
// file last. Returns 2 for wrong usage and 1 when a check fails or the file cannot be written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zr50-serial-formats OUTPUT_FILE\n");
        return 2;
    }
    // The page promises that setting an example altitude on the bench sends the bytes shown, which
    // holds only for altitudes that survive the way through the sensor's count.
    for (const int32_t a : EXAMPLE_ALTITUDES) {
        if (!static_pressure_at(a)) {
            std::fprintf(
                stderr, "zr50-serial-formats: the instrument measures no pressure count as exactly %d ft\n", a);
            return 1;
        }
    }
    // The numbers must match before anything is looked up by position: the loop below indexes the
    // firmware's rows, and the page indexes the menu texts, which have room for
    // SERIAL_PROTOCOL_COUNT formats.
    if (static_cast<int>(grammars().size()) != SERIAL_PROTOCOL_COUNT) {
        std::fprintf(stderr,
                     "zr50-serial-formats: %d formats in the firmware, %zu grammars here\n",
                     SERIAL_PROTOCOL_COUNT,
                     grammars().size());
        return 1;
    }
    // Also proves that the grammars stand in the order of the format numbers, so together with the
    // count above each format has exactly one grammar.
    for (std::size_t i = 0; i < grammars().size(); ++i) {
        if (const std::optional<std::string> wrong = row_mismatch(grammars()[i], i)) {
            std::fprintf(
                stderr, "zr50-serial-formats: %s; update the grammar in tools/serial_formats.cpp\n", wrong->c_str());
            return 1;
        }
    }
    const std::optional<MenuPath> menu = walk_menu();
    if (!menu) {
        std::fprintf(stderr, "zr50-serial-formats: the menu no longer leads to the serial settings as expected\n");
        return 1;
    }
    // The page is built in memory so that a sentence that fails its check leaves an existing
    // output file as it was.
    std::ostringstream page;
    if (!write_page(page, *menu)) {
        return 1;
    }
    // Binary mode keeps the line ends as plain newlines on every platform, so the same firmware
    // gives the same bytes.
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << page.str();
    // One test covers opening and writing: a stream that failed to open stays failed through the
    // write.
    if (!out) {
        std::fprintf(stderr, "zr50-serial-formats: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
