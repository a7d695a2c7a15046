/*
 * Checks the PCX encoder against bytes worked out by hand, then against a separate plain decoder,
 * and checks that layouts which do not fit are refused. Most tests build a small picture, adjust a
 * copy of the default options, encode in memory and compare the result. The run-length table sees
 * only packed scan lines, because a helper cuts off the header and leaves out the palette. The
 * file-writing tests use the temporary folder and take the in-memory encoding as the reference, so
 * they are only as good as the byte tests before them.
 */
#include "pcx_writer.h"
#include "plain_pcx_decode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

// The pixel count is not checked against width times height; the refusal test relies on this to
// build pictures with too few or too many pixels. The palette stays as IndexedImage sets it up.
static IndexedImage tiny_image(int width, int height, std::vector<uint8_t> pixels)
{
    IndexedImage image;
    image.width = width;
    image.height = height;
    image.pixels = std::move(pixels);
    return image;
}

// The encoded scan lines alone: what lies between the header and the palette block.
static std::vector<uint8_t> scan_lines(const IndexedImage& image, PcxWriteOptions options)
{
    // With the palette block left out, everything behind the header is packed pixel data. The
    // options came in by value, so the caller's copy keeps its setting.
    options.include_palette = false;
    const std::vector<uint8_t> file = encode_pcx(image, options);
    // A refused picture encodes to an empty vector, and begin() + PCX_HEADER_SIZE would then point
    // past its end. The empty result makes the comparison in the calling test fail instead.
    if (file.size() < PCX_HEADER_SIZE) {
        return {};
    }
    return {file.begin() + PCX_HEADER_SIZE, file.end()};
}

static std::vector<uint8_t> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PcxEncode, WritesWholeFileForSmallImage)
{
    // The second row starts with a different value from the one that ends the first, and the odd
    // width forces one padding byte per row.
    IndexedImage image = tiny_image(3, 2, {5, 5, 5, 1, 2, 2});
    image.palette[0] = 0x11;
    // Byte 17 is the third byte of entry 5, and 767 below is the last byte of the table, so a
    // shifted or shortened palette would show. The entries not set here are expected to be 0,
    // which rests on the default palette.
    image.palette[5 * 3 + 2] = 0xFE;
    image.palette[767] = 0x80;

    std::vector<uint8_t> expected(128, 0);
    expected[0] = 0x0A;
    expected[1] = 5;
    expected[2] = 1;
    expected[3] = 8;
    expected[8] = 2;                         // xmax = 2
    expected[10] = 1;                        // ymax = 1
    // Words are stored low byte first: 300 is 0x012C, so 0x2C comes before 0x01.
    expected[12] = 0x2C, expected[13] = 0x01; // 300 dpi
    expected[14] = 0x2C, expected[15] = 0x01;
    expected[65] = 1;
    expected[66] = 4; // 3 rounded up to even
    expected[68] = 1;
    // The words at 70 and 72 repeat the picture's width and height, as sizes and not as last
    // coordinates like the ones at 8 and 10.
    expected[70] = 3;
    expected[72] = 2;
    // Row 5 5 5 + pad 0, row 1 2 2 + pad 0; runs of two are written as runs.
    const std::vector<uint8_t> rows = {0xC3, 0x05, 0x00, 0x01, 0xC2, 0x02, 0x00};
    expected.insert(expected.end(), rows.begin(), rows.end());
    // The marker byte follows the last packed byte directly, with no gap, and the 768 palette
    // bytes follow the marker.
    expected.push_back(12);
    std::vector<uint8_t> palette(768, 0);
    palette[0] = 0x11;
    palette[17] = 0xFE;
    palette[767] = 0x80;
    expected.insert(expected.end(), palette.begin(), palette.end());

    EXPECT_EQ(encode_pcx(image), expected);
}

// One row of the run-length table: adjust changes the default options before encoding, and
// expected holds the packed bytes without header and palette.
struct RleCase {
    const char* name;
    int width;
    int height;
    std::vector<uint8_t> pixels;
    std::function<void(PcxWriteOptions&)> adjust;
    std::vector<uint8_t> expected;
};

static std::vector<uint8_t> repeated(size_t count, uint8_t value) { return std::vector<uint8_t>(count, value); }

TEST(PcxEncode, EncodesScanLinesAsComputedByHand)
{
    const auto none = [](PcxWriteOptions&) {};
    // A byte with its two top bits set is a run count, held in the low six bits, so a run covers
    // at most 63 pixels and a lone value from 0xC0 up must be written as a run of one. For
    // example, 80 equal pixels split into 63 and 17, giving 0xFF and 0xC0 + 17 = 0xD1 as counts.
    // With crossing runs, the padded rows 6 6 6 0 and 0 6 6 0 join their zeros in the middle into
    // 0xC2 0x00.
    const std::vector<RleCase> cases = {
        {"high value alone is a run of one", 2, 1, {0xC0, 0xBF}, none, {0xC1, 0xC0, 0xBF}},
        {"top value 0xFF", 2, 1, {0xFF, 0x3F}, none, {0xC1, 0xFF, 0x3F}},
        {"odd width padded with high value", 3, 1, {1, 2, 3},
         [](PcxWriteOptions& o) { o.padding_value = 0xFF; }, {0x01, 0x02, 0x03, 0xC1, 0xFF}},
        {"padding equal to last pixel joins its run", 3, 1, {9, 9, 9},
         [](PcxWriteOptions& o) { o.padding_value = 9; }, {0xC4, 0x09}},
        {"run of 70 split into 63 and 7", 70, 1, repeated(70, 3), none, {0xFF, 0x03, 0xC7, 0x03}},
        {"run of 126 is two full runs", 126, 1, repeated(126, 0xC5), none, {0xFF, 0xC5, 0xFF, 0xC5}},
        {"run of 64 leaves a single byte", 64, 1, repeated(64, 0x20), none, {0xFF, 0x20, 0x20}},
        {"runs stop at the row end", 2, 2, {7, 7, 7, 7}, none, {0xC2, 0x07, 0xC2, 0x07}},
        {"runs cross rows when asked", 2, 2, {7, 7, 7, 7},
         [](PcxWriteOptions& o) { o.runs_cross_rows = true; }, {0xC4, 0x07}},
        {"crossing runs still split at 63", 40, 2, repeated(80, 7),
         [](PcxWriteOptions& o) { o.runs_cross_rows = true; }, {0xFF, 0x07, 0xD1, 0x07}},
        {"crossing run includes padding", 3, 2, {6, 6, 6, 0, 6, 6},
         [](PcxWriteOptions& o) { o.runs_cross_rows = true; }, {0xC3, 0x06, 0xC2, 0x00, 0xC2, 0x06, 0x00}},
        {"explicit longer scan line", 3, 1, {4, 4, 4},
         [](PcxWriteOptions& o) { o.bytes_per_line = 5; }, {0xC3, 0x04, 0xC2, 0x00}},
        {"explicit odd scan line without padding", 3, 1, {1, 0xD0, 1},
         [](PcxWriteOptions& o) { o.bytes_per_line = 3; }, {0x01, 0xC1, 0xD0, 0x01}},
    };
    for (const RleCase& c : cases) {
        PcxWriteOptions options;
        c.adjust(options);
        EXPECT_EQ(scan_lines(tiny_image(c.width, c.height, c.pixels), options), c.expected) << c.name;
    }
}

TEST(PcxEncode, WritesPaletteBlockAsAsked)
{
    IndexedImage image = tiny_image(2, 1, {0, 1});
    image.palette[0] = 255;
    image.palette[1] = 128;
    image.palette[2] = 3;
    image.palette[3] = 0xFC;

    const std::vector<uint8_t> eight_bit = encode_pcx(image);
    // The size is 128 header bytes, 2 pixels written singly, the marker and 768 palette bytes. It
    // is asserted, not just expected, because the lines below index into the vector.
    ASSERT_EQ(eight_bit.size(), 128u + 2 + 769);
    EXPECT_EQ(eight_bit[130], 12);
    EXPECT_EQ(std::vector<uint8_t>(eight_bit.begin() + 131, eight_bit.begin() + 135),
              (std::vector<uint8_t>{255, 128, 3, 0xFC}));

    PcxWriteOptions six_bit_options;
    // Marker 10 goes with palette values of six bits, so each byte is divided by four: 255 gives
    // 0x3F, 128 gives 0x20, 3 drops to 0 and 0xFC gives 0x3F.
    six_bit_options.palette_marker = 10;
    const std::vector<uint8_t> six_bit = encode_pcx(image, six_bit_options);
    ASSERT_EQ(six_bit.size(), 128u + 2 + 769);
    EXPECT_EQ(six_bit[130], 10);
    EXPECT_EQ(std::vector<uint8_t>(six_bit.begin() + 131, six_bit.begin() + 135),
              (std::vector<uint8_t>{0x3F, 0x20, 0x00, 0x3F}));

    PcxWriteOptions no_palette;
    no_palette.include_palette = false;
    const std::vector<uint8_t> bare = encode_pcx(image, no_palette);
    EXPECT_EQ(bare.size(), 128u + 2);
    EXPECT_EQ(std::vector<uint8_t>(bare.begin() + 128, bare.end()), (std::vector<uint8_t>{0x00, 0x01}));
}

TEST(PcxEncode, PutsHeaderFieldsAtTheirOffsets)
{
    PcxWriteOptions options;
    options.version = 3;
    options.xmin = 10;
    options.ymin = 300;
    options.hdpi = 72;
    // The two bytes of 0x1234 differ, so a swapped byte order cannot go unnoticed.
    options.vdpi = 0x1234;
    for (size_t i = 0; i < options.header_palette.size(); ++i) {
        // Neighbouring bytes all differ, running from 0xA0 to 0xCF, so a table written one place
        // off would fail.
        options.header_palette[i] = static_cast<uint8_t>(0xA0 + i);
    }
    const std::vector<uint8_t> file = encode_pcx(tiny_image(7, 3, repeated(21, 1)), options);
    ASSERT_GE(file.size(), 128u);

    struct Field {
        size_t offset;
        int size;
        int expected;
    };
    // The last coordinates are inclusive: xmax is 10 + 7 - 1 = 16 and ymax is 300 + 3 - 1 = 302.
    // The scan line at 66 is 7 rounded up to 8, while the size at 70 stays 7.
    const Field fields[] = {
        {0, 1, 0x0A}, {1, 1, 3},   {2, 1, 1},   {3, 1, 8},      {4, 2, 10}, {6, 2, 300}, {8, 2, 16},
        {10, 2, 302}, {12, 2, 72}, {14, 2, 0x1234}, {64, 1, 0}, {65, 1, 1}, {66, 2, 8},  {68, 2, 1},
        {70, 2, 7},   {72, 2, 3},
    };
    for (const Field& f : fields) {
        // The shift binds tighter than the or, so the second byte is the high one: 0x2C | 0x01 <<
        // 8 is 300.
        const int value = f.size == 1 ? file[f.offset] : file[f.offset] | file[f.offset + 1] << 8;
        EXPECT_EQ(value, f.expected) << "offset " << f.offset;
    }
    for (size_t i = 0; i < 48; ++i) {
        EXPECT_EQ(file[16 + i], 0xA0 + i) << "header palette byte " << i;
    }
    for (size_t i = 74; i < 128; ++i) {
        EXPECT_EQ(file[i], 0) << "reserved byte " << i;
    }
}

TEST(PcxEncode, RoundTripsThroughPlainDecoderWithEveryLayout)
{
    IndexedImage image = tiny_image(131, 5, {});
    // The value changes after 7 pixels and 131 is not a multiple of 7, so equal pixels also lie on
    // both sides of a row end, which is where the two crossing settings differ.
    for (int i = 0; i < 131 * 5; ++i) {
        // Runs of varied length, including values at and above 0xC0.
        image.pixels.push_back(static_cast<uint8_t>((i / 7) * 37 % 256));
    }
    for (size_t i = 0; i < image.palette.size(); ++i) {
        image.palette[i] = static_cast<uint8_t>(i * 7);
    }
    for (const bool cross : {false, true}) {
        // The decoder rejects a line shorter than the width, so with 0 the writer has to choose a
        // length itself. 131 leaves no padding and 140 leaves nine bytes per row.
        for (const int bytes_per_line : {0, 131, 140}) {
            PcxWriteOptions options;
            options.runs_cross_rows = cross;
            options.bytes_per_line = bytes_per_line;
            // Written bare, this padding value would read as the count of a run of 7, so it must
            // be packed as a run itself.
            options.padding_value = 0xC7;
            const PlainPcx decoded = plain_decode(encode_pcx(image, options));
            ASSERT_TRUE(decoded.ok) << "cross " << cross << " bytes per line " << bytes_per_line;
            EXPECT_EQ(decoded.width, 131);
            EXPECT_EQ(decoded.height, 5);
            EXPECT_EQ(decoded.pixels, image.pixels);
            EXPECT_EQ(decoded.palette, image.palette);
        }
    }
}

TEST(PcxEncode, RefusesLayoutsTheHeaderCannotHold)
{
    struct Broken {
        const char* name;
        int width;
        int height;
        size_t pixel_count;
        std::function<void(PcxWriteOptions&)> adjust;
    };
    const auto none = [](PcxWriteOptions&) {};
    // Several cases sit just past a limit: a width of 65535 rounds up to a scan line of 65536,
    // ymin 65535 with two rows gives ymax 65536, and xmin 65500 with 100 columns gives xmax 65599.
    const std::vector<Broken> cases = {
        {"zero width", 0, 1, 0, none},
        {"negative height", 1, -1, 0, none},
        {"too few pixels", 2, 2, 3, none},
        {"too many pixels", 2, 2, 5, none},
        {"scan line shorter than a row", 4, 1, 4, [](PcxWriteOptions& o) { o.bytes_per_line = 3; }},
        {"scan line beyond 16 bits", 65535, 1, 65535, none},
        {"xmax beyond 16 bits", 100, 1, 100, [](PcxWriteOptions& o) { o.xmin = 65500; }},
        {"ymax beyond 16 bits", 1, 2, 2, [](PcxWriteOptions& o) { o.ymin = 65535; }},
        {"negative origin", 1, 1, 1, [](PcxWriteOptions& o) { o.xmin = -1; }},
        {"version beyond a byte", 1, 1, 1, [](PcxWriteOptions& o) { o.version = 256; }},
        {"dpi beyond 16 bits", 1, 1, 1, [](PcxWriteOptions& o) { o.hdpi = 70000; }},
    };
    const std::string path = testing::TempDir() + "pcx_writer_refused.pcx";
    for (const Broken& c : cases) {
        PcxWriteOptions options;
        c.adjust(options);
        IndexedImage image = tiny_image(c.width, c.height, repeated(c.pixel_count, 1));
        EXPECT_TRUE(encode_pcx(image, options).empty()) << c.name;
        // A file left by an earlier run or case would make the existence check below fail wrongly.
        std::filesystem::remove(path);
        EXPECT_FALSE(write_pcx_file(path, image, options)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    }
}

TEST(PcxWriteFile, WritesEncodedBytesAndReportsFailure)
{
    const IndexedImage image = tiny_image(5, 3, {1, 1, 2, 0xE0, 0xE0, 3, 3, 3, 3, 3, 0, 1, 0, 1, 0});
    const std::string path = testing::TempDir() + "pcx_writer_file.pcx";
    ASSERT_TRUE(write_pcx_file(path, image));
    EXPECT_EQ(read_bytes(path), encode_pcx(image));
    std::filesystem::remove(path);

    // The folder does not exist, so the picture is valid and only opening the file can fail.
    EXPECT_FALSE(write_pcx_file(testing::TempDir() + "no-such-dir/x.pcx", image));
}
