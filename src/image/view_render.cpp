#include "view_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "display.h"
#include "encoded_reader.h"
#include "image_file.h"
#include "run_mode.h"
#include "view_state.h"

namespace {

constexpr int32_t VIEW_COLUMNS = PIXEL_WINDOW_WIDTH;
constexpr int32_t VIEW_ROWS = PIXEL_WINDOW_HEIGHT;
// More image pixels per screen pixel than any drawable view can have: a view
// is drawn only when at least one screen pixel fits inside the image.
constexpr double MAX_REDUCTION = 65536.0;

// Decodes image rows into the line buffer by the rules of the index pass: a
// row takes packets until it holds bytes_per_line bytes, and a run that
// reaches past its end is decoded whole, so the next row starts with the
// packet after it. Only the bytes inside the line buffer are stored.
//
// Every row is reached through its recorded offset, which gives the same
// bytes as decoding all the rows above it. So a row stops decoding once the
// columns the view needs are in, the rows a reduced view passes over are
// never decoded, and drawing near the bottom costs what it costs at the top.
struct RowDecoder {
    EncodedReader reader;
    const std::vector<int32_t>& row_offsets;
    uint8_t* line;          // line_length bytes
    int32_t line_length;    // bytes_per_line
    int32_t recorded_rows;  // rows with an offset, at least 1
    int32_t row = 0;        // the row the reader is in
    int32_t decoded = 0;    // bytes of that row decoded so far

    void begin(int32_t first_row)
    {
        row = std::min(first_row, recorded_rows - 1);
        decoded = 0;
        reader.seek(row_offsets[static_cast<size_t>(row)]);
    }

    // Puts the reader at the first packet of row r.
    void start_row(int32_t r)
    {
        if (row == r && decoded == 0)
            return;
        if (r < recorded_rows) {
            if (row != r - 1 || decoded < line_length)
                reader.move_to(row_offsets[static_cast<size_t>(r)]);
            row = r;
            decoded = 0;
            return;
        }
        // A row past the last recorded one (a zoom that is not a whole
        // number, such as 2.5 drawn at magnification 2, reaches below the
        // image) has no pixels: what follows the image in the file is its
        // palette, not picture. Such rows show colour 0, as missing data does.
        reader.move_to(reader.data_end);
        row = r;
        decoded = 0;
    }

    // Decodes the current row on until its first `stop` bytes (stop <=
    // line_length) are in the line buffer. Whatever the data no longer holds
    // is colour 0; a row that the data ends in counts as finished, so the
    // rows after it (which the index pass put at the end of the data) are 0.
    void decode_to(int32_t stop)
    {
        Packet packet;
        while (decoded < stop) {
            if (!read_packet(reader, packet)) {
                std::memset(line + decoded, 0, static_cast<size_t>(stop - decoded));
                decoded = line_length;
                return;
            }
            if (packet.count == 1) {
                line[decoded] = packet.value;
            } else {
                const int32_t end = std::min(decoded + packet.count, line_length);
                if (end > decoded)
                    std::memset(line + decoded, packet.value, static_cast<size_t>(end - decoded));
            }
            decoded += packet.count;
        }
    }

    void skip_rest()
    {
        Packet packet;
        while (decoded < line_length) {
            if (!read_packet(reader, packet)) {
                decoded = line_length;
                return;
            }
            decoded += packet.count;
        }
    }
};

// Column c of the decoded row. The line buffer holds the whole scan line, so
// the column just past image_width, which a magnification that does not
// divide 200 (16, 3) partly shows, is the scan line's padding byte when
// bytes_per_line is larger than the width: the byte the row really has there.
// Past bytes_per_line no row has any bytes; those columns show colour 0, as
// rows do where the data has ended.
uint8_t line_byte(const uint8_t* line, int32_t line_length, int32_t c)
{
    return c < line_length ? line[c] : 0;
}

// Puts window row s on screen row view_top + s.
void show_row(const uint8_t* cells, int32_t width, int32_t s)
{
    const int x = view_state.view_left, y = view_state.view_top + s;
    if (display_type == DISPLAY_EGA_640x350x16) {
        // The 16-colour screen shows the top four bits of each index as one
        // of its default colours.
        for (int32_t i = 0; i < width; ++i) {
            set_draw_colour(cells[i] >> 4);
            put_pixel(x + i, y);
        }
        return;
    }
    copy_to_screen_row(cells, x, y, width);
}

uint8_t* window_row(PixelWindow& window, int32_t s)
{
    return window.cells.data() + static_cast<size_t>(s) * PIXEL_WINDOW_WIDTH;
}

void draw_magnified(RowDecoder& decoder, PixelWindow& window, int32_t left, int32_t top, int32_t width,
                    int32_t height, int32_t magnification)
{
    const int32_t stop = std::min(left + (width - 1) / magnification + 1, decoder.line_length);
    for (int32_t s = 0; s < height;) {
        decoder.start_row(top + s / magnification);
        decoder.decode_to(stop);
        uint8_t* cells = window_row(window, s);
        for (int32_t i = 0, c = left; i < width; ++c) {
            const int32_t end = std::min(i + magnification, width);
            std::memset(cells + i, line_byte(decoder.line, decoder.line_length, c), static_cast<size_t>(end - i));
            i = end;
        }
        show_row(cells, width, s);
        const int32_t last = std::min(s + magnification, height);
        for (int32_t copy = s + 1; copy < last; ++copy) {
            std::memcpy(window_row(window, copy), cells, static_cast<size_t>(width));
            show_row(cells, width, copy);
        }
        s = last;
    }
}

// Every n-th column and row; the first row shown is top + n - 1.
void draw_reduced(RowDecoder& decoder, PixelWindow& window, int32_t left, int32_t top, int32_t width,
                  int32_t height, int32_t n)
{
    const int32_t stop = std::min(left + (width - 1) * n + 1, decoder.line_length);
    for (int32_t s = 0; s < height; ++s) {
        decoder.start_row(top + n - 1 + s * n);
        decoder.decode_to(stop);
        uint8_t* cells = window_row(window, s);
        for (int32_t i = 0; i < width; ++i)
            cells[i] = line_byte(decoder.line, decoder.line_length, left + i * n);
        show_row(cells, width, s);
    }
}

}  // namespace

void render_view(int16_t origin_y, int16_t origin_x, PixelWindow& window,
                 const std::vector<int32_t>& row_offsets, std::vector<uint8_t>& read_buffer)
{
    ViewState& v = view_state;
    ImageFile& image = image_file;
    // Start-up and the keys keep the origins inside the image; a negative one
    // would index before the first row or column, so it counts as 0.
    const int32_t left = std::max<int32_t>(origin_x, 0);
    const int32_t top = std::max<int32_t>(origin_y, 0);
    const double zoom = v.zoom, inv_zoom = v.inv_zoom;

    // The image may end inside the view. The width test truncates the far
    // edge before comparing, the height test compares the real value.
    v.view_width = std::trunc(left + VIEW_COLUMNS * inv_zoom) > image.image_width
                       ? truncate_to_int16((image.image_width - left) * zoom)
                       : static_cast<int16_t>(VIEW_COLUMNS);
    v.view_height = top + VIEW_ROWS * inv_zoom > image.image_height
                        ? truncate_to_int16((image.image_height - top) * zoom)
                        : static_cast<int16_t>(VIEW_ROWS);

    const int32_t line_length = image.bytes_per_line;
    if (line_length > 0 && image.line_buffer.size() != static_cast<size_t>(line_length))
        image.line_buffer.assign(static_cast<size_t>(line_length), 0);

    const int32_t width = std::min<int32_t>(v.view_width, VIEW_COLUMNS);
    const int32_t height = std::min<int32_t>(v.view_height, VIEW_ROWS);
    const auto recorded_rows =
        static_cast<int32_t>(std::min<int64_t>(image.image_height, static_cast<int64_t>(row_offsets.size())));
    if (width > 0 && height > 0 && line_length > 0 && recorded_rows > 0 && image.image_stream &&
        !read_buffer.empty()) {
        RowDecoder decoder{EncodedReader{image.image_stream.get(), &read_buffer, image.data_end}, row_offsets,
                           image.line_buffer.data(), line_length, recorded_rows};
        if (v.pixel_step > 0) {
            decoder.begin(top);
            draw_magnified(decoder, window, left, top, width, height, v.pixel_step);
        } else {
            // derive_view_steps reduces only below zoom 0.8, so inv_zoom is
            // at least 1 here; the bound keeps a hand-set state sane.
            const auto n = static_cast<int32_t>(std::clamp(std::trunc(inv_zoom), 1.0, MAX_REDUCTION));
            decoder.begin(top + n - 1);
            draw_reduced(decoder, window, left, top, width, height, n);
        }
    }
    v.view_width = static_cast<int16_t>(VIEW_COLUMNS);
    v.view_height = static_cast<int16_t>(VIEW_ROWS);
}
