// The one table that ties the keyboard to the instrument's keys. The window's key handling and
// the tooltips of the key areas and knob buttons both read it, so a shortcut shown in a tooltip
// is always the one that works.
#pragma once

#include <QString>
#include <Qt>

#include <array>
#include <span>

#include "ui/keys.h"

struct KeyShortcut {
    Qt::Key qt_key;
    const char* name;  // as the tooltip names it
};

struct KeyBinding {
    KeyCode key;
    const char* help;
    // Held keys repeat only for the knob: a repeated F1, F2 or SELECT would act twice on a menu.
    bool repeats;
    // Qt::Key_unknown marks an unused entry; an entry without a name works but is not listed in
    // the tooltip (the keypad's Enter goes with Enter).
    std::array<KeyShortcut, 3> shortcuts;
};

std::span<const KeyBinding> key_bindings();

// The instrument key a keyboard key stands for, or nullptr when it stands for none.
const KeyBinding* key_binding_for_qt_key(int qt_key);
const KeyBinding* key_binding_for(KeyCode key);

// "F1 key (up arrow). Keyboard: F1" and the like.
QString key_tooltip(KeyCode key);
