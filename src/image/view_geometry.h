#pragma once
// Which part of the image the view shows, at what scale, and where the view
// lies on the screen: what the renderer and the image index read, and the
// zoom and pan keys (src/interaction) change.
#include <cstdint>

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

// A value computed in floating point, truncated toward zero and held within
// the signed 16-bit range (so that a long pan saturates instead of wrapping).
int16_t truncate_to_int16(double value);
