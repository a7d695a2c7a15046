#pragma once
// Which part of the image the view shows, at what scale, and where the view
// lies on the screen.
#include <cstdint>

inline constexpr int16_t PAN_STEP = 32;  // screen pixels moved by one arrow key
inline constexpr float MIN_ZOOM = 0.0078125f;  // 1/128
inline constexpr float MAX_ZOOM = 16.0f;

struct ViewState {
    float zoom = 1.0f;       // screen pixels per image pixel
    float inv_zoom = 1.0f;   // image pixels per screen pixel
    int16_t pixel_step = 1;  // > 0 magnification; <= 0 a reduced view
    int16_t origin_x = 0;    // image column at the view's left edge
    int16_t origin_y = 0;    // image row at the view's top edge
    int16_t view_left = 0;
    int16_t view_top = 0;
    int16_t view_width = 200;
    int16_t view_height = 150;
    int16_t view_half_width = 100;
    int16_t view_half_height = 75;
    int16_t view_bottom = 149;
};

extern ViewState view_state;

// Key codes of the zoom keys (ordinary) and the pan keys (extended).
inline constexpr int16_t KEY_SPACE = 32, KEY_PLUS = 43, KEY_MINUS = 45;
inline constexpr int16_t KEY_HOME = 71, KEY_UP = 72, KEY_PGUP = 73, KEY_LEFT = 75, KEY_RIGHT = 77,
                         KEY_END = 79, KEY_DOWN = 80, KEY_PGDN = 81, KEY_CTRL_END = 117,
                         KEY_CTRL_PGDN = 118, KEY_CTRL_HOME = 119, KEY_CTRL_PGUP = 132;

// inv_zoom and pixel_step from zoom; no clamping.
void derive_view_steps();
// Applies one zoom or pan key to the view; returns the code.
int16_t apply_view_key(int16_t kind, int16_t code);

// A value computed in floating point, truncated toward zero and held within
// the signed 16-bit range (so that a long pan saturates instead of wrapping).
int16_t truncate_to_int16(double value);

// True when a zoom given at start-up can be used: a positive finite number
// whose pixel_step fits 16 bits.
bool start_zoom_usable(float zoom);
// Brings start-up origins inside the image: a negative one to 0, one at or
// past the far edge as the far-edge clamp of the pan keys does.
void bring_origin_inside_image();
