#include "view_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "display.h"
#include "display_type.h"
#include "encoded_reader.h"
#include "packet_scan.h"
#include "image_file.h"
#include "view_geometry.h"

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
// bytes as decoding all the rows above it. So the rows a reduced view passes
// over are never decoded, drawing near the bottom costs what it costs at the
// top, and within a row the packets left of the view are only counted
// (skip_packets, many bytes at a time), never stored; a row whose drawn
// columns lie near its end is entered there instead (enter_near_end).
struct RowDecoder {
    EncodedReader reader;
    const std::vector<int32_t>& row_offsets;
    uint8_t* line;          // line_length bytes
    int32_t line_length;    // bytes_per_line
    int32_t recorded_rows;  // rows with an offset, at least 1
    int32_t row_step;       // rows from one drawn row to the next
    int32_t columns_needed; // the columns of a row that are drawn end before this
    int32_t row = 0;        // the row the reader is in
    int32_t decoded = 0;    // bytes of that row decoded so far

    void begin(int32_t first_row)
    {
        row = std::min(first_row, recorded_rows - 1);
        decoded = 0;
        reader.seek(row_offsets[static_cast<size_t>(row)]);
        limit_reads(row);
    }

    // Puts the reader at the first packet of row r.
    void start_row(int32_t r)
    {
        if (row == r && decoded == 0)
            return;
        if (r < recorded_rows) {
            if (row != r - 1 || decoded < line_length)
                reader.move_to(row_offsets[static_cast<size_t>(r)]);
            limit_reads(r);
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

    // Enters the current row near its end when the columns drawn lie there,
    // instead of walking it from its start. A row's packets end exactly at
    // the next row's offset, and when its last packet is one pixel the row
    // holds exactly line_length pixels, so a packet start near the end has
    // the column line_length less the pixels from it to the end. A byte
    // below 0xC0 just before it makes sure it is a packet start. Only the
    // bytes from a little before the first column drawn to the row's end are
    // read, guessed from the row's bytes per pixel. False, with the reader
    // where it was, when that does not work out: the row is walked from its
    // start as ever.
    bool enter_near_end(int32_t first)
    {
        constexpr int32_t NEAR_END_FROM = 64;
        constexpr int32_t WORTH_ENTERING_NEAR_END = 2048;
        if (decoded != 0 || first < NEAR_END_FROM || 2 * (line_length - first) >= first || row + 1 >= recorded_rows)
            return false;
        const int32_t start = row_offsets[static_cast<size_t>(row)];
        const int32_t end = row_offsets[static_cast<size_t>(row) + 1];
        // A row that the data ends in, or right after, may lack packets. A
        // short row costs less to walk than a read to enter it.
        if (end >= reader.data_end || end - start < WORTH_ENTERING_NEAR_END)
            return false;
        const int64_t bytes = end - start;
        int64_t spare = bytes / 16 + 64;
        for (int attempt = 0; attempt < 2; ++attempt, spare *= 4) {
            const int64_t from = start + bytes * first / line_length - spare;
            if (from <= start || end - from > static_cast<int64_t>(reader.buffer->size()))
                break;
            reader.seek(static_cast<int32_t>(from));
            reader.read_limit = end;
            if (!reader.refill() || reader.block_start + static_cast<int32_t>(reader.length) != end)
                break;
            const uint8_t* data = reader.buffer->data();
            size_t entry = 0;
            while (entry + 1 < reader.length && data[entry] >= 0xC0)
                ++entry;
            ++entry;
            if (entry >= reader.length || !last_packet_is_one_pixel(data, entry, reader.length))
                break;
            int32_t after = 0;
            if (skip_packets(data, entry, reader.length, after, INT32_MAX) != reader.length || after > line_length)
                break;
            if (line_length - after > first)
                continue;  // the guess fell right of the first column
            reader.position = entry;
            decoded = line_length - after;
            return true;
        }
        reader.move_to(start);
        limit_reads(row);
        return false;
    }

    // A read costs about as much as copying some 16 KB, so when the next
    // drawn row starts further than that past the bytes row r needs, reads
    // for row r stop there. Those bytes are guessed from the row's bytes per
    // pixel, with some to spare; a guess too short costs one more read, up
    // to the row's end.
    void limit_reads(int32_t r)
    {
        constexpr int32_t WORTH_READING_ON = 16384;
        constexpr int64_t SPARE_BYTES = 256;
        reader.read_limit = INT32_MAX;
        reader.further_limit = INT32_MAX;
        if (r + 1 >= recorded_rows)
            return;
        const int32_t start = row_offsets[static_cast<size_t>(r)];
        const int32_t end = row_offsets[static_cast<size_t>(r) + 1];
        const int64_t guess = int64_t{end - start} * columns_needed / line_length;
        const auto needed_end = static_cast<int32_t>(std::min<int64_t>(end, start + guess + guess / 16 + SPARE_BYTES));
        const int32_t next = r + row_step;
        if (next >= recorded_rows || row_offsets[static_cast<size_t>(next)] - needed_end > WORTH_READING_ON) {
            reader.read_limit = needed_end;
            reader.further_limit = end;
        }
    }

    // Decodes the current row on until its first `stop` bytes (stop <=
    // line_length) are in the line buffer; the packets that end before
    // column `first` are only counted, not stored. Whatever the data no
    // longer holds is colour 0, up to `needed` (the end of what the caller
    // will read of this row); a row that the data ends in counts as finished,
    // so the rows after it (which the index pass put at the end of the data)
    // are 0.
    void decode_to(int32_t first, int32_t stop, int32_t needed)
    {
        first = std::min(first, stop);
        enter_near_end(first);
        while (decoded < first) {
            reader.position = skip_packets(reader.buffer->data(), reader.position, reader.length, decoded, first);
            // Stopped at `first`, before a run that reaches past it, or before a
            // packet that the block does not hold whole: the storing loop goes
            // on from there.
            if (decoded == first || reader.position < reader.length)
                break;
            if (!reader.refill()) {
                missing_from_here(needed);
                return;
            }
        }
        Packet packet;
        while (decoded < stop) {
            reader.position = copy_packets(reader.buffer->data(), reader.position, reader.length, line, line_length,
                                           decoded, stop);
            if (decoded >= stop)
                break;
            if (!read_packet(reader, packet)) {
                missing_from_here(needed);
                return;
            }
            const int32_t end = std::min(decoded + packet.count, line_length);
            if (end > decoded)
                std::memset(line + decoded, packet.value, static_cast<size_t>(end - decoded));
            decoded += packet.count;
        }
    }

    // Stores columns first, first + step, ... below stop (<= line_length)
    // of the current row, passing over the packets between them.
    void sample(int32_t first, int32_t step, int32_t stop)
    {
        enter_near_end(first);
        int32_t column = std::max(first, decoded);
        Packet packet;
        while (column < stop) {
            reader.position = sample_packets(reader.buffer->data(), reader.position, reader.length, line, decoded,
                                             column, step, stop);
            if (column >= stop)
                break;
            // A packet that the block does not hold whole.
            if (!read_packet(reader, packet)) {
                missing_from_here(stop);
                return;
            }
            for (; column < stop && column < decoded + packet.count; column += step)
                line[column] = packet.value;
            decoded += packet.count;
        }
    }

    void missing_from_here(int32_t needed)
    {
        if (needed > decoded)
            std::memset(line + decoded, 0, static_cast<size_t>(needed - decoded));
        decoded = line_length;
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
    decoder.columns_needed = stop;
    decoder.begin(top);
    for (int32_t s = 0; s < height;) {
        decoder.start_row(top + s / magnification);
        decoder.decode_to(left, stop, stop);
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

// Every n-th column and row; the first row shown is top + n - 1. Columns far
// apart are sampled: only they are stored and the packets between them are
// passed over. Columns close together cost less decoded through, runs and
// all.
void draw_reduced(RowDecoder& decoder, PixelWindow& window, int32_t left, int32_t top, int32_t width,
                  int32_t height, int32_t n)
{
    constexpr int32_t SAMPLED_FROM = 8;
    const int32_t stop = std::min(left + (width - 1) * n + 1, decoder.line_length);
    decoder.columns_needed = stop;
    decoder.begin(top + n - 1);
    for (int32_t s = 0; s < height; ++s) {
        decoder.start_row(top + n - 1 + s * n);
        if (n < SAMPLED_FROM)
            decoder.decode_to(left, stop, stop);
        else
            decoder.sample(left, n, stop);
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
                           image.line_buffer.data(), line_length, recorded_rows, 1, line_length};
        if (v.pixel_step > 0) {
            draw_magnified(decoder, window, left, top, width, height, v.pixel_step);
        } else {
            // derive_view_steps reduces only below zoom 0.8, so inv_zoom is
            // at least 1 here; the bound keeps a hand-set state sane.
            const auto n = static_cast<int32_t>(std::clamp(std::trunc(inv_zoom), 1.0, MAX_REDUCTION));
            decoder.row_step = n;
            draw_reduced(decoder, window, left, top, width, height, n);
        }
    }
    v.view_width = static_cast<int16_t>(VIEW_COLUMNS);
    v.view_height = static_cast<int16_t>(VIEW_ROWS);
}
