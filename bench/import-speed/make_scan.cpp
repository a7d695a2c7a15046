// A large map-like scan for the importer's speed benchmark, written row by row through the
// libraries' own writers so that it never sits whole in memory:
//   import_bench_scan WIDTH HEIGHT OUT.png|OUT.tif [none|lzw] [SHEET]
// SHEET k is the k-th sheet of a series, the map to the east of sheet k - 1: the same
// legend, other regions.
// Regions in a dozen legend colours, contour and road lines, a grid, and scanner noise:
// tens of thousands of distinct colours, as a real 300 dpi map scan has.
#include <png.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint8_t LEGEND[][3] = {
    {236, 228, 196}, {200, 226, 170}, {170, 208, 140}, {120, 180, 110}, {250, 240, 150}, {240, 200, 160},
    {200, 220, 240}, {160, 196, 230}, {230, 180, 200}, {210, 210, 210}, {250, 250, 240}, {190, 170, 140},
};
constexpr int LEGEND_COUNT = sizeof LEGEND / sizeof LEGEND[0];
// Spacing of the region centres, one to a cell. At 256, one byte of the hash covers a whole cell
// in each direction.
constexpr int CELL = 256;

// Integer hash standing in for a random generator: the same input gives the same value on every
// run, so the scan is reproducible. The shifts and odd multipliers can all be undone, so different
// inputs never collide; 0 stays 0.
uint32_t mix(uint32_t v)
{
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
}

// The region of a pixel: the nearest of jittered cell centres, so borders wander.
int region(int x, int y, int& border)
{
    const int cx = x / CELL;
    const int cy = y / CELL;
    int64_t best = INT64_MAX;
    int64_t second = INT64_MAX;
    int best_colour = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            // The hash depends only on the cell's coordinates, so every pixel and row agrees on a
            // centre without anything being stored. Its low byte places the centre in x, the next
            // byte in y, and the bits from 16 up choose the colour. Cells beside the image have
            // index -1, which the cast wraps to a valid unsigned value.
            const auto h = mix(static_cast<uint32_t>((cx + dx) * 7919 + (cy + dy) * 104729));
            const int px = (cx + dx) * CELL + static_cast<int>(h % CELL);
            const int py = (cy + dy) * CELL + static_cast<int>((h >> 8) % CELL);
            const int64_t d = int64_t{px - x} * (px - x) + int64_t{py - y} * (py - y);
            if (d < best) {
                // The former nearest centre becomes the runner-up, which the border measure needs.
                second = best;
                best = d;
                best_colour = static_cast<int>((h >> 16) % LEGEND_COUNT);
            } else if (d < second) {
                second = d;
            }
        }
    // The gap between the two squared distances, 0 where both centres are equally near and growing
    // inwards: 10000 against 10400 gives 400. Neighbouring regions may share a colour and still
    // get an outline between them.
    border = static_cast<int>(second - best);
    return best_colour;
}

int sheet_offset = 0;  // x of the sheet's left edge on the whole series' map

void make_row(int y, int width, std::vector<uint8_t>& row)
{
    for (int sheet_x = 0; sheet_x < width; ++sheet_x) {
        const int x = sheet_x + sheet_offset;
        int border = 0;
        const uint8_t* colour = LEGEND[region(x, y, border)];
        int rgb[3] = {colour[0], colour[1], colour[2]};
        if (border < 600) { // a region's outline, anti-aliased by its distance
            const int dark = 600 - border;
            for (int& c : rgb)
                c = c - (c - 60) * dark / 600;
        }
        if ((x + 2 * y) % 173 < 2 || (3 * x - y + 100000) % 211 < 2) { // roads and contours
            rgb[0] = 170;
            rgb[1] = 90;
            rgb[2] = 40;
        }
        if (x % 1200 < 2 || y % 1200 < 2) { // the grid
            rgb[0] = rgb[1] = rgb[2] = 40;
        }
        const uint32_t noise = mix(static_cast<uint32_t>(y) * 40503u + static_cast<uint32_t>(x));
        for (int c = 0; c < 3; ++c) {
            const int v = rgb[c] + static_cast<int>((noise >> (8 * c)) % 9) - 4;
            row[static_cast<size_t>(sheet_x) * 3 + static_cast<size_t>(c)] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
}

bool write_png(const char* path, int width, int height)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error in a later call by jumping back to this point, which then returns
    // false.
    if (setjmp(png_jmpbuf(png))) {
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The unit is pixels per metre: 300 / 0.0254 is about 11811.
    png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER); // 300 dpi
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        make_row(y, width, row);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // fclose writes out what is still buffered, so a full disk may show only in its result.
    return std::fclose(file) == 0;
}

bool write_tiff(const char* path, int width, int height, bool lzw)
{
    TIFF* tiff = TIFFOpen(path, "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, lzw ? COMPRESSION_LZW : COMPRESSION_NONE);
    // Predictor 2 stores each sample as the difference from its left neighbour, which helps LZW on
    // smooth areas. The tag belongs to the codec, so the compression has to be set first.
    if (lzw)
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, 2);
    // Passing 0 lets libtiff choose the strip height from the row size, so the dimensions and
    // sample layout are set before it.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0f);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    bool ok = true;
    // Stops at the first row that fails; the file is closed either way.
    for (int y = 0; y < height && ok; ++y) {
        make_row(y, width, row);
        ok = TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) >= 0;
    }
    TIFFClose(tiff);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT OUT.png|OUT.tif [none|lzw] [SHEET]\n", argv[0]);
        return 1;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const std::string out = argv[3];
    if (argc > 5)
        sheet_offset = std::atoi(argv[5]) * width;
    const bool ok = out.ends_with(".png") ? write_png(argv[3], width, height)
                                          : write_tiff(argv[3], width, height, argc > 4 && std::string(argv[4]) == "lzw");
    if (!ok)
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
    return ok ? 0 : 1;
}
