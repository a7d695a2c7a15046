#pragma once
// The mouse driver: a virtual screen in mouse units, a graphics cursor drawn
// from two masks, a show/hide counter and cursor limits. The program talks to
// it through the mouse_* calls; the display backends feed it the pointer
// position and the buttons.
#include <array>
#include <cstdint>
#include <deque>

struct MouseCursorShape {
    std::array<uint16_t, 16> screen_mask{};  // AND mask, bit 15 = leftmost pixel
    std::array<uint16_t, 16> cursor_mask{};  // XOR mask
    int hot_x = 0;
    int hot_y = 0;
};

struct MouseDriver {
    bool installed = true;       // false: reset reports no driver
    int x = 0;                   // virtual position, mouse units
    int y = 0;
    int buttons = 0;             // bit 0 left, bit 1 right, bit 2 middle
    int min_x = 0, max_x = 639;  // limits, mouse units
    int min_y = 0, max_y = 199;
    int hide_count = -1;         // 0: cursor visible; below 0: hidden
    int mickeys_x = 8, mickeys_y = 16;
    MouseCursorShape shape{};
    // Button changes not yet seen by a read, oldest first, each with where
    // the pointer was: a quick click (press and release between two reads)
    // is still seen pressed by one read and released by the next, at the
    // place it happened, however far the pointer has moved since.
    struct ButtonChange {
        int buttons, x, y;
    };
    std::deque<ButtonChange> unread_buttons;
};

extern MouseDriver mouse_driver;

// --- the driver's services, as the program calls them ---------------------

// Software reset: default limits for the current display mode, position at
// the centre, cursor hidden, the default arrow. Returns the number of buttons,
// 0 when no driver is installed.
int mouse_reset();
void mouse_set_mickey_ratio(int horizontal, int vertical);
void mouse_set_graphics_cursor(int hot_x, int hot_y, const uint16_t masks[32]);  // 16 screen, then 16 cursor
void mouse_set_position(int x, int y);  // held within the limits
void mouse_show_cursor();               // undoes one hide; never above visible
void mouse_hide_cursor();
// One poll of the input; stores the position and returns the button mask:
// the oldest button change not yet read, with its position, when there is
// one, else the present state.
int mouse_get_state(int& x, int& y);
void mouse_set_horizontal_limits(int min_x, int max_x);  // swapped when given the wrong way round
void mouse_set_vertical_limits(int min_y, int max_y);

// --- for the display backends and the input script -------------------------

// The virtual-screen extent for a display mode: 640 x 200 for mode 19,
// 640 x 350 for mode 16.
struct MouseExtent {
    int width;
    int height;
};
MouseExtent mouse_extent_for_mode(int display_mode);

void mouse_pointer_moved(int x, int y);  // held within the limits
void mouse_buttons_changed(int buttons);
bool mouse_cursor_visible();
// The screen pixel under the hot spot for the current display mode
// (mode 19 halves the horizontal mouse units).
void mouse_cursor_screen_position(int& column, int& row);
// Draws the cursor into a copy of the frame, as the driver combines it with
// the screen: AND with the screen mask, then XOR with the cursor mask.
// all_bits is the pixel value with every bit set (255, or 15 on 16 colours).
void mouse_draw_cursor(uint8_t* pixels, int width, int height, uint8_t all_bits);
