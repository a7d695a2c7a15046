// The row source itself, in the test's process: 16-bit samples rounded and alpha laid
// over white to the values worked out by hand, and the same rows whatever the strips
// asked for and after a rewind.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <filesystem>

#include "case_name.h"
#include "scan_fixtures.h"
#include "scan_reader.h"

namespace fs = std::filesystem;

namespace {

// The process id in the folder's name keeps test programs running side by side out of each other's
// files. The folder is created again on each call, since discard may have removed it along with an
// earlier test's last file.
fs::path scratch(const std::string& name)
{
    const fs::path folder = fs::temp_directory_path() / ("tavro-scan-reader-" + std::to_string(getpid()));
    fs::create_directories(folder);
    return folder / name;
}

// Removes a scratch file, and its folder once empty.
void discard(const fs::path& path)
{
    std::error_code error;
    fs::remove(path, error);
    // Removing a folder that still holds files fails, and the error code takes that failure in
    // place of an exception. So discarding rgb16.tif leaves the folder standing for grey16.tif.
    fs::remove(path.parent_path(), error);
}

// Every row of the scan, `strip` rows at a time.
std::vector<uint8_t> all_rows(ScanReader& scan, int strip)
{
    const size_t row_bytes = static_cast<size_t>(scan.info().width) * 3;
    std::vector<uint8_t> rows;
    std::vector<uint8_t> buffer(row_bytes * static_cast<size_t>(strip));
    for (;;) {
        // The count returned steers the loop: above 0 is rows delivered, 0 the end, below 0 a
        // failure, which marks the test failed but still hands back the rows gathered so far. The
        // scan is left at its end, so a second pass needs a rewind first.
        const int got = scan.read_rows(buffer, strip);
        EXPECT_GE(got, 0) << scan.error().detail;
        if (got <= 0)
            break;
        // Only the rows just delivered are copied. After a short last strip the rest of the buffer
        // still holds bytes of the strip before it.
        rows.insert(rows.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(row_bytes * got));
    }
    return rows;
}

// Returns null after a failed open, because a fatal assertion cannot be used in a function that
// returns a value. Callers therefore assert the result themselves before using it.
std::unique_ptr<ScanReader> opened(const fs::path& path)
{
    ScanError error;
    auto scan = open_scan(path.string(), error);
    EXPECT_TRUE(scan) << error.detail;
    return scan;
}

// One colour fills the whole picture, so a single expected triple does for every pixel. The name
// also serves as the scratch file's name.
struct PixelCase {
    std::string name;
    std::function<bool(const std::string&, const ScanPicture&)> write;
    Rgba colour;
    std::array<uint8_t, 3> shown; // worked out by hand
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints.
void PrintTo(const PixelCase& c, std::ostream* out) { *out << c.name; }

class ScanPixels : public testing::TestWithParam<PixelCase> {};

TEST_P(ScanPixels, ComeOutAsWorkedOutByHand)
{
    const PixelCase& c = GetParam();
    const fs::path path = scratch(c.name);
    ASSERT_TRUE(c.write(path.string(), known_picture({c.colour}, 5, 3)));
    const auto scan = opened(path);
    ASSERT_TRUE(scan);
    // Three rows taken two at a time make a full strip and then a short one.
    const std::vector<uint8_t> rows = all_rows(*scan, 2);
    ASSERT_EQ(rows.size(), 5u * 3 * 3);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], c.shown[i % 3]) << "byte " << i;
    discard(path);
}

// A 16-bit sample of 0x03FF is 1023 / 257 = 3.98: 4 by rounding, 3 by the high byte.
// Alpha 128 over white: (c * 128 + 255 * 127 + 127) / 255, as libtiff's (c * 128 + 127)
// / 255 + 127 for unassociated alpha: 100 gives 177, 0 gives 127, 200 gives 227.
INSTANTIATE_TEST_SUITE_P(Table, ScanPixels, testing::ValuesIn(std::vector<PixelCase>{
    {"Png16BitRounded", [](const std::string& p, const ScanPicture& s) {
         return write_png_scan(p, s, {PNG_COLOR_TYPE_RGB, 16});
     }, {4, 8, 12, 255}, {4, 8, 12}},
    {"PngAlphaOverWhite", [](const std::string& p, const ScanPicture& s) {
         // For the red of 100: 100 * 128 + 255 * 127 + 127 = 45312, which over 255 gives 177 in
         // whole numbers.
         return write_png_scan(p, s, {PNG_COLOR_TYPE_RGB_ALPHA, 8});
     }, {100, 0, 200, 128}, {177, 127, 227}},
    {"TiffAlphaOverWhite", [](const std::string& p, const ScanPicture& s) {
         TiffVariant v;
         v.alpha = true;
         return write_tiff_scan(p, s, v);
     }, {100, 0, 200, 128}, {177, 127, 227}},
}), case_name<PixelCase>);

// Samples that differ between rounding and taking the high byte, written by hand.
TEST(ScanSamples, SixteenBitColourRoundsAndSixteenBitGreyTiffTakesTheHighByte)
{
    // Writes two pixels in one row, every sample 0x03FF. libtiff takes 16-bit samples in the
    // machine's own byte order, so nothing is swapped here, unlike the PNG row below. The tags
    // have to be set before the scanline is written.
    const auto write_16 = [](const fs::path& path, int samples, int photometric) {
        TIFF* tiff = TIFFOpen(path.c_str(), "w");
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 2);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        std::vector<uint16_t> row(static_cast<size_t>(2 * samples), 0x03FF);
        TIFFWriteScanline(tiff, row.data(), 0, 0);
        TIFFClose(tiff);
    };
    const fs::path png = scratch("rgb16.png");
    {
        std::FILE* file = std::fopen(png.c_str(), "wb");
        png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(writer);
        png_init_io(writer, file);
        png_set_IHDR(writer, info, 2, 1, 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(writer, info);
        // Two pixels of three samples at two bytes each.
        std::vector<uint8_t> row(12);
        for (size_t i = 0; i < row.size(); i += 2) {
            row[i] = 0x03; // big-endian 0x03FF
            row[i + 1] = 0xFF;
        }
        png_write_row(writer, row.data());
        png_write_end(writer, info);
        // libpng does not close a file handed to png_init_io, so fclose follows separately; it
        // also flushes the last bytes before the scan is opened.
        png_destroy_write_struct(&writer, &info);
        std::fclose(file);
    }
    const auto png_scan = opened(png);
    ASSERT_TRUE(png_scan);
    EXPECT_EQ(all_rows(*png_scan, 1), std::vector<uint8_t>(6, 4));
    discard(png);

    const fs::path colour = scratch("rgb16.tif");
    const fs::path grey = scratch("grey16.tif");
    write_16(colour, 3, PHOTOMETRIC_RGB);
    write_16(grey, 1, PHOTOMETRIC_MINISBLACK);
    const auto colour_scan = opened(colour);
    const auto grey_scan = opened(grey);
    ASSERT_TRUE(colour_scan && grey_scan);
    EXPECT_EQ(all_rows(*colour_scan, 1), std::vector<uint8_t>(6, 4));
    // The single grey sample comes out as three equal bytes per pixel, hence six for two pixels.
    // 0x03FF cut to its high byte is 3, where the colour file above rounds to 4.
    EXPECT_EQ(all_rows(*grey_scan, 1), std::vector<uint8_t>(6, 3));
    discard(colour);
    discard(grey);
}

// No expected pixels are listed: the picture laid over white is the truth for every layout, which
// holds only while the variants in the table are lossless.
struct LayoutCase {
    std::string name;
    std::function<bool(const std::string&, const ScanPicture&)> write;
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class ScanLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(ScanLayouts, GiveTheSameRowsWhateverTheStripsAndAfterARewind)
{
    const LayoutCase& c = GetParam();
    const fs::path path = scratch(c.name);
    const ScanPicture picture = known_picture(grid_colours(48));
    ASSERT_TRUE(c.write(path.string(), picture));
    const std::vector<uint8_t> truth = picture.over_white();
    const auto scan = opened(path);
    ASSERT_TRUE(scan);
    // Of 23 rows, strips of 3 and 7 both leave a last one of 2; 23 takes the picture in one go and
    // 100 asks for more than there is. Each pass runs to the end, so without the rewind the next
    // would get no rows.
    for (const int strip : {1, 3, 7, 23, 100}) {
        EXPECT_EQ(all_rows(*scan, strip), truth) << "strips of " << strip;
        ASSERT_TRUE(scan->rewind());
    }
    discard(path);
}

INSTANTIATE_TEST_SUITE_P(Table, ScanLayouts, testing::ValuesIn(std::vector<LayoutCase>{
    {"PngRows", [](const std::string& p, const ScanPicture& s) { return write_png_scan(p, s, {}); }},
    {"PngInterlaced", [](const std::string& p, const ScanPicture& s) {
         // Interlacing spreads the picture over seven passes, so full rows are known only once the
         // last pass is decoded, yet they must still come from the top down.
         return write_png_scan(p, s, {PNG_COLOR_TYPE_RGB, 8, true});
     }},
    {"TiffStripsOfFive", [](const std::string& p, const ScanPicture& s) {
         TiffVariant v;
         v.compression = COMPRESSION_LZW;
         // The file holds four strips of 5 rows and one of 3, so requests for 3 or 7 rows start
         // and stop inside its strips.
         v.rows_per_strip = 5;
         return write_tiff_scan(p, s, v);
     }},
    {"TiffTiles", [](const std::string& p, const ScanPicture& s) {
         TiffVariant v;
         // 37 x 23 pixels take three tiles across and two down; the right-hand tiles hold 5
         // columns of picture and the lower ones 7 rows, and the padding beyond must not show.
         v.tile = 16;
         return write_tiff_scan(p, s, v);
     }},
    {"TiffPlanesInStripsOfFive", [](const std::string& p, const ScanPicture& s) {
         TiffVariant v;
         // Red, green and blue lie in strips of their own, five to a plane, so each row is put
         // together from three different strips.
         v.separate_planes = true;
         v.rows_per_strip = 5;
         return write_tiff_scan(p, s, v);
     }},
}), case_name<LayoutCase>);

}  // namespace
