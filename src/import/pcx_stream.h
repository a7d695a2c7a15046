// The importer's output: a 256-colour PCX written as the rows come, into the temporary file
// of a replacement, which the caller commits once the palette block is written.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "file_replace.h"
#include "pcx_writer.h"
#include "scan_colours.h"

// Without a resolution in the source, the header says this.
constexpr int PCX_DEFAULT_DPI = 300;

// The header options for an importer file: version 5, scan lines of even length but at
// width 32767, whose even 32768 would not fit a signed 16-bit field.
PcxWriteOptions import_pcx_options(int width, int dpi_x, int dpi_y);

// What the palette block says of entries no pixel uses: a chosen palette zeroes them;
// a reference's palette goes out byte for byte, so that its indices keep their colours.
enum class UnusedEntries { zeroed, kept };

class PcxStream {
public:
    // `output` has been begun; the stream writes into it.
    PcxStream(FileReplacement& output, int width, int height, int dpi_x, int dpi_y);

    // The header; then whole rows from the top, `indices` rows * width bytes; then the
    // palette, the last bytes. An entry that no row uses goes out as 0, in the palette
    // and in the header's copy of the first 16: the mapper may give every pixel of a
    // chosen colour a neighbour nearer by CIEDE2000 (unless `unused` keeps them). False
    // when a write fails (see the replacement's error_number()).
    bool write_header(const ImportPalette& palette);
    bool write_rows(std::span<const uint8_t> indices);
    bool finish(const ImportPalette& palette, UnusedEntries unused = UnusedEntries::zeroed);

private:
    bool flush();

    FileReplacement& output_;
    int width_;
    int height_;
    PcxWriteOptions options_;
    PcxRleState state_;
    std::vector<uint8_t> buffer_;
    int rows_written_ = 0;
    std::array<bool, 256> used_{};
};
