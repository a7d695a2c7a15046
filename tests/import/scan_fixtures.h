#pragma once
// Scans for the importer's tests, written by the libraries' own writers (libpng,
// libtiff, libjpeg; PCX by hand) from one known picture: a few dozen colours (or grey levels) in
// blocks and stripes, so that runs, odd sizes and partial tiles all occur. Each
// fixture comes with the R, G, B a plain reader of its format shows, laid over white.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One colour of a picture: 8-bit R, G, B and alpha (255 opaque).
using Rgba = std::array<uint8_t, 4>;

struct ScanPicture {
    int width = 37;
    int height = 23;
    std::vector<Rgba> colours; // the table the pixels index
    std::vector<int> index;    // width * height entries into colours

    const Rgba& at(int x, int y) const { return colours[static_cast<size_t>(index[static_cast<size_t>(y) * width + x])]; }
    // The picture as R, G, B laid over white: what the import should reproduce.
    std::vector<uint8_t> over_white() const;
};

// Colour tables: `count` distinct colours (up to 64), every component a multiple of 4.
std::vector<Rgba> grid_colours(int count);
// `count` distinct colours (up to 256) of any byte values, as a palette PNG of a scan
// holds them: most lie off the grid, and several may share a grid cell.
std::vector<Rgba> byte_colours(int count);
// The 2^bits grey levels of a depth (k * 255 / (2^bits - 1)); 64 levels on the grid
// for 8 and 16 bits.
std::vector<Rgba> grey_levels(int bits);
// `colours` with alpha 255, 0, 128 and 40 in turn.
std::vector<Rgba> with_alpha(std::vector<Rgba> colours);

// The known picture over a table of colours, `width` x `height`: narrow blocks and
// stripes, or with `block` squares of one colour each (for lossy files, whose colour is
// kept at half resolution).
ScanPicture known_picture(std::vector<Rgba> colours, int width = 37, int height = 23, int block = 0);

// A picture of many colours (one for each pixel) in 4 x 4 blocks; `seed` shifts the
// blocks' colours, so that each seed gives a sheet of its own.
ScanPicture sweep(int width, int height, int seed);

struct PngVariant {
    int colour_type = 2; // PNG_COLOR_TYPE_*: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bit_depth = 8;
    bool interlaced = false;
    bool transparent_colour = false; // a tRNS chunk: the picture's colour 1 transparent
    bool gamma = false;              // a gAMA chunk of 1/1.8, to be ignored
    int dpi = 0;                     // a pHYs chunk when not 0
};
bool write_png_scan(const std::string& path, const ScanPicture& picture, const PngVariant& variant);

struct TiffVariant {
    int bits = 8;
    int photometric = 2; // PHOTOMETRIC_*: 0 min-is-white, 1 min-is-black, 2 RGB, 3 palette, 5 CMYK, 6 YCbCr
    int compression = 1; // COMPRESSION_*
    int predictor = 1;
    bool alpha = false;  // a fourth sample of unassociated alpha
    bool associated_alpha = false;
    bool separate_planes = false;
    int tile = 0;            // tile width and height when not 0
    int rows_per_strip = 0;  // 0: libtiff's default
    int pages = 1;
    float resolution = 0;    // with unit
    int resolution_unit = 2; // RESUNIT_INCH
};
bool write_tiff_scan(const std::string& path, const ScanPicture& picture, const TiffVariant& variant);

struct JpegVariant {
    bool grey = false;
    bool progressive = false;
    bool cmyk = false;  // Adobe-style inverted CMYK
    int quality = 95;
    int dpi = 0;        // JFIF density in dots per inch when not 0
};
bool write_jpeg_scan(const std::string& path, const ScanPicture& picture, const JpegVariant& variant);

// PCX files of the kinds other programs write, encoded here packet by packet: the colour
// table is the picture's (in the header for 16 colours or fewer, in the block at the end
// for 256), or R, G and B in planes of their own, or grey bytes, or one bit of white.
struct PcxVariant {
    enum Kind { rgb, indexed, grey, black_and_white };
    Kind kind = rgb;
    int bits = 8;
    int planes = 3;
    int version = 5;                 // 3: no colours in the header
    bool runs_across_planes = false; // one run may carry from a plane into the next
    int padding = 0;                 // bytes per line beyond the least, per plane
    int dpi = 0;                     // both header fields when not 0
};
std::vector<uint8_t> pcx_scan_bytes(const ScanPicture& picture, const PcxVariant& variant);
bool write_pcx_scan(const std::string& path, const ScanPicture& picture, const PcxVariant& variant);

std::vector<uint8_t> read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
