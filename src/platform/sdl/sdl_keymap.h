#pragma once
// The console keyboard's bytes for one key press of the window, decided from
// the physical key (the scan code), so that a keyboard layout moves the
// characters but never the function and cursor keys. Characters themselves
// arrive as text and are not decided here.
#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>

struct KeyBytes {
    uint8_t bytes[2];
    int count;  // 0: the key gives nothing here (its character comes as text)
};

// modifiers is a mask of SDL_Keymod bits (Shift, Ctrl, Alt, left or right);
// num_lock is the NumLock state of the keyboard.
KeyBytes key_bytes_for_scancode(SDL_Scancode scancode, uint16_t modifiers, bool num_lock);
