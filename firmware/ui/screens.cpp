#include "ui/screens.h"

ScreenHandler current_screen;
ScreenHandler return_screen;
uint8_t menu_cursor;
uint8_t menu_editing;

const char* screen_name(ScreenHandler handler)
{
    if (handler == nullptr) {
        return "none";
    }
    for (const ScreenName& entry : screen_names) {
        if (entry.handler == handler) {
            return entry.name;
        }
    }
    return "unknown";
}
