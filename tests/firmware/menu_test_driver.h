// Drives the menu screens as the firmware cycle does: a cleared frame, one pending key, one call
// of the current handler. Shared by the menu, setup and service screen tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/lcd.h"
#include "ui/keys.h"
#include "ui/screens.h"

namespace menu_test {

constexpr KeyCode SEL = KEY_SELECT;
constexpr KeyCode CW = KEY_KNOB_CW;
constexpr KeyCode CCW = KEY_KNOB_CCW;
constexpr KeyCode F1 = KEY_F1;
constexpr KeyCode F2 = KEY_F2;

using Keys = std::vector<KeyCode>;

// One cycle of the current screen with `key` pending. The handler must consume the key.
inline void cycle(KeyCode key = KEY_NONE)
{
    lcd_clear();
    key_pending = key;
    current_screen();
    EXPECT_EQ(key_pending, KEY_NONE) << "the key was not consumed by " << screen_name(current_screen);
}

inline void press(const Keys& keys)
{
    for (KeyCode key : keys) {
        cycle(key);
    }
}

// The frame of the current screen without a key, as the next cycle would show it.
inline void draw()
{
    cycle(KEY_NONE);
}

inline void enter(ScreenHandler screen, uint8_t cursor = 0, uint8_t editing = 0)
{
    current_screen = screen;
    menu_cursor = cursor;
    menu_editing = editing;
}

inline std::string key_names(const Keys& keys)
{
    static const char* const names[] = {"NONE", "SEL", "CW", "CCW", "F1", "F2"};
    std::string text;
    for (KeyCode key : keys) {
        text += text.empty() ? "" : " ";
        text += key < 6 ? names[key] : "?";
    }
    return text.empty() ? "(no key)" : text;
}

inline std::vector<uint8_t> frame_bytes()
{
    return std::vector<uint8_t>(lcd_frame.bytes, lcd_frame.bytes + LCD_FRAME_BYTES);
}

}  // namespace menu_test
