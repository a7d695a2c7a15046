#pragma once
// The zoom and pan keys and what they do to the view (ViewState, which the
// renderer reads too, lies below in src/image).
#include <cstdint>

#include "view_geometry.h"

inline constexpr int16_t PAN_STEP = 32;  // screen pixels moved by one arrow key
inline constexpr float MIN_ZOOM = 0.0078125f;  // 1/128
inline constexpr float MAX_ZOOM = 16.0f;

// Key codes of the zoom keys (ordinary) and the pan keys (extended).
inline constexpr int16_t KEY_SPACE = 32, KEY_PLUS = 43, KEY_MINUS = 45;
inline constexpr int16_t KEY_HOME = 71, KEY_UP = 72, KEY_PGUP = 73, KEY_LEFT = 75, KEY_RIGHT = 77,
                         KEY_END = 79, KEY_DOWN = 80, KEY_PGDN = 81, KEY_CTRL_END = 117,
                         KEY_CTRL_PGDN = 118, KEY_CTRL_HOME = 119, KEY_CTRL_PGUP = 132;

// inv_zoom and pixel_step from zoom; no clamping.
void derive_view_steps();
// Applies one zoom or pan key to the view; returns the code.
int16_t apply_view_key(int16_t kind, int16_t code);

// True when a zoom given at start-up can be used: a positive finite number
// whose pixel_step fits 16 bits.
bool start_zoom_usable(float zoom);
// Brings start-up origins inside the image: a negative one to 0, one at or
// past the far edge as the far-edge clamp of the pan keys does.
void bring_origin_inside_image();
