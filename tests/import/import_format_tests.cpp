// Every kind of scan the importer reads, made here by the libraries' own writers from one
// known picture, imported, read back by a plain PCX decoder and compared with the
// picture; then opened by tavro, whose screen must show the file's pixels and palette.
#include <png.h>
#include <tiffio.h>

#include <cstdlib>
#include <functional>
#include <optional>

#include "case_name.h"
#include "import_runner.h"

namespace {

// One row of the table. The test writes c.picture to disk with write, imports the result and
// judges it against that same picture, so the two must describe the same image. The helpers below
// fill the fields by position, so a field added or moved here has to be matched in each brace
// list; trailing fields left out keep their defaults.
struct FormatCase {
    std::string name;
    // The scan's name in the test's folder. It must differ from scan.pcx, the name the import
    // writes, so PCX scans are called old.pcx.
    std::string file;
    ScanPicture picture;
    // Makes the scan at the given path and returns false on failure. It runs in the test body, so
    // building the table touches no disk.
    std::function<bool(const std::string&, const ScanPicture&)> write;
    // Lossless files show every colour on the grid exactly and the rest within a grid
    // step; a lossy one keeps within these means and maxima of the difference.
    bool lossy = false;
    // The resolution expected in both header words of the imported file, not an instruction to the
    // writer. 300 is what the rows expect where the scan gives no usable resolution.
    int dpi = 300;
    // The most a component of a lossless file may be off: the grid step's rounding, or
    // more where off-grid colours share cells and a pixel is given the entry nearest
    // by CIEDE2000 rather than its own cell's.
    int worst = 3;
};

// googletest finds this through the argument's namespace, so it has to stay beside FormatCase.
// Without it a failing case would be printed as a dump of the object's bytes.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

FormatCase png(std::string name, std::vector<Rgba> colours, PngVariant variant, int dpi = 300)
{
    // A resolution set in the variant replaces the argument, so the PngResolution row needs its
    // 600 just once; 0 leaves the argument's 300.
    if (variant.dpi)
        dpi = variant.dpi;
    // The lambda copies variant because the row is used long after this call has returned. Leaving
    // out the last field keeps the limit of 3.
    return {std::move(name), "scan.png", known_picture(std::move(colours)),
            [variant](const std::string& path, const ScanPicture& p) { return write_png_scan(path, p, variant); },
            false, dpi};
}

// Unlike png() and pcx(), this does not look at the variant's resolution. A row that sets one must
// also pass the dpi it expects, which lets the two differ, as they do for centimetres or a missing
// unit.
FormatCase tiff(std::string name, std::vector<Rgba> colours, TiffVariant variant, bool lossy = false, int dpi = 300)
{
    // Lossy rows ask for the same 48, 32, 16 picture as jpeg(), since both are judged by the same
    // limits on mean and far-off components.
    return {std::move(name), "scan.tif",
            lossy ? known_picture(std::move(colours), 48, 32, 16) : known_picture(std::move(colours)),
            [variant](const std::string& path, const ScanPicture& p) { return write_tiff_scan(path, p, variant); },
            lossy, dpi};
}

// Rows made here are marked lossy. The resolution is not taken from the variant, so JpegResolution
// states 150 twice: once for the writer and once as the expected value.
FormatCase jpeg(std::string name, std::vector<Rgba> colours, JpegVariant variant, int dpi = 300)
{
    return {std::move(name), "scan.jpg", known_picture(std::move(colours), 48, 32, 16),
            [variant](const std::string& path, const ScanPicture& p) { return write_jpeg_scan(path, p, variant); },
            true, dpi};
}

FormatCase pcx(std::string name, std::vector<Rgba> colours, PcxVariant variant)
{
    // 0 in the variant means no resolution was asked for, and the row then expects 300.
    const int dpi = variant.dpi ? variant.dpi : 300;
    return {std::move(name), "old.pcx", known_picture(std::move(colours)),
            [variant](const std::string& path, const ScanPicture& p) { return write_pcx_scan(path, p, variant); },
            false, dpi};
}

// The bits are per plane, so a pixel has bits times planes: 8 and 3 give 24 bits, 1 and 4 give 16
// colours, as do 4 and 1 in packed form. Version, padding and the other fields keep their defaults
// until a row changes them.
PcxVariant pcx_of(PcxVariant::Kind kind, int bits, int planes)
{
    PcxVariant v;
    v.kind = kind;
    v.bits = bits;
    v.planes = planes;
    return v;
}

// The standard 16 colours a version 3 file, without a table of its own, is shown in.
std::vector<Rgba> ega_colours()
{
    std::vector<Rgba> colours;
    for (int k = 0; k < 16; ++k) {
        // Bit 3 of the index lifts the three components by 85, while bits 2, 1 and 0 switch red,
        // green and blue on at 170. Index 12 gives 255, 85, 85; the largest sum is 170 + 85 = 255,
        // which still fits a byte.
        const int bright = k & 8 ? 85 : 0;
        Rgba c = {static_cast<uint8_t>((k & 4 ? 170 : 0) + bright), static_cast<uint8_t>((k & 2 ? 170 : 0) + bright),
                  static_cast<uint8_t>((k & 1 ? 170 : 0) + bright), 255};
        // The rule alone would give 170, 170, 0 here. Index 14, the bright yellow, keeps its 255,
        // 255, 85.
        if (k == 6)
            c[1] = 85; // brown, not dark yellow
        colours.push_back(c);
    }
    return colours;
}

// The transparent colour of a tRNS chunk is the table's colour 1.
std::vector<Rgba> colour_1_clear(std::vector<Rgba> colours)
{
    // The list needs at least two colours. It is a copy, so the caller's own colours stay opaque
    // for the other rows.
    colours[1][3] = 0;
    return colours;
}

// Predictor 1 stores samples as they are; 2 stores each one's difference from its neighbour on the
// left, which the reader must add up again after unpacking.
TiffVariant rgb_tiff(int compression, int predictor = 1)
{
    TiffVariant v;
    v.compression = compression;
    v.predictor = predictor;
    return v;
}

// With MINISBLACK a sample of 0 is black, with MINISWHITE it is white. Both must import as the
// same picture, so a reader that ignores the tag shows a negative.
TiffVariant grey_tiff(int bits, int photometric = PHOTOMETRIC_MINISBLACK, int compression = COMPRESSION_NONE)
{
    TiffVariant v;
    v.bits = bits;
    v.photometric = photometric;
    v.compression = compression;
    return v;
}

std::vector<FormatCase> format_cases()
{
    // Shared by many rows. The helpers take their colours by value, so no row can alter what
    // another one gets.
    const auto colours = grid_colours(48);
    std::vector<FormatCase> cases = {
        png("PngGrey1", grey_levels(1), {PNG_COLOR_TYPE_GRAY, 1}),
        png("PngGrey2", grey_levels(2), {PNG_COLOR_TYPE_GRAY, 2}),
        png("PngGrey4", grey_levels(4), {PNG_COLOR_TYPE_GRAY, 4}),
        png("PngGrey8", grey_levels(8), {PNG_COLOR_TYPE_GRAY, 8}),
        png("PngGrey16", grey_levels(16), {PNG_COLOR_TYPE_GRAY, 16}),
        png("PngGreyTransparentLevel", colour_1_clear(grey_levels(8)), {PNG_COLOR_TYPE_GRAY, 8, false, true}),
        png("PngGreyAlpha8", with_alpha(grey_levels(8)), {PNG_COLOR_TYPE_GRAY_ALPHA, 8}),
        png("PngGreyAlpha16", with_alpha(grey_levels(8)), {PNG_COLOR_TYPE_GRAY_ALPHA, 16}),
        png("PngRgb8", colours, {PNG_COLOR_TYPE_RGB, 8}),
        png("PngRgb16", colours, {PNG_COLOR_TYPE_RGB, 16}),
        png("PngRgbTransparentColour", colour_1_clear(colours), {PNG_COLOR_TYPE_RGB, 8, false, true}),
        png("PngRgba8", with_alpha(colours), {PNG_COLOR_TYPE_RGB_ALPHA, 8}),
        png("PngRgba16", with_alpha(colours), {PNG_COLOR_TYPE_RGB_ALPHA, 16}),
        png("PngPalette1", grid_colours(2), {PNG_COLOR_TYPE_PALETTE, 1}),
        png("PngPalette2", grid_colours(4), {PNG_COLOR_TYPE_PALETTE, 2}),
        png("PngPalette4", grid_colours(16), {PNG_COLOR_TYPE_PALETTE, 4}),
        png("PngPalette8", colours, {PNG_COLOR_TYPE_PALETTE, 8}),
        // 238 colours off the grid, some sharing a cell, on a picture large enough to
        // use every one of them: some chosen colours end up used by no pixel.
        {"PngPalette8With238ColoursOffTheGrid", "scan.png", known_picture(byte_colours(238), 60, 68),
         [](const std::string& path, const ScanPicture& p) {
             // Written out instead of calling png(), which can set neither the picture's size nor
             // the limit on the worst error, here 8 instead of 3.
             return write_png_scan(path, p, {PNG_COLOR_TYPE_PALETTE, 8});
         },
         false, 300, 8},
        png("PngPaletteTransparentEntries", with_alpha(colours), {PNG_COLOR_TYPE_PALETTE, 8, false, true}),
        png("PngInterlacedRgb8", colours, {PNG_COLOR_TYPE_RGB, 8, true}),
        png("PngInterlacedPalette4", grid_colours(16), {PNG_COLOR_TYPE_PALETTE, 4, true}),
        png("PngInterlacedRgba16", with_alpha(colours), {PNG_COLOR_TYPE_RGB_ALPHA, 16, true}),
        png("PngGammaIgnored", colours, {PNG_COLOR_TYPE_RGB, 8, false, false, true}),
        png("PngResolution", colours, {PNG_COLOR_TYPE_RGB, 8, false, false, false, 600}),

        tiff("TiffRgbUncompressed", colours, rgb_tiff(COMPRESSION_NONE)),
        tiff("TiffRgbLzw", colours, rgb_tiff(COMPRESSION_LZW)),
        tiff("TiffRgbLzwPredictor", colours, rgb_tiff(COMPRESSION_LZW, 2)),
        tiff("TiffRgbDeflate", colours, rgb_tiff(COMPRESSION_ADOBE_DEFLATE, 2)),
        tiff("TiffRgbPackBits", colours, rgb_tiff(COMPRESSION_PACKBITS)),
        tiff("TiffRgbZstd", colours, rgb_tiff(COMPRESSION_ZSTD)),
        tiff("TiffRgbLzma", colours, rgb_tiff(COMPRESSION_LZMA)),
        tiff("TiffRgbJpeg", colours, rgb_tiff(COMPRESSION_JPEG), true),
        tiff("TiffYCbCrJpeg", colours, [] {
            // The lambda is called on the spot, so a variant that needs more than the helper's
            // arguments can still be built inside the list.
            TiffVariant v = rgb_tiff(COMPRESSION_JPEG);
            v.photometric = PHOTOMETRIC_YCBCR;
            return v;
        }(), true),
        tiff("TiffRgb16", colours, [] {
            TiffVariant v = rgb_tiff(COMPRESSION_LZW);
            v.bits = 16;
            return v;
        }()),
        tiff("TiffRgbUnassociatedAlpha", with_alpha(colours), [] {
            TiffVariant v = rgb_tiff(COMPRESSION_NONE);
            // Here the colour is stored as it is and the reader has to weigh it by alpha. At alpha
            // 128 a component of 200 is stored as 200 and comes to about 227 over white.
            v.alpha = true;
            return v;
        }()),
        tiff("TiffRgbAssociatedAlpha", with_alpha(colours), [] {
            TiffVariant v = rgb_tiff(COMPRESSION_NONE);
            v.alpha = true;
            // The stored colour is already multiplied by alpha: the same 200 at alpha 128 is
            // stored as about 100, and adding 127 of white gives the same 227. Multiplying again
            // would make it too dark.
            v.associated_alpha = true;
            return v;
        }()),
        tiff("TiffRgbSeparatePlanes", colours, [] {
            TiffVariant v = rgb_tiff(COMPRESSION_LZW);
            // Red, green and blue then lie in strips of their own and must be brought together
            // again for each pixel.
            v.separate_planes = true;
            return v;
        }()),
        tiff("TiffRgbTiles", colours, [] {
            TiffVariant v = rgb_tiff(COMPRESSION_LZW);
            // TIFF wants tile sides in multiples of 16, so this is the smallest tile. Tiles at the
            // right and bottom edges are stored in full even where the picture ends inside them.
            v.tile = 16;
            return v;
        }()),
        tiff("TiffRgbTilesSeparatePlanes", colours, [] {
            TiffVariant v = rgb_tiff(COMPRESSION_ADOBE_DEFLATE);
            v.tile = 16;
            v.separate_planes = true;
            return v;
        }()),
        tiff("TiffRgbOneStrip", colours, [] {
            TiffVariant v = rgb_tiff(COMPRESSION_LZW);
            v.rows_per_strip = 23;
            return v;
        }()),
        tiff("TiffRgbStripsOfFiveRows", colours, [] {
            TiffVariant v = rgb_tiff(COMPRESSION_PACKBITS);
            // Each strip is compressed on its own, so unpacking starts afresh every five rows.
            v.rows_per_strip = 5;
            return v;
        }()),
        tiff("TiffCmyk", colours, [] {
            TiffVariant v = rgb_tiff(COMPRESSION_LZW);
            // Samples are amounts of ink, where 0 is none: white is four zeros, the reverse of
            // RGB.
            v.photometric = PHOTOMETRIC_SEPARATED;
            return v;
        }()),
        tiff("TiffGrey8", grey_levels(8), grey_tiff(8)),
        tiff("TiffGrey8MinIsWhite", grey_levels(8), grey_tiff(8, PHOTOMETRIC_MINISWHITE, COMPRESSION_LZW)),
        tiff("TiffGrey16", grey_levels(16), grey_tiff(16, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE)),
        tiff("TiffGrey4", grey_levels(4), grey_tiff(4)),
        tiff("TiffGrey16Tiles", grey_levels(16), [] {
            TiffVariant v = grey_tiff(16);
            v.tile = 16;
            return v;
        }()),
        tiff("TiffBilevel", grey_levels(1), grey_tiff(1, PHOTOMETRIC_MINISWHITE)),
        tiff("TiffBilevelPackBits", grey_levels(1), grey_tiff(1, PHOTOMETRIC_MINISWHITE, COMPRESSION_PACKBITS)),
        tiff("TiffBilevelCcittRle", grey_levels(1), grey_tiff(1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTRLE)),
        tiff("TiffBilevelCcittGroup3", grey_levels(1), grey_tiff(1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3)),
        tiff("TiffBilevelCcittGroup4", grey_levels(1), grey_tiff(1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4)),
        tiff("TiffBilevelMinIsBlackCcittGroup4", grey_levels(1),
             grey_tiff(1, PHOTOMETRIC_MINISBLACK, COMPRESSION_CCITTFAX4)),
        tiff("TiffPalette8", colours, [] {
            TiffVariant v = rgb_tiff(COMPRESSION_LZW);
            // Samples become indexes into the file's colour map, whose components TIFF stores in
            // 16 bits.
            v.photometric = PHOTOMETRIC_PALETTE;
            return v;
        }()),
        tiff("TiffPalette4", grid_colours(16), [] {
            TiffVariant v = rgb_tiff(COMPRESSION_PACKBITS);
            v.photometric = PHOTOMETRIC_PALETTE;
            v.bits = 4;
            return v;
        }()),
        tiff("TiffSecondPageIgnored", colours, [] {
            TiffVariant v = rgb_tiff(COMPRESSION_LZW);
            // The row still expects a single scan.pcx that shows c.picture.
            v.pages = 2;
            return v;
        }()),
        tiff("TiffResolutionPerInch", colours, [] {
            TiffVariant v = rgb_tiff(COMPRESSION_NONE);
            v.resolution = 400;
            return v;
        }(), false, 400),
        tiff("TiffResolutionPerCentimetre", colours, [] {
            TiffVariant v = rgb_tiff(COMPRESSION_NONE);
            // 118.11 dots per centimetre times 2.54 is 299.9994, so the result must be rounded to
            // give the expected 300; cutting off the fraction would give 299.
            v.resolution = 118.11f;
            v.resolution_unit = RESUNIT_CENTIMETER;
            return v;
        }(), false, 300),
        tiff("TiffResolutionWithoutUnit", colours, [] {
            TiffVariant v = rgb_tiff(COMPRESSION_NONE);
            // Without a unit the two resolutions tell just the shape of a pixel, so 72 must not be
            // taken as dots per inch and 300 is expected.
            v.resolution = 72;
            v.resolution_unit = RESUNIT_NONE;
            return v;
        }(), false, 300),

        pcx("Pcx24BitsInThreePlanes", colours, pcx_of(PcxVariant::rgb, 8, 3)),
        pcx("Pcx24BitsRunsAcrossPlanes", colours, [] {
            PcxVariant v = pcx_of(PcxVariant::rgb, 8, 3);
            // A run may go on from the end of one plane into the next, so a reader that starts a
            // new run at each plane would lose its place.
            v.runs_across_planes = true;
            v.padding = 1;
            return v;
        }()),
        pcx("Pcx256ColoursPaletteBlock", colours, pcx_of(PcxVariant::indexed, 8, 1)),
        pcx("Pcx256GreysWithoutPaletteBlock", grey_levels(8), pcx_of(PcxVariant::grey, 8, 1)),
        pcx("PcxBlackAndWhite", grey_levels(1), pcx_of(PcxVariant::black_and_white, 1, 1)),
        pcx("Pcx16ColoursInFourPlanes", grid_colours(16), pcx_of(PcxVariant::indexed, 1, 4)),
        pcx("Pcx8ColoursInThreePlanes", grid_colours(8), pcx_of(PcxVariant::indexed, 1, 3)),
        pcx("Pcx4ColoursInTwoPlanes", grid_colours(4), pcx_of(PcxVariant::indexed, 1, 2)),
        pcx("Pcx16ColoursPacked", grid_colours(16), pcx_of(PcxVariant::indexed, 4, 1)),
        pcx("Pcx4ColoursPacked", grid_colours(4), pcx_of(PcxVariant::indexed, 2, 1)),
        pcx("PcxVersion3StandardColours", ega_colours(), [] {
            PcxVariant v = pcx_of(PcxVariant::indexed, 1, 4);
            v.version = 3;
            v.padding = 3;
            return v;
        }()),
        pcx("PcxResolution", colours, [] {
            PcxVariant v = pcx_of(PcxVariant::rgb, 8, 3);
            v.dpi = 150;
            return v;
        }()),

        jpeg("JpegColour", colours, {}),
        jpeg("JpegGrey", grey_levels(8), {true}),
        jpeg("JpegProgressive", colours, {false, true}),
        jpeg("JpegProgressiveGrey", grey_levels(8), {true, true}),
        jpeg("JpegCmyk", colours, {false, false, true}),
        jpeg("JpegResolution", colours, {false, false, false, 95, 150}, 150),
    };
    return cases;
}

// Adds the table's row to the ImportRun fixture, which the Pillow test further down uses without a
// parameter.
class ImportedFormats : public ImportRun, public testing::WithParamInterface<FormatCase> {};

TEST_P(ImportedFormats, ShowTheKnownPictureAndOpenInTavro)
{
    const FormatCase& c = GetParam();
    // The checks that stop the test are those whose failure would leave later steps with nothing
    // valid to read; the others let it go on and report more.
    ASSERT_TRUE(c.write(path(c.file), c.picture));
    const RunResult r = import(c.file + " scan.pcx");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The import may leave nothing behind but its result. This has to be checked before tavro
    // runs, since that adds shot.png to the folder.
    EXPECT_EQ(names(), (std::set<std::string>{c.file, "scan.pcx"}));

    const std::vector<uint8_t> bytes = read_bytes(path("scan.pcx"));
    const PlainPcx file = plain_decode(bytes);
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(bytes[1], 5);  // version
    EXPECT_EQ(bytes[2], 1);  // run-length encoded
    EXPECT_EQ(bytes[3], 8);  // bits per pixel
    EXPECT_EQ(bytes[65], 1); // planes
    EXPECT_EQ(file.width, c.picture.width);
    EXPECT_EQ(file.height, c.picture.height);
    // A PCX line takes an even number of bytes: a width of 47 needs 48, a width of 48 stays as it
    // is.
    EXPECT_EQ(file.bytes_per_line, c.picture.width + c.picture.width % 2);
    // Bytes 12 and 14 hold the horizontal and the vertical resolution, and both must agree with
    // the row.
    EXPECT_EQ(plain_word(bytes, 12), c.dpi);
    EXPECT_EQ(plain_word(bytes, 14), c.dpi);
    if (!c.lossy) {
        EXPECT_TRUE(palette_on_the_grid(file));
    }
    // The header's 16-colour palette is the first 16 entries of the palette block.
    EXPECT_TRUE(std::equal(bytes.begin() + 16, bytes.begin() + 64, file.palette.begin()));

    // PCX has no transparency, so the picture is flattened onto white before it is compared.
    const std::vector<uint8_t> truth = c.picture.over_white();
    const std::vector<uint8_t> shown = shown_rgb(file);
    // The loop indexes shown by the length of truth, so unequal sizes must stop the test here.
    ASSERT_EQ(shown.size(), truth.size());
    int64_t total_error = 0;
    int worst = 0;
    size_t exact_misses = 0;
    size_t far_off = 0;
    for (size_t i = 0; i < truth.size(); ++i) {
        // Counted for each colour component, not for each pixel, so the limits below are also per
        // component.
        const int error = std::abs(int{shown[i]} - int{truth[i]});
        total_error += error;
        worst = std::max(worst, error);
        far_off += error > 24;
        // A component that lies on the grid has to come out exactly, even though an error of 1
        // would pass the limit on the worst one.
        if (!c.lossy && on_the_grid(truth[i]) && shown[i] != grid_value(truth[i]))
            ++exact_misses;
    }
    if (c.lossy) {
        // JPEG at quality 95 over blocks of one colour, then a palette on the grid; the
        // colour is smoothed across the blocks' edges.
        EXPECT_LE(static_cast<double>(total_error) / static_cast<double>(truth.size()), 3.0);
        // At most one component in twenty may be off by more than 24: for 4608 components that is
        // 230. This leaves room for the smoothed edges, while the mean above catches a shift of
        // the whole picture.
        EXPECT_LE(far_off, truth.size() / 20);
    } else {
        EXPECT_EQ(exact_misses, 0u);
        // Covers the components off the grid as well: 3 for most rows, 8 for the one with 238
        // colours.
        EXPECT_LE(worst, c.worst);
    }

    // tavro opens it: its screen holds the file's pixels at zoom 1 and its palette.
    const RunResult shown_by_tavro = run("", "scan.pcx", TAVRO_START + "screenshot shot.png\n" + TAVRO_END);
    ASSERT_EQ(shown_by_tavro.status, 0) << shown_by_tavro.out << shown_by_tavro.err;
    const PngFrame frame = read_png_frame(path("shot.png"));
    ASSERT_TRUE(frame.ok);
    // The loop below reads 256 entries without a check of its own.
    ASSERT_EQ(frame.palette.size(), 256u);
    // Dividing by 4 keeps the upper six bits of a component, so 255 becomes 63 and 130 becomes 32,
    // and widened() takes that back to a byte. The screen's palette is therefore compared at six
    // bits of precision, not with the file's bytes as they are.
    for (size_t i = 0; i < 256; ++i)
        EXPECT_EQ(frame.palette[i], (std::array<uint8_t, 3>{widened(file.palette[3 * i] / 4u),
                                                            widened(file.palette[3 * i + 1] / 4u),
                                                            widened(file.palette[3 * i + 2] / 4u)}))
            << "entry " << i;
    // Counted and checked once, so a wrong screen gives one failure with a number instead of one
    // for each pixel.
    size_t screen_misses = 0;
    // Palette indexes are compared here, not colours, so two entries of the same colour still
    // count as different. The picture is expected at the screen's top left corner.
    for (int y = 0; y < file.height; ++y)
        for (int x = 0; x < file.width; ++x)
            screen_misses += frame.at(x, y) != file.pixels[static_cast<size_t>(y) * file.width + x];
    EXPECT_EQ(screen_misses, 0u);
}

// googletest needs the generated names to be unique and made of letters, digits and underscores,
// which limits what a new row may be called.
INSTANTIATE_TEST_SUITE_P(Table, ImportedFormats, testing::ValuesIn(format_cases()),
                         case_name<FormatCase>);

}  // namespace

namespace {

// PCX files written by another program: Pillow saves the known picture in each of the
// modes it writes as PCX (black and white, grey, 256 colours, 24-bit) and dumps its own
// reading of each file; the import must show what Pillow shows, to the grid step.
TEST_F(ImportRun, PcxFilesWrittenByPillowShowWhatPillowReadsInThem)
{
    // Asks the same interpreter that runs the script below, so another Python on the path cannot
    // give a misleading answer.
    if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0)
        GTEST_SKIP() << "Debian's python3-pil is not installed (scripts/install-deps.sh --test)";
    const ScanPicture picture = known_picture(grid_colours(48));
    ASSERT_TRUE(write_png_scan(path("known.png"), picture, {}));
    // The conversion to modes 1 and P changes the colours and may dither them, so the known
    // picture is no use as the truth. The script reads each saved file back and dumps it as RGB
    // bytes, three to a pixel, the layout shown_rgb() is compared in.
    const std::string script = "from PIL import Image\n"
                               "known = Image.open('known.png')\n"
                               "for mode in ('1', 'L', 'P', 'RGB'):\n"
                               "    known.convert(mode).save(mode + '.pcx')\n"
                               "    shown = Image.open(mode + '.pcx').convert('RGB')\n"
                               "    open(mode + '.rgb', 'wb').write(shown.tobytes())\n";
    write("write.py", script);
    // The script opens and saves by bare file names, so it has to be started in the test's folder.
    ASSERT_EQ(std::system(("cd '" + folder.string() + "' && /usr/bin/python3 write.py").c_str()), 0);
    // A std::string, not a plain literal, because the file names are built with + below.
    for (const std::string mode : {"1", "L", "P", "RGB"}) {
        SCOPED_TRACE(mode);
        // The four passes write the same out.pcx, so from the second one on the import has to
        // replace an existing file.
        const RunResult r = import(mode + ".pcx out.pcx");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<uint8_t> truth = read_bytes(path(mode + ".rgb"));
        // This pcx() takes a file name and returns the decoded file; it is not the helper above
        // that builds a table row.
        const PlainPcx file = pcx("out.pcx");
        ASSERT_TRUE(file.ok);
        const std::vector<uint8_t> shown = shown_rgb(file);
        ASSERT_EQ(shown.size(), truth.size());
        int worst = 0;
        for (size_t i = 0; i < truth.size(); ++i)
            worst = std::max(worst, std::abs(int{shown[i]} - int{truth[i]}));
        EXPECT_LE(worst, 3);
    }
}

}  // namespace
