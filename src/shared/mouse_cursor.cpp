#include "mouse_cursor.h"

#include "mouse_driver.h"

// Both calls pass straight to the mouse driver, keeping no state.
void show_mouse_cursor() { mouse_show_cursor(); }
void hide_mouse_cursor() { mouse_hide_cursor(); }
