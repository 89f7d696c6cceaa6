#include "device/hooks.h"
#include "display/fonts.h"
#include "display/lcd.h"
#include "display/lcd_text.h"
#include "tables/icons.h"
#include "ui/keys.h"
#include "ui/menu_furniture.h"
#include "ui/panel_state.h"
#include "ui/screens.h"

namespace {

struct MainMenuEntry {
    const char* first_line;
    const char* second_line;  // nullptr: the name is one line
    uint8_t first_y;
    uint8_t icon;
    ScreenHandler screen;
};

constexpr uint8_t NAME_CENTRE = 73;  // the middle of the space between the icon and the indicator
constexpr uint8_t SECOND_LINE_Y = 36;

// In the order of MainMenuItem (screens.h); the asserts below hold them together.
constexpr MainMenuEntry MAIN_MENU_ITEMS[] = {
    {"EXIT", "MENU", 18, ICON_EXIT, screen_flight},
    {"MAX/MIN", "VALUES", 18, ICON_VALUES, screen_max_min},
    {"DISPLAY", "SETUP", 18, ICON_DISPLAY, screen_display_setup},
    {"ALTITUDE", "SETUP", 18, ICON_ALTITUDE, screen_altitude_setup},
    {"VSI", "SETUP", 18, ICON_VSI, screen_vsi_setup},
    {"ADC", "VALUES", 18, ICON_VALUES, screen_adc_values},
    {"CALIBRATE", nullptr, 26, ICON_CALIBRATE, screen_calibrate},
};
static_assert(sizeof(MAIN_MENU_ITEMS) / sizeof(MAIN_MENU_ITEMS[0]) == MAIN_MENU_ITEM_COUNT);
static_assert(MAIN_MENU_ITEMS[MAIN_MENU_EXIT].screen == screen_flight);
static_assert(MAIN_MENU_ITEMS[MAIN_MENU_MAX_MIN].screen == screen_max_min);
static_assert(MAIN_MENU_ITEMS[MAIN_MENU_DISPLAY_SETUP].screen == screen_display_setup);
static_assert(MAIN_MENU_ITEMS[MAIN_MENU_ALTITUDE_SETUP].screen == screen_altitude_setup);
static_assert(MAIN_MENU_ITEMS[MAIN_MENU_VSI_SETUP].screen == screen_vsi_setup);
static_assert(MAIN_MENU_ITEMS[MAIN_MENU_ADC_VALUES].screen == screen_adc_values);
static_assert(MAIN_MENU_ITEMS[MAIN_MENU_CALIBRATE].screen == screen_calibrate);
// The ADC values and calibration items are service items, reachable only with "Calibrate" checked.
constexpr uint8_t USER_ITEM_COUNT = MAIN_MENU_ADC_VALUES;

uint8_t reachable_items()
{
    return calibrate_enabled == 1 ? static_cast<uint8_t>(MAIN_MENU_ITEM_COUNT) : USER_ITEM_COUNT;
}

// The item shown is the selected one: its name lines read as one selected row.
void draw_item(const MainMenuEntry& item)
{
    const uint8_t mark = lcd_text_mark();
    font8_text_centred(NAME_CENTRE, item.first_y, item.first_line, 1, 1, 0);
    if (item.second_line != nullptr) {
        font8_text_centred(NAME_CENTRE, SECOND_LINE_Y, item.second_line, 1, 1, 0);
    }
    lcd_text_select_since(mark);
    lcd_icon(item.icon);
}

// A cursor past the table has no item: SELECT there leads nowhere and is only consumed.
void enter_item()
{
    if (menu_cursor >= MAIN_MENU_ITEM_COUNT) {
        return;
    }
    current_screen = MAIN_MENU_ITEMS[menu_cursor].screen;
    if (menu_cursor == MAIN_MENU_EXIT) {
        hw_commit_settings();  // leaving the menu stores whatever the item screens changed
    }
    menu_cursor = 0;
    menu_editing = 0;
}

}  // namespace

void screen_main_menu()
{
    const uint8_t count = reachable_items();
    ui_title(" MAIN MENU ");
    ui_menu_scrollbar(menu_cursor, count);
    if (menu_cursor < MAIN_MENU_ITEM_COUNT) {
        draw_item(MAIN_MENU_ITEMS[menu_cursor]);
    }

    const KeyCode key = key_pending;
    if (key == KEY_NONE) {
        return;
    }
    if (key == KEY_SELECT) {
        enter_item();
    } else if (key == KEY_KNOB_CW || key == KEY_F2) {
        // An item left reachable by unchecking "Calibrate" stays shown; the cursor only stops.
        if (menu_cursor < count - 1) {
            ++menu_cursor;
        }
    } else if (key == KEY_KNOB_CCW || key == KEY_F1) {
        if (menu_cursor != 0) {
            --menu_cursor;
        }
    }
    key_pending = KEY_NONE;
}
