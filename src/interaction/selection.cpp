#include "selection.h"

#include <algorithm>

#include "display.h"
#include "input.h"
#include "pixel_window.h"

SelectionRect selection_rect;

namespace {

void draw_band(int16_t x0, int16_t y0, int16_t width, int16_t height)
{
    // Mouse units halve to screen columns, truncating toward zero.
    draw_rectangle(2, x0 / 2, y0, (x0 + width) / 2, y0 + height);
}

}  // namespace

void restore_view_rows(int16_t top, int16_t height)
{
    if (height < 0) {
        top = static_cast<int16_t>(top + height);
        height = static_cast<int16_t>(-height);
    }
    // Only rows of the pixel window exist to copy from.
    const int first = std::max<int>(top, 0);
    const int last = std::min<int>(top + height, PIXEL_WINDOW_HEIGHT - 1);
    for (int row = first; row <= last; ++row) {
        const uint8_t* cells = &pixel_window.cells[static_cast<size_t>(row) * PIXEL_WINDOW_WIDTH];
        if (video.mode == EGA_MODE) {
            // The 16-colour screen is not laid out as a byte a pixel; the row
            // is put back pixel by pixel as the view draws it there, and the
            // band keeps the drawing colour it had.
            const uint8_t band_colour = video.draw_colour;
            for (int column = 0; column < PIXEL_WINDOW_WIDTH; ++column) {
                set_draw_colour(cells[column] >> 4);
                put_pixel(column, row);
            }
            set_draw_colour(band_colour);
        } else {
            copy_to_screen_row(cells, 0, row, PIXEL_WINDOW_WIDTH);
        }
    }
}

void select_fragment(SelectionRect& rect)
{
    int16_t x0 = 0, y0 = 0;
    while (read_mouse(x0, y0) == 0) {
    }
    int16_t last_width = rect.width, last_height = rect.height;
    hide_mouse_cursor();
    set_line_pattern(BAND_LINE_STYLE);

    int16_t x = x0, y = y0;
    for (;;) {
        const int buttons = read_mouse(x, y);
        if (buttons == 0)
            break;
        if (buttons != 1 && buttons != 2)
            continue;  // both buttons, or the middle one: the band stays where it is
        const auto width = static_cast<int16_t>(x - x0), height = static_cast<int16_t>(y - y0);
        if (width == last_width && height == last_height)
            continue;
        restore_view_rows(y0, last_height);
        last_width = width;
        last_height = height;
        draw_band(x0, y0, width, height);
    }

    restore_view_rows(y0, last_height);
    auto width = static_cast<int16_t>(x - x0), height = static_cast<int16_t>(y - y0);
    if (width < 0) {
        x0 = static_cast<int16_t>(x0 + width);
        width = static_cast<int16_t>(-width);
    }
    if (height < 0) {
        y0 = static_cast<int16_t>(y0 + height);
        height = static_cast<int16_t>(-height);
    }
    draw_band(x0, y0, width, height);
    show_mouse_cursor();
    set_line_pattern(SOLID_LINE_STYLE);
    rect = {x0, y0, width, height};
}
