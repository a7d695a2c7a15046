// Writer for 256-colour run-length encoded PCX files: the 128-byte header, the encoded
// scan lines and the palette block at the end. Options reach the unusual corners of the
// format (odd line lengths, runs across rows, 6-bit palettes) so that the reader can be
// tested against files made here.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr int PCX_HEADER_SIZE = 128;
constexpr int PCX_PALETTE_BLOCK_SIZE = 769; // marker byte + 256 * (R, G, B)
constexpr int PCX_MAX_RUN = 63;
constexpr int PCX_MAX_FIELD = 0xFFFF; // every header number is a 16-bit word

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;        // width * height palette indices, row-major
    std::array<uint8_t, 768> palette{}; // 8-bit R, G, B per index
};

struct PcxWriteOptions {
    int version = 5;
    int bytes_per_line = 0;       // 0: width rounded up to even
    uint8_t padding_value = 0;    // fills a scan line past the last pixel
    bool runs_cross_rows = false; // let a run go on past a row's end into the next row
    bool include_palette = true;  // the 769-byte palette block at the end
    uint8_t palette_marker = 12;  // 10 writes the palette as 6-bit values (each >> 2); others as given
    int xmin = 0;
    int ymin = 0; // header origin; xmax/ymax follow from the size
    int hdpi = 300;
    int vdpi = 300;
    std::array<uint8_t, 48> header_palette{}; // the 16-colour palette inside the header
};

// The decoded scan line length these options give for `width` pixels.
int pcx_bytes_per_line(int width, const PcxWriteOptions& options);

// Whether an image of this size can be written with these options: positive size, every
// header field within 16 bits, a scan line at least as long as a row of pixels.
bool pcx_layout_valid(int width, int height, const PcxWriteOptions& options);

// The header for a valid layout.
std::array<uint8_t, PCX_HEADER_SIZE> make_pcx_header(int width, int height, const PcxWriteOptions& options);

// Run-length encoder state carried from one row to the next; only runs_cross_rows lets a
// run survive a row's end.
struct PcxRleState {
    uint8_t value = 0;
    int length = 0;
};

// Appends one row (its pixels, then padding up to the scan line length) to `out`.
void pcx_encode_row(PcxRleState& state, std::span<const uint8_t> row, const PcxWriteOptions& options,
                    std::vector<uint8_t>& out);

// Writes out a run still open after the last row.
void pcx_finish_rows(PcxRleState& state, std::vector<uint8_t>& out);

// Appends the palette block if the options ask for one.
void append_pcx_palette(const std::array<uint8_t, 768>& palette, const PcxWriteOptions& options,
                        std::vector<uint8_t>& out);

// The whole file; empty when the layout is invalid or the pixel count does not match.
std::vector<uint8_t> encode_pcx(const IndexedImage& image, const PcxWriteOptions& options = {});

// Writes encode_pcx(image, options) to `path`; false (and no file left behind) on failure.
bool write_pcx_file(const std::string& path, const IndexedImage& image, const PcxWriteOptions& options = {});

// Removes a partly written output file after a failed write. Anything that is not a regular
// file (a device such as /dev/full, a pipe) is left alone.
void discard_partial_file(const std::string& path);
