/*
 * Turns zoom and pan keys into changes of the shared view_state, and checks or corrects the zoom
 * and origins given at start-up. apply_view_key() hands a key to the zoom code or the pan code.
 * Both measure the visible part in image pixels through inv_zoom, so derive_view_steps() has to
 * run after a change of zoom and before a span or a distance is computed. Where both clamps apply,
 * the far edge comes first and zero has the last word.
 */
#include "view_state.h"

#include <cmath>
#include <limits>

#include "image_file.h"

void derive_view_steps()
{
    ViewState& v = view_state;
    v.inv_zoom = static_cast<float>(1.0 / v.zoom);
    // The float zoom is widened and compared with the double constants, so a
    // zoom of 0.9 read into a float (just below 0.9) does not count as 0.9.
    // Between 0.8 and 0.9 neither rule applies and the step stays.
    if (static_cast<double>(v.zoom) >= 0.9)
        v.pixel_step = truncate_to_int16(v.zoom);
    // Reducing gives a negative step: zoom 0.25 gives -0.5 / 0.25 = -2, while zoom 4 above gives
    // 4.
    if (static_cast<double>(v.zoom) < 0.8)
        v.pixel_step = truncate_to_int16(-0.5 / v.zoom);
    // Zoom 0.5 gives exactly -1, stored as 0, the step that 0.7 already gets when -0.71 is
    // truncated.
    if (v.pixel_step == -1)
        v.pixel_step = 0;
}

// Follows the two cases of derive_view_steps() in double, so a step too large for int16_t is found
// before it is converted. MAX_ZOOM is not checked here: 100 passes, and the next zoom key brings
// it into range.
bool start_zoom_usable(float zoom)
{
    if (!std::isfinite(zoom) || zoom <= 0.0f)
        return false;
    const double z = zoom;
    if (z >= 0.9)
        return std::trunc(z) <= std::numeric_limits<int16_t>::max();
    if (z < 0.8)
        return std::trunc(-0.5 / z) >= std::numeric_limits<int16_t>::min();
    return true;
}

namespace {

double span_x() { return view_state.view_width * static_cast<double>(view_state.inv_zoom); }
double span_y() { return view_state.view_height * static_cast<double>(view_state.inv_zoom); }

void not_below_zero(int16_t& origin)
{
    if (origin < 0)
        origin = 0;
}

// May leave a negative origin, so not_below_zero() must follow: width 100 and span 320 give -220.
// With width 200 and span 160 the origin stops at 40.
void right_clamp()
{
    if (view_state.origin_x + span_x() >= image_file.image_width)
        view_state.origin_x = truncate_to_int16(image_file.image_width - span_x());
}

void bottom_clamp()
{
    if (view_state.origin_y + span_y() >= image_file.image_height)
        view_state.origin_y = truncate_to_int16(image_file.image_height - span_y());
}

// The origin moved by a distance in screen pixels, scaled to image pixels.
int16_t moved(int16_t origin, double screen_pixels)
{
    // At zoom 2 inv_zoom is 0.5, so 32 screen pixels move the origin by 16 image pixels.
    return truncate_to_int16(origin + screen_pixels * static_cast<double>(view_state.inv_zoom));
}

// The caller lets three codes through, so the last branch is KEY_MINUS. The origin keeps its place
// in the image unless a clamp has to move it.
void apply_zoom_key(int16_t code)
{
    ViewState& v = view_state;
    if (code == KEY_SPACE) {
        v.zoom = 1.0f;
        v.pixel_step = 1;
        v.inv_zoom = 1.0f;
    } else if (code == KEY_PLUS) {
        v.zoom = static_cast<float>(v.zoom * 2.0);
    } else {
        v.zoom = static_cast<float>(v.zoom / 2.0);
    }
    // Limited before the steps are derived, which keeps inv_zoom between 1/16 and 128.
    if (v.zoom < MIN_ZOOM)
        v.zoom = MIN_ZOOM;
    if (v.zoom > MAX_ZOOM)
        v.zoom = MAX_ZOOM;
    derive_view_steps();
    right_clamp();
    not_below_zero(v.origin_x);
    bottom_clamp();
    not_below_zero(v.origin_y);
}

// Moves towards zero need only the lower clamp; moves the other way can also pass the far edge.
void apply_pan_key(int16_t code)
{
    ViewState& v = view_state;
    const int16_t width = image_file.image_width, height = image_file.image_height;
    switch (code) {
    case KEY_HOME:
        v.origin_x = 0;
        break;
    case KEY_UP:
        v.origin_y = moved(v.origin_y, -PAN_STEP);
        not_below_zero(v.origin_y);
        break;
    case KEY_PGUP:
        v.origin_y = moved(v.origin_y, -v.view_half_height);
        not_below_zero(v.origin_y);
        break;
    case KEY_LEFT:
        v.origin_x = moved(v.origin_x, -PAN_STEP);
        not_below_zero(v.origin_x);
        break;
    case KEY_RIGHT:
        v.origin_x = moved(v.origin_x, PAN_STEP);
        right_clamp();
        not_below_zero(v.origin_x);
        break;
    case KEY_END:
        v.origin_x = truncate_to_int16(width - span_x());
        not_below_zero(v.origin_x);
        break;
    case KEY_DOWN:
        v.origin_y = moved(v.origin_y, PAN_STEP);
        bottom_clamp();
        not_below_zero(v.origin_y);
        break;
    case KEY_PGDN:
        v.origin_y = moved(v.origin_y, v.view_half_height);
        bottom_clamp();
        not_below_zero(v.origin_y);
        break;
    case KEY_CTRL_END:
        v.origin_x = truncate_to_int16(width - span_x());
        v.origin_y = truncate_to_int16(height - span_y());
        not_below_zero(v.origin_x);
        not_below_zero(v.origin_y);
        break;
    case KEY_CTRL_PGDN:
        v.origin_x = moved(v.origin_x, v.view_half_width);
        right_clamp();
        not_below_zero(v.origin_x);
        break;
    case KEY_CTRL_HOME:
        v.origin_x = 0;
        v.origin_y = 0;
        break;
    case KEY_CTRL_PGUP:
        v.origin_x = moved(v.origin_x, -v.view_half_width);
        not_below_zero(v.origin_x);
        break;
    default:
        break;
    }
}

}  // namespace

int16_t apply_view_key(int16_t kind, int16_t code)
{
    if (kind == 1 && (code == KEY_SPACE || code == KEY_PLUS || code == KEY_MINUS))
        apply_zoom_key(code);
    else if (kind == 2)
        apply_pan_key(code);
    return code;
}

// Tests the origin alone, not origin plus span: with width 200 and span 160, 150 stays and 200
// becomes 40. inv_zoom must already match the zoom.
void bring_origin_inside_image()
{
    ViewState& v = view_state;
    if (v.origin_x >= image_file.image_width)
        v.origin_x = truncate_to_int16(image_file.image_width - span_x());
    not_below_zero(v.origin_x);
    if (v.origin_y >= image_file.image_height)
        v.origin_y = truncate_to_int16(image_file.image_height - span_y());
    not_below_zero(v.origin_y);
}
