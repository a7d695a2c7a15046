#pragma once
// Draws the image view: the rows the view needs are decoded straight from
// the encoded file, scaled by whole factors into the PixelWindow and put on
// the screen, so that the window holds exactly what the screen shows.
#include <cstdint>
#include <vector>

#include "pixel_window.h"

// Draws the view of image_file from (origin_x, origin_y) at the zoom of
// view_state. Cells of the window and the screen outside the drawn part keep
// what they had. view_width and view_height are narrowed during the call
// when the image ends inside the view and are 200 and 150 again afterwards.
// The stream's position on entry does not matter: the rows are read at their
// recorded offsets, and the stream is left where it was or in the data.
void render_view(int16_t origin_y, int16_t origin_x, PixelWindow& window,
                 const std::vector<int32_t>& row_offsets, std::vector<uint8_t>& read_buffer);
