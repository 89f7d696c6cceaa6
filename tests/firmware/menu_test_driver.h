// Drives the menu screens as the firmware cycle does: a cleared frame, one pending key, one call
// of the current handler. Shared by the menu, setup and service screen tests.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "device/hooks.h"
#include "device/settings.h"
#include "display/lcd.h"
#include "support/frame_check.h"
#include "support/test_names.h"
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

// The keys as a piece of a test name: "CwF2Cw", "NoKey".
inline std::string keys_name(const Keys& keys)
{
    static const char* const names[] = {"None", "Sel", "Cw", "Ccw", "F1", "F2"};
    std::string text;
    for (KeyCode key : keys) {
        text += key < 6 ? names[key] : "Unknown";
    }
    return text.empty() ? "NoKey" : text;
}

// "screen_display_setup" -> "DisplaySetup", for test names.
inline std::string screen_test_name(ScreenHandler screen)
{
    const std::string_view name = screen_name(screen);
    return camel_name(name.substr(0, 7) == "screen_" ? name.substr(7) : name);
}

inline std::vector<uint8_t> frame_bytes()
{
    return std::vector<uint8_t>(lcd_frame.bytes, lcd_frame.bytes + LCD_FRAME_BYTES);
}

// Program start, then the settings a power-on leaves, with the hook counters cleared.
class MenuScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        firmware_test_power_on_settings();
    }
};

// One reference frame of a screen: the state `prepare` sets, the cursor and editing flag.
struct ScreenFrame {
    const char* reference;
    ScreenHandler screen;
    uint8_t cursor;
    uint8_t editing;
    void (*prepare)();
};

inline void PrintTo(const ScreenFrame& c, std::ostream* os)
{
    *os << c.reference;
}

inline std::string frame_name(const ::testing::TestParamInfo<ScreenFrame>& info)
{
    return info.param.reference;
}

inline void expect_frame(const ScreenFrame& c)
{
    c.prepare();
    enter(c.screen, c.cursor, c.editing);
    draw();
    EXPECT_TRUE(frame_matches_reference(c.reference));
}

}  // namespace menu_test
