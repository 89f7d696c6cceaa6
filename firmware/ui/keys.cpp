#include "ui/keys.h"

KeyCode key_pending;

void key_store(KeyCode key)
{
    if (key_pending == KEY_NONE) {
        key_pending = key;
    }
}
