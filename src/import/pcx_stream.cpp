/*
 * Rows of palette indices are run-length encoded into a memory buffer, which goes to the
 * replacement file in chunks of about 1 MiB. The calls must come in the order header, rows,
 * palette, since bytes are only ever appended. The encoder state and the row count carry over from
 * one batch of rows to the next.
 */
#include "pcx_stream.h"

#include <algorithm>

namespace {

// Encoded bytes gathered before each write.
constexpr size_t WRITE_CHUNK = size_t{1} << 20;

}  // namespace

PcxWriteOptions import_pcx_options(int width, int dpi_x, int dpi_y)
{
    PcxWriteOptions options;
    options.version = 5;
    // Odd widths gain one padding byte: 2479 gives 2480, while 2480 stays.
    options.bytes_per_line = width >= 0x7FFF ? width : width + (width & 1);
    options.hdpi = dpi_x > 0 ? dpi_x : PCX_DEFAULT_DPI;
    options.vdpi = dpi_y > 0 ? dpi_y : PCX_DEFAULT_DPI;
    return options;
}

PcxStream::PcxStream(FileReplacement& output, int width, int height, int dpi_x, int dpi_y)
    : output_(output), width_(width), height_(height), options_(import_pcx_options(width, dpi_x, dpi_y))
{
    buffer_.reserve(WRITE_CHUNK + static_cast<size_t>(options_.bytes_per_line) * 2 + 1024);
}

bool PcxStream::flush()
{
    const bool written =
        output_.write(std::string_view(reinterpret_cast<const char*>(buffer_.data()), buffer_.size()));
    // Emptied after a failed write too, so those bytes are not tried again.
    buffer_.clear();
    return written;
}

bool PcxStream::write_header(const ImportPalette& palette)
{
    // The 16-colour palette of the header repeats the first 16 entries, for readers that
    // look only there.
    std::copy_n(palette.rgb.begin(), options_.header_palette.size(), options_.header_palette.begin());
    const auto header = make_pcx_header(width_, height_, options_);
    buffer_.insert(buffer_.end(), header.begin(), header.end());
    // Nothing has reached the file yet; a write error shows up in a later flush.
    return true;
}

bool PcxStream::write_rows(std::span<const uint8_t> indices)
{
    const auto width = static_cast<size_t>(width_);
    // Only whole rows are taken, and none past the height: at width 100, 250 indices give two rows
    // and the last 50 are ignored.
    for (size_t at = 0; at + width <= indices.size() && rows_written_ < height_; at += width, ++rows_written_) {
        pcx_encode_row(state_, indices.subspan(at, width), options_, buffer_);
        if (buffer_.size() >= WRITE_CHUNK && !flush())
            return false;
    }
    return true;
}

bool PcxStream::finish(const ImportPalette& palette)
{
    pcx_finish_rows(state_, buffer_);
    append_pcx_palette(palette.rgb, options_, buffer_);
    return flush();
}
