/*
 * Encodes rows of palette indices into a memory buffer that goes to the output in pieces of about
 * 1 MiB. The calls must run header, rows from the top, then finish. The rows mark which entries
 * they use, and only finish knows the whole set, so it may have to correct the header palette
 * already written.
 */
#include "pcx_stream.h"

#include <algorithm>

namespace {

// Encoded bytes gathered before each write.
constexpr size_t WRITE_CHUNK = size_t{1} << 20;
// Where the header's 16-colour palette begins.
constexpr size_t HEADER_PALETTE_OFFSET = 16;

}  // namespace

PcxWriteOptions import_pcx_options(int width, int dpi_x, int dpi_y)
{
    PcxWriteOptions options;
    options.version = 5;
    // An odd width gains one byte: 101 gives 102, while 100 stays.
    options.bytes_per_line = width >= 0x7FFF ? width : width + (width & 1);
    options.hdpi = dpi_x > 0 ? dpi_x : PCX_DEFAULT_DPI;
    options.vdpi = dpi_y > 0 ? dpi_y : PCX_DEFAULT_DPI;
    return options;
}

PcxStream::PcxStream(FileReplacement& output, int width, int height, int dpi_x, int dpi_y)
    : output_(output), width_(width), height_(height), options_(import_pcx_options(width, dpi_x, dpi_y))
{
    // The size is tested only after a row is encoded, so the buffer can pass the chunk by one row,
    // at worst two bytes for each pixel byte.
    buffer_.reserve(WRITE_CHUNK + static_cast<size_t>(options_.bytes_per_line) * 2 + 1024);
}

bool PcxStream::flush()
{
    const bool written =
        output_.write(std::string_view(reinterpret_cast<const char*>(buffer_.data()), buffer_.size()));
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
    return true;
}

bool PcxStream::write_rows(std::span<const uint8_t> indices)
{
    const auto width = static_cast<size_t>(width_);
    // A trailing part of a row and rows beyond the height are ignored without an error.
    for (size_t at = 0; at + width <= indices.size() && rows_written_ < height_; at += width, ++rows_written_) {
        const std::span<const uint8_t> row = indices.subspan(at, width);
        for (const uint8_t index : row)
            used_[index] = true;
        pcx_encode_row(state_, row, options_, buffer_);
        if (buffer_.size() >= WRITE_CHUNK && !flush())
            return false;
    }
    return true;
}

bool PcxStream::finish(const ImportPalette& palette, UnusedEntries unused)
{
    std::array<uint8_t, 768> rgb = palette.rgb;
    // Entry 5, if unused, clears bytes 15 to 17.
    for (size_t entry = 0; entry < used_.size(); ++entry)
        if (!used_[entry] && unused == UnusedEntries::zeroed)
            std::fill_n(rgb.begin() + static_cast<std::ptrdiff_t>(entry * 3), 3, uint8_t{0});
    pcx_finish_rows(state_, buffer_);
    append_pcx_palette(rgb, options_, buffer_);
    // A small image may still have its header in the buffer, so this must come before the
    // correction in place below.
    if (!flush())
        return false;
    // Nothing to correct when zeroing left the first entries as the header has them.
    if (std::equal(options_.header_palette.begin(), options_.header_palette.end(), rgb.begin()))
        return true;
    std::copy_n(rgb.begin(), options_.header_palette.size(), options_.header_palette.begin());
    return output_.write_at(HEADER_PALETTE_OFFSET,
                            std::string_view(reinterpret_cast<const char*>(options_.header_palette.data()),
                                             options_.header_palette.size()));
}
