#pragma once
// The program's only access to the mouse and the keyboard, and the one event
// format in which the command loop and the colour editor receive input.
#include <cstdint>

#include "mouse_cursor.h"  // show_mouse_cursor, hide_mouse_cursor

inline constexpr int16_t MOUSE_EVENT_BASE = 1000;
inline constexpr int16_t KIND_ORDINARY_KEY = 1;
inline constexpr int16_t KIND_EXTENDED_KEY = 2;

struct InputEvent {
    int16_t kind = 0;    // 1 ordinary key, 2 extended key, row + 1000 for a click
    int16_t code = 0;    // character, scan code, or column + 1000
    int16_t column = 0;  // click: screen column (mouse x / 2)
    int16_t row = 0;     // click: screen row
};

// Sets the mouse up for the run; ends the program with status 1, silently,
// when there is no mouse driver.
void init_mouse();
// Stores the position (mouse units) and returns the button mask; no wait.
int read_mouse(int16_t& x, int16_t& y);
// Reads once and keeps that position; while a button is held, reads the
// buttons again until none is. Returns the mask of the first read.
int wait_mouse_release(int16_t& x, int16_t& y);
void set_mouse_limits(int16_t min_x, int16_t max_x, int16_t min_y, int16_t max_y);

bool key_waiting();
// Waits for a keystroke: a first byte of 0 or 224 is a prefix, and the next
// byte is the scan code of an extended key.
void read_key(int16_t& code, int16_t& kind);

// Polls the mouse, then the keyboard, until one event is complete.
void wait_input_event(InputEvent& event);
