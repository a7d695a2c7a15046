// Image files the program refuses, and odd ones it opens anyway: one named
// case a row of the table in docs/manual/messages.md ("Messages and refusals").
//
// Also tested elsewhere: ProgramRun.RefusedHeadersEndWithTheirCodeAfterTheMemoryReport
// (tests/spine) runs most refused headers; RenderRules.HandMadeRowsShowTheirPixelsAndZeroWhereDataEnds
// and RenderRules.EveryCutOfAFileShowsOnlyTheBytesItHolds (tests/image) cut files at every length
// in-process.
#include <gtest/gtest.h>

#include <optional>

#include "bad_input_run.h"

namespace {

// ------------------------------------------------------------ refused images

const std::string MEMORY_REPORT_END = "Свободно EMM-памяти: 0 kb\nНажмите любую клавишу . . .\n";

struct RefusedImage {
    const char* name;
    std::optional<std::string> bytes;  // none: no file of that name
    int code;
    bool folder = false;  // a folder of that name instead of a file
};

// A good 64 x 40 image with bytes changed.
std::string good_image() { return as_text(encode_pcx([] {
    IndexedImage image;
    image.width = 64;
    image.height = 40;
    image.pixels.assign(64 * 40, 9);
    return image;
}())); }

std::string changed(size_t offset, std::initializer_list<uint16_t> words)
{
    std::string bytes = good_image();
    for (const uint16_t word : words) {
        put_word(bytes, offset, word);
        offset += 2;
    }
    return bytes;
}

std::string first_byte(uint8_t value)
{
    std::string bytes = good_image();
    bytes[0] = static_cast<char>(value);
    return bytes;
}

std::vector<RefusedImage> refused_images()
{
    // Header words: xmin 4, ymin 6, xmax 8, ymax 10, bytes per line 66.
    return {
        {"MissingFile", std::nullopt, -1},
        {"Folder", std::nullopt, -5, true},  // opens, but not one byte can be read
        {"EmptyFile", "", -5},
        {"OneByte", "\x0A", -5},
        {"HeaderCutAt127Bytes", good_image().substr(0, 127), -5},
        {"FirstByteNot0x0A", first_byte(0x0B), -5},
        {"FirstByteZero", first_byte(0x00), -5},
        {"WidthZero", changed(8, {0xFFFF}), -5},                    // xmax -1
        {"WidthNegative", changed(4, {10, 0, 0}), -5},              // xmin 10, xmax 0
        {"HeightZero", changed(6, {40}), -5},                       // ymin 40 > ymax 39
        {"HeightNegative", changed(10, {0x8000}), -5},              // ymax -32768
        {"BytesPerLineZero", changed(66, {0}), -5},
        {"BytesPerLineNegative", changed(66, {0xFFFF}), -5},
        {"BytesPerLineBelowTheWidth", changed(66, {63}), -5},       // 63 for 64 pixels
        {"WidthWrapsTo32768", changed(4, {0, 0, 0x7FFF}), -5},      // 32767 - 0 + 1
        {"WidthWrapsTo65536", changed(4, {0x8000, 0, 0x7FFF}), -5}, // 32767 + 32768 + 1
        {"HeightWrapsTo32768", changed(6, {0, 0x7FFF, 0x7FFF}), -5},
    };
}

void PrintTo(const RefusedImage& c, std::ostream* out) { *out << c.name; }

class RefusedImages : public BadInputRun, public testing::WithParamInterface<RefusedImage> {};

TEST_P(RefusedImages, EndWithTheHeaderCodeAfterTheMemoryReport)
{
    const RefusedImage& c = GetParam();
    if (c.bytes)
        write("image.pcx", *c.bytes);
    if (c.folder)
        std::filesystem::create_directory(folder / "image.pcx");
    const RunResult r = run("", "image.pcx", "key Enter\n");
    EXPECT_EQ(r.status, 2);
    // The report, its key, then the code: nothing of the graphics screen.
    const std::string message = "\nЧто-то с заголовком: " + std::to_string(c.code) + " . . .\n";
    EXPECT_EQ(r.out.rfind("Свободно в БЛИЖНЕМ сегменте: ", 0), 0u) << r.out;
    const size_t report_end = r.out.find(MEMORY_REPORT_END);
    ASSERT_NE(report_end, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(report_end + MEMORY_REPORT_END.size()), message);
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedImages, testing::ValuesIn(refused_images()),
                         case_name<RefusedImage>);

// ------------------------------------------------------------- opened images

// The small picture of most cases: 6 x 4 pixels, 1 + x + 16 y, every value
// below 0xC0 so that a hand-made row holds them as they stand.
constexpr int WIDTH = 6, HEIGHT = 4;
uint8_t pixel(int x, int y) { return static_cast<uint8_t>(1 + x + 16 * y); }

IndexedImage small_picture()
{
    IndexedImage image = picture(WIDTH, HEIGHT, pixel);
    // Nowhere the display's default colours: entry 0 is (255, 0, 0).
    for (size_t i = 0; i < 256; ++i) {
        image.palette[3 * i] = static_cast<uint8_t>(255 - i);
        image.palette[3 * i + 1] = static_cast<uint8_t>(i);
        image.palette[3 * i + 2] = static_cast<uint8_t>(3 * i);
    }
    return image;
}

// The picture's rows as the screen shows them, an 8 x 6 corner: pixels,
// then colour 0 where the image or its data ends.
using Corner = std::array<std::array<uint8_t, 8>, 6>;

Corner whole_picture()
{
    Corner corner{};
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            corner[static_cast<size_t>(y)][static_cast<size_t>(x)] = pixel(x, y);
    return corner;
}

// The 6-bit levels the screen takes for each entry: the image's palette
// divided by 4, or a block's bytes as they stand, or none (the display's
// default colours stay).
using Levels = std::optional<std::array<uint8_t, 768>>;

Levels image_palette_levels()
{
    std::array<uint8_t, 768> levels{};
    const IndexedImage image = small_picture();
    for (size_t i = 0; i < 768; ++i)
        levels[i] = static_cast<uint8_t>(image.palette[i] >> 2);
    return levels;
}

struct OpenedImage {
    const char* name;
    std::string bytes;
    Corner shown;
    Levels levels;
};

std::string written(const PcxWriteOptions& options) { return as_text(encode_pcx(small_picture(), options)); }
std::string written_with(size_t offset, uint8_t value)
{
    std::string bytes = written({});
    bytes[offset] = static_cast<char>(value);
    return bytes;
}

std::string small_header(int version = 5) { PcxWriteOptions o; o.version = version; return pcx_header(WIDTH, HEIGHT, o); }

// Rows 0 and 1 by hand: row 0 as literal bytes, then `rest`.
std::string first_row_then(const std::string& rest)
{
    std::string bytes = small_header();
    for (int x = 0; x < WIDTH; ++x)
        bytes += static_cast<char>(pixel(x, 0));
    return bytes + rest;
}

std::vector<OpenedImage> opened_images()
{
    PcxWriteOptions version3, version0, no_block, six_bit, odd_marker;
    version3.version = 3;
    version0.version = 0;
    no_block.include_palette = false;
    six_bit.palette_marker = 10;   // the writer stores every entry >> 2
    odd_marker.palette_marker = 11;
    // xmin -3, xmax 2, ymin -32768, ymax -32765: still 6 x 4.
    std::string negative_origin = written({});
    put_word(negative_origin, 4, 0xFFFD);
    put_word(negative_origin, 6, 0x8000);
    put_word(negative_origin, 8, 2);
    put_word(negative_origin, 10, 0x8003);

    // A marker-10 block typed by hand, with bytes above 63: only their low
    // six bits reach the colour registers.
    std::array<uint8_t, 768> raw{};
    std::array<uint8_t, 768> raw_levels{};
    for (size_t i = 0; i < 768; ++i) {
        raw[i] = static_cast<uint8_t>(i * 5 % 97);
        raw_levels[i] = static_cast<uint8_t>(raw[i] & 0x3F);
    }
    std::string hand_six_bit = written(no_block) + palette_block(10, raw);

    // 32767 x 32767 pixels, 32767 bytes a line, and one run of five 7s.
    std::string huge = small_header();
    put_word(huge, 8, 32766);
    put_word(huge, 10, 32766);
    put_word(huge, 66, 32767);
    huge += "\xC5\x07";
    Corner huge_shown{};
    for (size_t x = 0; x < 5; ++x)
        huge_shown[0][x] = 7;

    Corner cut_in_row_1{};
    Corner cut_in_run{};
    for (int x = 0; x < WIDTH; ++x)
        cut_in_row_1[0][static_cast<size_t>(x)] = cut_in_run[0][static_cast<size_t>(x)] = pixel(x, 0);
    cut_in_row_1[1][0] = cut_in_row_1[1][1] = 17;

    return {
        // The palette is refused: the version is not 5, or there is no
        // marker 12 or 10 769 bytes before the end.
        {"Version3", written(version3), whole_picture(), std::nullopt},
        {"Version0", written(version0), whole_picture(), std::nullopt},
        {"NoPaletteBlock", written(no_block), whole_picture(), std::nullopt},
        {"MarkerNeither12Nor10", written(odd_marker), whole_picture(), std::nullopt},
        // Fields the program never looks at: the encoding byte, bits per
        // pixel, planes. The data is one plane of 8-bit pixels all the same.
        {"EncodingByteZero", written_with(2, 0), whole_picture(), image_palette_levels()},
        {"OneBitFourPlanes", [] {
             std::string bytes = written_with(3, 1);
             bytes[65] = 4;
             return bytes;
         }(), whole_picture(), image_palette_levels()},
        {"EightBitsThreePlanes", written_with(65, 3), whole_picture(), image_palette_levels()},
        {"HeaderOriginNegative", negative_origin, whole_picture(), image_palette_levels()},
        // Marker 10: the 768 bytes are 6-bit levels already.
        {"Marker10", written(six_bit), whole_picture(), image_palette_levels()},
        {"Marker10BytesAbove63", hand_six_bit, whole_picture(), raw_levels},
        // Data that ends early: what it holds, then colour 0; no block.
        {"DataEndsInRow1", first_row_then("\xC2\x11"), cut_in_row_1, std::nullopt},
        {"DataEndsInsideARun", first_row_then("\xC3"), cut_in_run, std::nullopt},
        {"HeaderOnly", small_header(), Corner{}, std::nullopt},
        {"Huge32767Square", huge, huge_shown, std::nullopt},
    };
}

void PrintTo(const OpenedImage& c, std::ostream* out) { *out << c.name; }

class OpenedImages : public BadInputRun, public testing::WithParamInterface<OpenedImage> {};

TEST_P(OpenedImages, ShowTheirPixelsInTheirOwnOrTheDefaultColours)
{
    const OpenedImage& c = GetParam();
    write("image.pcx", c.bytes);
    const RunResult r = run("", "image.pcx", START + "screenshot shot.png\n" + END);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("Что-то"), std::string::npos);

    const PngFrame frame = shot("shot.png");
    ASSERT_TRUE(frame.ok);
    ASSERT_EQ(frame.palette.size(), 256u);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(frame.at(x, y), c.shown[static_cast<size_t>(y)][static_cast<size_t>(x)]) << x << ", " << y;

    if (c.levels) {
        const auto& levels = *c.levels;
        for (size_t i = 0; i < 256; ++i)
            EXPECT_EQ(frame.palette[i], widened_levels(levels[3 * i], levels[3 * i + 1], levels[3 * i + 2]))
                << "entry " << i;
    } else {
        for (const DefaultEntry& e : DEFAULT_COLOURS)
            EXPECT_EQ(frame.palette[e.index], widened_levels(e.r, e.g, e.b)) << "entry " << e.index;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OpenedImages, testing::ValuesIn(opened_images()),
                         case_name<OpenedImage>);

}  // namespace
