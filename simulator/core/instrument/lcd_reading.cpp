#include "core/instrument/lcd_reading.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/instrument/instrument.h"
#include "display/lcd.h"

namespace {

// Where a noted text sits on the LCD, and its words.
struct Piece {
    int left = 0;   // first visible column
    int right = 0;  // one past the last visible column
    int top = 0;
    int bottom = 0;  // inclusive
    uint8_t font = LCD_TEXT_FONT8;
    bool selected = false;
    std::string text;
    std::size_t order = 0;  // drawn as the order-th text: ties keep the drawing order

    int middle2() const { return top + bottom; }  // twice the middle row, to stay whole
    bool holds_row2(int row2) const { return row2 >= 2 * top && row2 <= 2 * bottom; }
    bool large_digits() const { return font == LCD_TEXT_DIGITS18 || font == LCD_TEXT_DIGITS22; }
};

int cell_height(uint8_t font)
{
    switch (font) {
    case LCD_TEXT_FONT8_TALL:
        return 16;
    case LCD_TEXT_DIGITS18:
        return 24;
    case LCD_TEXT_DIGITS22:
        return 32;
    case LCD_TEXT_SIGN:
        return 1;
    default:
        return 8;
    }
}

int advance(uint8_t font, char c)
{
    switch (font) {
    case LCD_TEXT_FONT5:
        return 6;
    case LCD_TEXT_DIGITS18:
        return 18;
    case LCD_TEXT_DIGITS22:
        return c == '.' ? 12 : 22;
    default:
        return 8;
    }
}

// The words of a picture glyph; null for a character that reads as itself.
const char* picture_words(uint8_t font, uint8_t code)
{
    if (font == LCD_TEXT_FONT5) {
        switch (code) {
        case '|':
            return "°";
        case '}':
        case 127:
            return "Ω";
        default:
            return nullptr;
        }
    }
    switch (code) {
    case '{':
        return "up";
    case '}':
        return "down";
    case '~':
        return "knob";
    case '|':
    case 138:
        return "°";
    case 127:
        return "~";
    case 128:
        return "°C";
    case 129:
        return "°F";
    default:
        return code >= 130 && code <= 137 ? " " : nullptr;  // box-drawing pieces
    }
}

// Whether the font draws the character at all; one it does not draw reads as nothing.
bool drawn(uint8_t font, char c)
{
    const auto code = static_cast<uint8_t>(c);
    switch (font) {
    case LCD_TEXT_DIGITS18:
        return (c >= '0' && c <= '9') || c == '-' || c == ' ';
    case LCD_TEXT_DIGITS22:
        return (c >= '0' && c <= '9') || c == '-' || c == ' ' || c == '+' || c == '.';
    case LCD_TEXT_FONT5:
        return code >= 32 && code <= 127;
    default:
        return code >= 32 && code <= 138;
    }
}

// One character in words, as its font draws it.
void append_words(std::string& out, uint8_t font, char c)
{
    if (!drawn(font, c)) {
        return;
    }
    const bool digits = font == LCD_TEXT_DIGITS18 || font == LCD_TEXT_DIGITS22;
    const char* words = digits ? nullptr : picture_words(font, static_cast<uint8_t>(c));
    if (words != nullptr) {
        out += words;
    } else {
        out += c;
    }
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool starts_unit(std::string_view rest)
{
    for (std::string_view unit : {"ft", "m", "inHg", "°", "\"Hg"}) {
        if (rest.substr(0, unit.size()) == unit) {
            return true;
        }
    }
    return false;
}

// Spaces collapsed and trimmed, runs of stars dropped, "Hg as inHg, a unit parted from its number, a value from its
// colon.
std::string tidy(std::string_view raw)
{
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '*' && i + 1 < raw.size() && raw[i + 1] == '*') {
            while (i + 1 < raw.size() && raw[i + 1] == '*') {
                ++i;  // a run of stars only decorates ("*** DONE ***")
            }
            continue;
        }
        if (c == ' ') {
            if (!out.empty() && out.back() != ' ') {
                out += ' ';
            }
            continue;
        }
        if (raw.substr(i, 3) == "\"Hg") {
            if (!out.empty() && is_digit(out.back())) {
                out += ' ';
            }
            out += "inHg";
            i += 2;
            continue;
        }
        if (!out.empty() && is_digit(out.back()) && starts_unit(raw.substr(i))) {
            out += ' ';
        }
        out += c;
        if (c == ':' && i + 1 < raw.size() && (is_digit(raw[i + 1]) || raw[i + 1] == '+' || raw[i + 1] == '-')) {
            out += ' ';
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

// The visible part of one note; false when nothing of it is on the LCD.
bool make_piece(const LcdTextLayer& layer, const LcdTextEntry& entry, Piece& piece)
{
    if (entry.first + entry.length > LCD_TEXT_CHARS) {
        return false;
    }
    const std::string_view chars(layer.chars + entry.first, entry.length);
    piece.font = entry.font;
    piece.selected = entry.selected != 0;
    piece.top = entry.font == LCD_TEXT_FONT5 ? entry.y - 1 : entry.y;
    piece.bottom = piece.top + cell_height(entry.font) - 1;
    if (piece.top >= LCD_HEIGHT) {
        return false;  // below the LCD (positions wrap, so this also covers texts far above)
    }
    if (entry.font == LCD_TEXT_SIGN) {
        piece.left = entry.x;
        piece.right = entry.x + 1;
        piece.text.assign(chars);
        return true;
    }
    // Positions are 8-bit: a character whose cell starts at 114..255 is off the LCD's left or right.
    std::string raw;
    int column = entry.x;
    bool any = false;
    for (char c : chars) {
        if ((column & 0xFF) < LCD_WIDTH) {
            if (!any) {
                piece.left = column & 0xFF;
                any = true;
            }
            piece.right = (column & 0xFF) + advance(entry.font, c);
            append_words(raw, entry.font, c);
        }
        column += advance(entry.font, c);
    }
    piece.text = tidy(raw);
    return any && !piece.text.empty();
}

// A unit label right under a large number, or its sign right over it, reads with the number.
bool belongs_to_number(const Piece& small, const Piece& number, bool& before)
{
    if (small.large_digits() || small.font == LCD_TEXT_SIGN || small.left < number.left || small.left >= number.right) {
        return false;
    }
    const bool sign = small.text == "+" || small.text == "-";
    const int below = small.top - number.bottom - 1;
    const int above = number.top - small.bottom - 1;
    before = sign;
    return (below >= 0 && below <= 1) || (sign && above >= 0 && above <= 1);
}

void attach_units(std::vector<Piece>& pieces)
{
    for (Piece& number : pieces) {
        if (!number.large_digits()) {
            continue;
        }
        for (Piece& small : pieces) {
            bool before = false;
            if (small.text.empty() || !belongs_to_number(small, number, before)) {
                continue;
            }
            number.text = before ? small.text + number.text : number.text + " " + small.text;
            number.selected = number.selected || small.selected;
            small.text.clear();
        }
    }
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(), [](const Piece& p) { return p.text.empty(); }),
                 pieces.end());
}

// `unit` alone, as a label, after a text that ends with that same unit.
bool repeats_unit(std::string_view text, std::string_view unit)
{
    return starts_unit(unit) && unit.find(' ') == std::string_view::npos && text.size() > unit.size() &&
           text.substr(text.size() - unit.size()) == unit && text[text.size() - unit.size() - 1] == ' ';
}

// Two texts share a line when each one's middle row lies within the other's rows.
bool share_line(const Piece& a, const Piece& b)
{
    return a.font != LCD_TEXT_SIGN && b.font != LCD_TEXT_SIGN && a.holds_row2(b.middle2()) && b.holds_row2(a.middle2());
}

}  // namespace

std::vector<LcdLine> lcd_reading_lines(const LcdTextLayer& layer)
{
    std::vector<Piece> pieces;
    const int count = std::min<int>(layer.count, LCD_TEXT_ENTRIES);
    for (int i = 0; i < count; ++i) {
        Piece piece;
        if (make_piece(layer, layer.entries[i], piece)) {
            pieces.push_back(std::move(piece));
        }
    }
    attach_units(pieces);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        pieces[i].order = i;
    }
    // Signs after texts on the same row, so a name never leads a line of text. Ties are broken by
    // the drawing order by hand: std::stable_sort's temporary buffer is freed in a way
    // AddressSanitizer reports as a mismatch with libstdc++ 12.
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        if (a.top != b.top) {
            return a.top < b.top;
        }
        if ((a.font == LCD_TEXT_SIGN) != (b.font == LCD_TEXT_SIGN)) {
            return b.font == LCD_TEXT_SIGN;
        }
        if (a.left != b.left) {
            return a.left < b.left;
        }
        return a.order < b.order;
    });

    std::vector<std::vector<const Piece*>> rows;
    for (const Piece& piece : pieces) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const std::vector<const Piece*>& r) {
            return share_line(*r.front(), piece);
        });
        if (row != rows.end()) {
            row->push_back(&piece);
        } else {
            rows.push_back({&piece});
        }
    }

    std::vector<LcdLine> lines;
    for (auto& row : rows) {
        std::sort(row.begin(), row.end(), [](const Piece* a, const Piece* b) {
            // Ties keep their place in `pieces`, which the row's pointers point into.
            return a->left != b->left ? a->left < b->left : std::less<const Piece*>()(a, b);
        });
        LcdLine line;
        for (const Piece* piece : row) {
            // A unit label whose large number is not drawn (FLY DOWN, TEMPERATURE ERROR stand
            // there) is left alone on the line: beside a number that says its unit already, it
            // would read twice ("2000 ft ft").
            if (repeats_unit(line.text, piece->text)) {
                continue;
            }
            if (!line.text.empty()) {
                line.text += ' ';
            }
            line.text += piece->text;
            line.selected = line.selected || piece->selected;
        }
        // An item that takes two rows of the LCD ("VSI" over "SETUP") is one selected line.
        if (line.selected && !lines.empty() && lines.back().selected) {
            lines.back().text += ' ' + line.text;
        } else {
            lines.push_back(std::move(line));
        }
    }
    if (layer.dropped > 0) {
        const std::string count = std::to_string(layer.dropped);
        lines.push_back({"(" + count + (layer.dropped == 1 ? " text" : " texts") + " not read)", false});
    }
    return lines;
}

std::string lcd_reading(const LcdTextLayer& layer)
{
    return lcd_reading_of(lcd_reading_lines(layer));
}

std::string lcd_reading_of(const std::vector<LcdLine>& lines)
{
    std::string text;
    for (const LcdLine& line : lines) {
        if (!text.empty()) {
            text += " / ";
        }
        if (line.selected) {
            text += "> ";
        }
        text += line.text;
    }
    return text;
}

std::string lcd_selected_line(const LcdTextLayer& layer)
{
    for (LcdLine& line : lcd_reading_lines(layer)) {
        if (line.selected) {
            return std::move(line.text);
        }
    }
    return {};
}

std::string lcd_reading_or_off(const LcdTextLayer& layer)
{
    return power_state == PowerState::Off ? std::string(LCD_OFF_READING) : lcd_reading(layer);
}
