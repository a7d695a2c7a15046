#pragma once
// The geometry of the window: the old monitor showed both graphics screens
// (320 x 200 and 640 x 350) filling a 4:3 tube, so the picture is stretched
// to 4:3, centred, with black bars where the window has another shape.

struct LetterboxRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The largest 4:3 rectangle that fits an area, centred in it.
LetterboxRect letterbox_rect(int area_width, int area_height);

// The largest whole factor by which a width x height picture fits into a
// box of box_width x box_height; at least 1.
int integer_scale_to_fit(int width, int height, int box_width, int box_height);

struct WindowSize {
    int width = 0;
    int height = 0;
};

// The first size of the window for a screen screen_width pixels wide: the
// largest whole multiple of its 4:3 picture (screen_width x 3/4 of it) that
// fits into the usable desktop less room for the window's frame; at least one.
WindowSize window_size_for_screen(int screen_width, int usable_width, int usable_height);

struct VirtualPoint {
    int x = 0;
    int y = 0;
};

// A window pixel onto the mouse's virtual screen: first onto the screen
// pixel under it through the letterbox (a point in the bars is held at the
// picture's edge), then that pixel in mouse units (extent_width units across
// the screen_width pixels, extent_height down the screen_height rows).
VirtualPoint window_to_virtual(int window_x, int window_y, const LetterboxRect& picture, int screen_width,
                               int screen_height, int extent_width, int extent_height);
