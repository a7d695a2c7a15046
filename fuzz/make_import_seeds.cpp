// Writes the seed corpus of the import_scan target: small scans of each format and
// variant, made by the libraries' own writers, and a few cut short.
//   tavro_fuzz_import_seeds FOLDER
#include <png.h>
#include <tiffio.h>

#include <filesystem>
#include <string>

#include "scan_fixtures.h"

// Every writer's answer is gathered with &=, which does not short-circuit, so one failed seed does
// not keep the later ones from being written; the exit code then reports it.
int main(int argc, char** argv)
{
    if (argc != 2)
        return 1;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const auto at = [&](const std::string& name) { return (folder / name).string(); };
    // Neither 9 nor 7 is a multiple of 8, so rows of one-bit pixels end inside a byte and leave
    // spare bits to be skipped.
    const ScanPicture colours = known_picture(grid_colours(12), 9, 7);
    const ScanPicture clear = known_picture(with_alpha(grid_colours(12)), 9, 7);
    const ScanPicture grey = known_picture(grey_levels(1), 9, 7);
    bool ok = write_png_scan(at("png-rgb8"), colours, {PNG_COLOR_TYPE_RGB, 8});
    ok &= write_png_scan(at("png-palette4-interlaced"), colours, {PNG_COLOR_TYPE_PALETTE, 4, true, true});
    ok &= write_png_scan(at("png-rgba16"), clear, {PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false, true, 300});
    ok &= write_png_scan(at("png-grey1"), grey, {PNG_COLOR_TYPE_GRAY, 1});
    TiffVariant lzw;
    lzw.compression = COMPRESSION_LZW;
    lzw.resolution = 300;
    ok &= write_tiff_scan(at("tiff-rgb-lzw"), colours, lzw);
    TiffVariant tiles;
    // One 16 x 16 tile is larger than the whole picture, so part of it lies outside and has to be
    // left out by a reader.
    tiles.tile = 16;
    tiles.bits = 16;
    ok &= write_tiff_scan(at("tiff-rgb16-tiles"), colours, tiles);
    TiffVariant fax;
    // CCITT Group 4 codes bilevel images only, hence one bit a sample.
    fax.bits = 1;
    fax.photometric = PHOTOMETRIC_MINISWHITE;
    fax.compression = COMPRESSION_CCITTFAX4;
    ok &= write_tiff_scan(at("tiff-bilevel-g4"), grey, fax);
    TiffVariant palette;
    palette.photometric = PHOTOMETRIC_PALETTE;
    palette.compression = COMPRESSION_PACKBITS;
    ok &= write_tiff_scan(at("tiff-palette"), colours, palette);
    TiffVariant planes;
    planes.separate_planes = true;
    planes.alpha = true;
    ok &= write_tiff_scan(at("tiff-rgba-planes"), clear, planes);
    TiffVariant ycbcr;
    ycbcr.photometric = PHOTOMETRIC_YCBCR;
    ycbcr.compression = COMPRESSION_JPEG;
    ok &= write_tiff_scan(at("tiff-ycbcr-jpeg"), colours, ycbcr);
    ok &= write_jpeg_scan(at("jpeg-colour"), colours, {false, false, false, 75, 300});
    ok &= write_jpeg_scan(at("jpeg-progressive"), colours, {false, true, false, 75});
    ok &= write_jpeg_scan(at("jpeg-grey"), known_picture(grey_levels(8), 9, 7), {true, false, false, 75});
    ok &= write_jpeg_scan(at("jpeg-cmyk"), colours, {false, false, true, 75});
    PcxVariant indexed;
    indexed.kind = PcxVariant::indexed;
    indexed.planes = 1;
    ok &= write_pcx_scan(at("pcx-rgb24"), colours, {});
    ok &= write_pcx_scan(at("pcx-palette8"), colours, indexed);
    // The same variant is changed step by step, so the order of these calls matters: four planes
    // of one bit give 16 colours, and below, one plane of two bits gives 4, which is why that
    // picture is made from grid_colours(4).
    indexed.bits = 1;
    indexed.planes = 4;
    ok &= write_pcx_scan(at("pcx-planes4"), colours, indexed);
    indexed.bits = 2;
    indexed.planes = 1;
    ok &= write_pcx_scan(at("pcx-packed2"), known_picture(grid_colours(4), 9, 7), indexed);
    PcxVariant black_and_white;
    black_and_white.kind = PcxVariant::black_and_white;
    black_and_white.bits = 1;
    black_and_white.planes = 1;
    ok &= write_pcx_scan(at("pcx-black-and-white"), grey, black_and_white);
    // These names must be among those written above, as the files are read back. Two thirds are
    // kept, 200 bytes of 300 for example, and saved under a new name so that the whole scan stays
    // in the corpus too.
    for (const char* name : {"png-rgb8", "tiff-rgb-lzw", "jpeg-colour", "pcx-rgb24"}) {
        std::vector<uint8_t> bytes = read_bytes(at(name));
        bytes.resize(bytes.size() * 2 / 3);
        write_bytes(at(std::string(name) + "-cut"), bytes);
    }
    return ok ? 0 : 1;
}
