/*
 * Holds the fixed table of keyboard shortcuts and answers lookups by Qt key or by instrument key.
 * Key handling and tooltip text both draw on the same rows, so a change to a row reaches both. The
 * pointers and the span returned refer to static storage and stay valid while the program runs.
 */
#include "window/key_bindings.h"

#include <QStringList>

namespace {

constexpr KeyBinding BINDINGS[] = {
    {KEY_F1,
     "F1 key (up arrow)",
     false,
     {{{Qt::Key_F1, "F1"}, {Qt::Key_unknown, nullptr}, {Qt::Key_unknown, nullptr}}}},
    {KEY_SELECT,
     "Centre button",
     false,
     {{{Qt::Key_Return, "Enter"}, {Qt::Key_Enter, nullptr}, {Qt::Key_Space, "Space"}}}},
    {KEY_F2,
     "F2 key (down arrow)",
     false,
     {{{Qt::Key_F2, "F2"}, {Qt::Key_unknown, nullptr}, {Qt::Key_unknown, nullptr}}}},
    {KEY_KNOB_CW,
     "Turns the knob one step clockwise; so does the mouse wheel turned up over the face",
     true,
     {{{Qt::Key_Right, "Right arrow"}, {Qt::Key_Plus, "+"}, {Qt::Key_unknown, nullptr}}}},
    {KEY_KNOB_CCW,
     "Turns the knob one step anticlockwise; so does the mouse wheel turned down over the face",
     true,
     {{{Qt::Key_Left, "Left arrow"}, {Qt::Key_Minus, "-"}, {Qt::Key_unknown, nullptr}}}},
};

}  // namespace

std::span<const KeyBinding> key_bindings()
{
    return BINDINGS;
}

const KeyBinding* key_binding_for_qt_key(int qt_key)
{
    // Rows are searched in order and the first match wins, so a Qt key should stand in one row.
    for (const KeyBinding& binding : BINDINGS) {
        for (const KeyShortcut& shortcut : binding.shortcuts) {
            // Key_unknown marks an unused entry and must never match.
            if (shortcut.qt_key != Qt::Key_unknown && shortcut.qt_key == qt_key) {
                return &binding;
            }
        }
    }
    return nullptr;
}

const KeyBinding* key_binding_for(KeyCode key)
{
    for (const KeyBinding& binding : BINDINGS) {
        if (binding.key == key) {
            return &binding;
        }
    }
    return nullptr;
}

QString key_tooltip(KeyCode key)
{
    const KeyBinding* binding = key_binding_for(key);
    // A key without a row gets an empty tooltip.
    if (binding == nullptr) {
        return {};
    }
    QStringList names;
    for (const KeyShortcut& shortcut : binding->shortcuts) {
        // The centre button has three shortcuts but lists "Enter or Space", as its keypad entry
        // has no name.
        if (shortcut.name != nullptr) {
            names << QString::fromLatin1(shortcut.name);
        }
    }
    return QStringLiteral("%1. Keyboard: %2")
        .arg(QString::fromLatin1(binding->help), names.join(QStringLiteral(" or ")));
}
