/*
 * Drives the view through its keys and start-up checks and compares the zoom, steps and origin
 * that result. The code under test works on two globals, image_file for the image size and
 * view_state for the view, so a test has to set what it depends on before it acts. Zoom keys
 * change the zoom and the values derived from it, pan keys move the origin, and both keep the
 * origin within limits that depend on image size and zoom.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "image_file.h"
#include "view_state.h"

namespace {

// Sets only the size, which is what the origin limits are worked out from; no pixels are loaded.
void image_of(int16_t width, int16_t height)
{
    image_file.image_width = width;
    image_file.image_height = height;
}

// Starts from a fresh ViewState so that nothing leaks in from the case before. The steps are
// derived from the zoom here because setting the zoom alone would leave inv_zoom and pixel_step
// out of date. The origin is stored as given, without clamping, so a case may start outside the
// limits.
void view_at(float zoom, int16_t x, int16_t y)
{
    view_state = ViewState{};
    view_state.zoom = zoom;
    derive_view_steps();
    view_state.origin_x = x;
    view_state.origin_y = y;
}

}  // namespace

TEST(ViewSteps, FollowTheZoomKeysFromOne)
{
    view_at(1.0f, 0, 0);
    image_of(640, 480);
    const struct {
        float inv_zoom;
        // Below 1 the step is -0.5 / zoom cut toward zero: 1/4 gives -2 and 1/128 gives -64. At
        // 1/2 the result would be -1, which is turned into 0. The last entry repeats because the
        // zoom has reached its minimum.
        int16_t pixel_step;
    } down[] = {{2, 0}, {4, -2}, {8, -4}, {16, -8}, {32, -16}, {64, -32}, {128, -64}, {128, -64}};
    for (const auto& step : down) {
        apply_view_key(1, KEY_MINUS);
        EXPECT_EQ(view_state.inv_zoom, step.inv_zoom);
        EXPECT_EQ(view_state.pixel_step, step.pixel_step);
    }
    EXPECT_EQ(view_state.zoom, MIN_ZOOM);  // minus at 1/128 stays there
    apply_view_key(1, KEY_SPACE);
    const struct {
        float zoom;
        int16_t pixel_step;
    } up[] = {{2, 2}, {4, 4}, {8, 8}, {16, 16}, {16, 16}};
    // Plus doubles the zoom up to 16, so the fifth press changes nothing. From 1 upwards the step
    // is the whole part of the zoom.
    for (const auto& step : up) {
        apply_view_key(1, KEY_PLUS);
        EXPECT_EQ(view_state.zoom, step.zoom);
        EXPECT_EQ(view_state.pixel_step, step.pixel_step);
    }
    apply_view_key(1, KEY_SPACE);
    EXPECT_EQ(view_state.zoom, 1.0f);
    EXPECT_EQ(view_state.pixel_step, 1);
    EXPECT_EQ(view_state.inv_zoom, 1.0f);
}

TEST(ViewSteps, ZoomsBetweenTheThresholdsKeepTheStepTheyHad)
{
    const struct {
        float zoom;
        int16_t step_before;
        int16_t step_after;
    } cases[] = {
        {0.85f, 1, 1}, {0.85f, 7, 7}, {0.9f, 1, 1},  // 0.9 as a float lies below 0.9
        {0.95f, 1, 0}, {0.79f, 1, 0}, {3.0f, 1, 3}, {32.0f, 1, 32},
        {0.3f, 1, 0},  // -0.5 / 0.3 truncates to -1, which becomes 0
    };
    for (const auto& c : cases) {
        view_state = ViewState{};
        // The old step is planted before deriving, since zooms such as 0.85 leave it untouched: 7
        // must come back as 7. A value already equal to the default could not show that on its
        // own.
        view_state.pixel_step = c.step_before;
        view_state.zoom = c.zoom;
        derive_view_steps();
        EXPECT_EQ(view_state.pixel_step, c.step_after) << c.zoom;
        EXPECT_EQ(view_state.inv_zoom, static_cast<float>(1.0 / c.zoom)) << c.zoom;
    }
}

TEST(ViewSteps, ZoomKeysClampAStartUpZoomOutsideTheirRange)
{
    // Both keys end at 16 from a zoom of 100: plus would give 200 and minus 50, and each is above
    // the limit of the keys.
    image_of(640, 480);
    view_at(100.0f, 0, 0);
    apply_view_key(1, KEY_PLUS);
    EXPECT_EQ(view_state.zoom, 16.0f);
    view_at(100.0f, 0, 0);
    apply_view_key(1, KEY_MINUS);
    EXPECT_EQ(view_state.zoom, 16.0f);
}

TEST(PanKeys, MoveAndClampAsTheirTableSays)
{
    struct Case {
        const char* what;
        int16_t width, height;
        float zoom;
        int16_t x, y;
        int16_t kind, code;
        int16_t expected_x, expected_y;
    };
    const float third = 3.0f;
    // At zoom 1 the view covers 200x150 image pixels, so the furthest origin in a 640x480 image is
    // 440, 330. Arrows move 32 / zoom pixels, cut to a whole number (32 / 3 gives 10), and the
    // page keys move half a view, 75 down or 100 across. An image smaller than the view pins the
    // origin at 0. Zooming out widens the view: at 1/2 it covers 400x300, which pulls 440, 330
    // back to 240, 180.
    const Case cases[] = {
        {"right", 640, 480, 1, 0, 0, 2, KEY_RIGHT, 32, 0},
        {"right at the edge", 640, 480, 1, 440, 0, 2, KEY_RIGHT, 440, 0},
        {"right past the edge", 640, 480, 1, 430, 0, 2, KEY_RIGHT, 440, 0},
        {"end", 640, 480, 1, 5, 7, 2, KEY_END, 440, 7},
        {"ctrl+end", 640, 480, 1, 5, 7, 2, KEY_CTRL_END, 440, 330},
        {"down", 640, 480, 1, 0, 0, 2, KEY_DOWN, 0, 32},
        {"down at the edge", 640, 480, 1, 0, 330, 2, KEY_DOWN, 0, 330},
        {"pgdn", 640, 480, 1, 0, 0, 2, KEY_PGDN, 0, 75},
        {"up", 640, 480, 1, 0, 40, 2, KEY_UP, 0, 8},
        {"up at the top", 640, 480, 1, 0, 10, 2, KEY_UP, 0, 0},
        {"pgup", 640, 480, 1, 0, 100, 2, KEY_PGUP, 0, 25},
        {"left", 640, 480, 1, 10, 0, 2, KEY_LEFT, 0, 0},
        {"ctrl+pgdn", 640, 480, 1, 0, 0, 2, KEY_CTRL_PGDN, 100, 0},
        {"ctrl+pgup", 640, 480, 1, 150, 0, 2, KEY_CTRL_PGUP, 50, 0},
        {"home", 640, 480, 1, 150, 9, 2, KEY_HOME, 0, 9},
        {"ctrl+home", 640, 480, 1, 150, 9, 2, KEY_CTRL_HOME, 0, 0},
        {"right at zoom 2", 640, 480, 2, 0, 0, 2, KEY_RIGHT, 16, 0},
        {"end at zoom 2", 640, 480, 2, 0, 0, 2, KEY_END, 540, 0},
        {"right at zoom 1/8", 640, 480, 0.125f, 0, 0, 2, KEY_RIGHT, 0, 0},
        {"down at zoom 1/8, tall image", 640, 30000, 0.125f, 0, 0, 2, KEY_DOWN, 0, 256},
        {"right at zoom 3", 640, 480, third, 0, 0, 2, KEY_RIGHT, 10, 0},
        {"narrow image, right", 100, 80, 1, 0, 0, 2, KEY_RIGHT, 0, 0},
        {"narrow image, end", 100, 80, 1, 0, 0, 2, KEY_END, 0, 0},
        {"narrow image, ctrl+pgdn", 100, 80, 1, 0, 0, 2, KEY_CTRL_PGDN, 0, 0},
        {"low image, ctrl+end", 100, 80, 1, 0, 0, 2, KEY_CTRL_END, 0, 0},
        {"zoom out near the corner", 640, 480, 1, 440, 330, 1, KEY_MINUS, 240, 180},
        {"space clamps to the image", 640, 480, 0.5f, 600, 400, 1, KEY_SPACE, 440, 330},
        {"zoom in keeps the corner", 640, 480, 1, 300, 200, 1, KEY_PLUS, 300, 200},
        {"no key of the view", 640, 480, 1, 5, 5, 1, 27, 5, 5},
        {"an extended code equal to a zoom key", 640, 480, 1, 5, 5, 2, KEY_PLUS, 5, 5},
        // A long pan saturates at the 16-bit limit before the clamp, so the
        // view lands at the far edge instead of wrapping round to 0.
        {"pan beyond the 16-bit range", 32767, 480, MIN_ZOOM, 32000, 0, 2, KEY_RIGHT, 32767 - 25600, 0},
        {"half-view pan beyond the range", 32767, 480, MIN_ZOOM, 30000, 0, 2, KEY_CTRL_PGDN, 32767 - 25600, 0},
    };
    for (const Case& c : cases) {
        image_of(c.width, c.height);
        view_at(c.zoom, c.x, c.y);
        // The code comes back unchanged whether or not the key did anything. Kind 1 carries the
        // zoom keys and kind 2 the pan keys, so the same number under the other kind must not act.
        EXPECT_EQ(apply_view_key(c.kind, c.code), c.code) << c.what;
        EXPECT_EQ(view_state.origin_x, c.expected_x) << c.what;
        EXPECT_EQ(view_state.origin_y, c.expected_y) << c.what;
    }
}

TEST(StartUpView, ZoomsThatCannotBeUsedAreRecognised)
{
    // The limits match what 16-bit steps can hold. 32767.5 still cuts to 32767 while 32768 does
    // not fit; at the small end -0.5 / 1.6e-5 is -31250, but -0.5 / 1.5e-5 is about -33333.
    const struct {
        float zoom;
        bool usable;
    } cases[] = {
        {1.0f, true},        {0.85f, true},      {MIN_ZOOM, true},  {32.0f, true},  {32767.5f, true},
        {32768.0f, false},   {0.0f, false},      {-2.0f, false},    {1.6e-5f, true}, {1.5e-5f, false},
        {std::numeric_limits<float>::infinity(), false},             {std::nanf(""), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(start_zoom_usable(c.zoom), c.usable) << c.zoom;
}

TEST(StartUpView, OriginsOutsideTheImageAreBroughtInside)
{
    // Unlike the keys, this check leaves an origin alone if it lies on the image, even where the
    // view runs past the edge: 639, 479 stays. Only one outside is moved, to 0 or to the furthest
    // full view, as 640 to 440. At zoom 1/4 the view is 800 wide, more than the image, so 700
    // becomes 0.
    const struct {
        int16_t x, y;
        float zoom;
        int16_t expected_x, expected_y;
    } cases[] = {
        {-5, -300, 1, 0, 0},   {640, 480, 1, 440, 330}, {639, 479, 1, 639, 479},  // inside: stays
        {1000, 20, 2, 540, 20}, {700, 0, 0.25f, 0, 0},
    };
    image_of(640, 480);
    for (const auto& c : cases) {
        view_at(c.zoom, c.x, c.y);
        bring_origin_inside_image();
        EXPECT_EQ(view_state.origin_x, c.expected_x) << c.x;
        EXPECT_EQ(view_state.origin_y, c.expected_y) << c.y;
    }
}

TEST(ViewArithmetic, TruncatesTowardZeroAndSaturates)
{
    // 10.67 is the right-arrow move at zoom 3, and 36096 is the long pan from 32000 by 32 * 128 =
    // 4096. NaN has no whole part and is defined here as 0.
    EXPECT_EQ(truncate_to_int16(10.67), 10);
    EXPECT_EQ(truncate_to_int16(-0.5), 0);
    EXPECT_EQ(truncate_to_int16(-10.9), -10);
    EXPECT_EQ(truncate_to_int16(36096.0), 32767);
    EXPECT_EQ(truncate_to_int16(-40000.0), -32768);
    EXPECT_EQ(truncate_to_int16(std::nan("")), 0);
}
