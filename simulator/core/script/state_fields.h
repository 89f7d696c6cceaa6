// The visible state as the scripts name it: one table of fields that `dump` prints and `expect`
// and `wait` compare, so the three cannot disagree, in zr50-run and in the window's --script
// alike. Every Settings and Measurements field, the screen and menu state, the power state, the
// lamp, and the replay and feed the program plays.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/instrument/panel.h"
#include "core/script/script_reader.h"

class InputSources;

// What the fields read beside the firmware's own state: what the program shows of it.
struct StateView {
    LampColour lamp = LampColour::Red;      // as the program last set it
    const InputSources* sources = nullptr;  // the replay and the feed, through their owner
};

// One value of the visible state: a number, or a word (`word` set) such as a screen's name.
struct FieldValue {
    const char* word = nullptr;
    long long number = 0;
};

struct Field {
    std::string_view name;
    FieldValue (*get)(const StateView&);
    // The words a word field can take, so a misspelt one is a malformed line; null for a number.
    bool (*known_word)(std::string_view) = nullptr;
};

// Every field in the order `dump` prints them.
std::size_t field_count();
// The field numbered `index` (0 .. field_count() - 1), or null.
const Field* field_at(std::size_t index);

// The reader's lookup (ScriptDialect::find_field): the field called `name`, by its number.
bool find_script_field(std::string_view name, ScriptField& field);

// `dump`'s lines: name=value for every field, then a blank line.
void append_dump(std::string& text, const StateView& view);

// Whether a condition the reader made with find_script_field holds now.
bool condition_holds(const ScriptCondition& condition, const StateView& view);
// The value a condition's field has now, as `dump` prints it.
std::string field_text(const ScriptField& field, const StateView& view);
