/*
 * Keeps the state of a virtual mouse in the single global mouse_driver and paints its cursor into
 * a frame. Pointer and button reports are written into that state, and mouse_get_state hands them
 * back after a poll. Positions stay in mouse units until mouse_cursor_screen_position turns them
 * into pixels. The limits follow the display mode only when mouse_reset runs, so a reset belongs
 * after a mode change.
 */
#include "mouse_driver.h"

#include <algorithm>

#include "platform.h"
#include "video_adapter.h"

MouseDriver mouse_driver;

namespace {

// The driver's own arrow, shown until the program sets a cursor.
constexpr MouseCursorShape default_arrow()
{
    // hot_x and hot_y stay 0, which puts the hot spot on the arrow's top left pixel.
    MouseCursorShape shape{};
    constexpr uint16_t screen[16] = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
                                     0x003F, 0x001F, 0x01FF, 0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC7F};
    constexpr uint16_t cursor[16] = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
                                     0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000};
    for (int i = 0; i < 16; ++i) {
        shape.screen_mask[i] = screen[i];
        shape.cursor_mask[i] = cursor[i];
    }
    return shape;
}

// std::clamp needs min <= max. The limit setters order their pair and mouse_reset starts from 0,
// so code that writes the limits directly must keep that order too.
void hold_within_limits()
{
    mouse_driver.x = std::clamp(mouse_driver.x, mouse_driver.min_x, mouse_driver.max_x);
    mouse_driver.y = std::clamp(mouse_driver.y, mouse_driver.min_y, mouse_driver.max_y);
}

void cursor_changed()
{
    // The cursor lives outside the frame buffer; showing a new position
    // still needs a present.
    video.changed = true;
}

}  // namespace

MouseExtent mouse_extent_for_mode(int display_mode)
{
    return display_mode == EGA_MODE ? MouseExtent{640, 350} : MouseExtent{640, 200};
}

int mouse_reset()
{
    if (!mouse_driver.installed)
        return 0;
    // For a 640 x 350 extent the limits become 0..639 and 0..349 and the pointer starts at (320,
    // 175).
    const MouseExtent extent = mouse_extent_for_mode(video.mode);
    mouse_driver.min_x = 0;
    mouse_driver.max_x = extent.width - 1;
    mouse_driver.min_y = 0;
    mouse_driver.max_y = extent.height - 1;
    mouse_driver.x = extent.width / 2;
    mouse_driver.y = extent.height / 2;
    mouse_driver.buttons = 0;
    // Changes queued before the reset are dropped, so an old click is not reported to the code
    // that runs after it.
    mouse_driver.unread_buttons.clear();
    // One mouse_show_cursor call is enough to make the cursor visible from here.
    mouse_driver.hide_count = -1;
    mouse_driver.mickeys_x = 8;
    mouse_driver.mickeys_y = 16;
    mouse_driver.shape = default_arrow();
    cursor_changed();
    return 3;
}

void mouse_set_mickey_ratio(int horizontal, int vertical)
{
    // Kept for completeness: the pointer is mapped absolutely from the
    // window, so there are no mickeys to scale.
    mouse_driver.mickeys_x = horizontal;
    mouse_driver.mickeys_y = vertical;
}

void mouse_set_graphics_cursor(int hot_x, int hot_y, const uint16_t masks[32])
{
    for (int i = 0; i < 16; ++i) {
        mouse_driver.shape.screen_mask[i] = masks[i];
        mouse_driver.shape.cursor_mask[i] = masks[16 + i];
    }
    mouse_driver.shape.hot_x = hot_x;
    mouse_driver.shape.hot_y = hot_y;
    cursor_changed();
}

void mouse_set_position(int x, int y)
{
    mouse_driver.x = x;
    mouse_driver.y = y;
    hold_within_limits();
    cursor_changed();
}

void mouse_show_cursor()
{
    // Surplus shows are not saved up. Hides do add up: two after a reset give -3, and three shows
    // are then needed.
    if (mouse_driver.hide_count < 0)
        ++mouse_driver.hide_count;
    cursor_changed();
}

void mouse_hide_cursor()
{
    --mouse_driver.hide_count;
    cursor_changed();
}

int mouse_get_state(int& x, int& y)
{
    // The poll comes first because it can bring in new movement and clicks, which this same read
    // should return.
    platform_poll(PollKind::mouse_read);
    x = mouse_driver.x;
    y = mouse_driver.y;
    // Each read takes one change. A press and release at (100, 50) followed by a move to (300, 50)
    // reads as 1 at (100, 50), 0 at (100, 50), then 0 at (300, 50).
    if (!mouse_driver.unread_buttons.empty()) {
        const MouseDriver::ButtonChange change = mouse_driver.unread_buttons.front();
        mouse_driver.unread_buttons.pop_front();
        x = change.x;
        y = change.y;
        return change.buttons;
    }
    return mouse_driver.buttons;
}

void mouse_set_horizontal_limits(int min_x, int max_x)
{
    mouse_driver.min_x = std::min(min_x, max_x);
    mouse_driver.max_x = std::max(min_x, max_x);
    // Narrower limits can leave the pointer outside, so it is pulled in at once.
    hold_within_limits();
    cursor_changed();
}

void mouse_set_vertical_limits(int min_y, int max_y)
{
    mouse_driver.min_y = std::min(min_y, max_y);
    mouse_driver.max_y = std::max(min_y, max_y);
    hold_within_limits();
    cursor_changed();
}

void mouse_pointer_moved(int x, int y)
{
    if (x == mouse_driver.x && y == mouse_driver.y)
        return;
    mouse_set_position(x, y);
}

void mouse_buttons_changed(int buttons)
{
    buttons &= 7;
    // Repeated reports of the same state stop here and take no room in the queue.
    if (buttons == mouse_driver.buttons)
        return;
    // Stored before the queue is tried: with 16 changes waiting the new one is not queued, but
    // reads still return the right state once the queue is empty.
    mouse_driver.buttons = buttons;
    // A short memory: a hand clicks a few times a second, the program reads
    // hundreds of times.
    if (mouse_driver.unread_buttons.size() < 16)
        mouse_driver.unread_buttons.push_back({buttons, mouse_driver.x, mouse_driver.y});
}

bool mouse_cursor_visible() { return mouse_driver.installed && mouse_driver.hide_count == 0; }

void mouse_cursor_screen_position(int& column, int& row)
{
    column = video.mode == VGA_MODE ? mouse_driver.x / 2 : mouse_driver.x;
    row = mouse_driver.y;
}

void mouse_draw_cursor(uint8_t* pixels, int width, int height, uint8_t all_bits)
{
    int column = 0, row = 0;
    mouse_cursor_screen_position(column, row);
    const MouseCursorShape& shape = mouse_driver.shape;
    // Both can be negative near the edges; the loops below clip pixel by pixel.
    const int left = column - shape.hot_x, top = row - shape.hot_y;
    for (int r = 0; r < 16; ++r) {
        const int y = top + r;
        if (y < 0 || y >= height)
            continue;
        for (int c = 0; c < 16; ++c) {
            const int x = left + c;
            if (x < 0 || x >= width)
                continue;
            // Screen 1 with cursor 0 keeps the pixel, 0 with 0 gives 0, 0 with 1 gives all_bits,
            // and 1 with 1 inverts: pixel 5 with all_bits 15 becomes 10.
            const bool screen_bit = shape.screen_mask[r] >> (15 - c) & 1;
            const bool cursor_bit = shape.cursor_mask[r] >> (15 - c) & 1;
            uint8_t& pixel = pixels[static_cast<size_t>(y) * width + x];
            const uint8_t kept = screen_bit ? pixel : 0;
            pixel = static_cast<uint8_t>(cursor_bit ? kept ^ all_bits : kept);
        }
    }
}
