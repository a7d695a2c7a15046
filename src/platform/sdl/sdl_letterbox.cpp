/*
 * Works out where the 4:3 picture lies in a window, how large a new window is, and which mouse
 * unit a window pixel stands for. All of it is integer arithmetic on the arguments, with no state
 * kept. The rectangle from letterbox_rect is meant to be handed to window_to_virtual, so drawing
 * and pointer agree on the bars.
 */
#include "sdl_letterbox.h"

#include <algorithm>

namespace {

// Room left around a new window for its title bar and borders.
constexpr int FRAME_ALLOWANCE_WIDTH = 32;
constexpr int FRAME_ALLOWANCE_HEIGHT = 64;

// The pixel (0 .. pixels-1) of a picture `length` window pixels long that
// covers window position `position`; outside the picture, the nearest edge.
int pixel_along(int position, int start, int length, int pixels)
{
    if (length <= 0 || pixels <= 0)
        return 0;
    const int offset = std::clamp(position - start, 0, length - 1);
    // The offset stops at length - 1, so the result stays below pixels: 799 * 320 / 800 gives 319.
    // The product is taken in long long so that it cannot overflow an int.
    return static_cast<int>(static_cast<long long>(offset) * pixels / length);
}

}  // namespace

LetterboxRect letterbox_rect(int area_width, int area_height)
{
    area_width = std::max(area_width, 0);
    area_height = std::max(area_height, 0);
    LetterboxRect rect;
    // An area of 1000 x 600 is wider than 4:3 (3000 >= 2400), so the height rules: 800 x 600 with
    // x = 100.
    if (area_width * 3 >= area_height * 4) {
        rect.height = area_height;
        rect.width = area_height * 4 / 3;
    } else {
        rect.width = area_width;
        rect.height = area_width * 3 / 4;
    }
    rect.x = (area_width - rect.width) / 2;
    rect.y = (area_height - rect.height) / 2;
    return rect;
}

int integer_scale_to_fit(int width, int height, int box_width, int box_height)
{
    if (width <= 0 || height <= 0)
        return 1;
    // A box smaller than the picture, or negative, divides to 0 or less and is raised to 1.
    return std::max(1, std::min(box_width / width, box_height / height));
}

WindowSize window_size_for_screen(int screen_width, int usable_width, int usable_height)
{
    const int picture_width = std::max(screen_width, 1);
    const int picture_height = std::max(picture_width * 3 / 4, 1);
    const int scale = integer_scale_to_fit(picture_width, picture_height, usable_width - FRAME_ALLOWANCE_WIDTH,
                                           usable_height - FRAME_ALLOWANCE_HEIGHT);
    return {picture_width * scale, picture_height * scale};
}

VirtualPoint window_to_virtual(int window_x, int window_y, const LetterboxRect& picture, int screen_width,
                               int screen_height, int extent_width, int extent_height)
{
    const int column = pixel_along(window_x, picture.x, picture.width, screen_width);
    const int row = pixel_along(window_y, picture.y, picture.height, screen_height);
    VirtualPoint point;
    // Without a screen size the coordinate stays 0 instead of dividing by zero.
    if (screen_width > 0)
        point.x = column * extent_width / screen_width;
    if (screen_height > 0)
        point.y = row * extent_height / screen_height;
    return point;
}
