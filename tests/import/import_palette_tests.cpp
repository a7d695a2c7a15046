// --palette REF: a sheet imported into the palette another sheet was categorised with, so
// that one tavro.pr1 fits both. REF is an imported PCX or the tavro.pro that F5 wrote.
#include <cstdio>

#include "case_name.h"
#include "import_runner.h"
#include "pcx_writer.h"

namespace {

// tavro.pro as F5 writes it: the number of categories, then each palette entry's 6-bit
// register levels times 4 and a count, CR LF.
std::string histogram_of(const std::array<uint8_t, 768>& palette)
{
    std::string text = "8\r\n";
    char line[64];
    for (size_t i = 0; i < 256; ++i) {
        std::snprintf(line, sizeof line, " %4d %4d %4d %5ld\r\n", palette[3 * i] / 4 * 4, palette[3 * i + 1] / 4 * 4,
                      palette[3 * i + 2] / 4 * 4, static_cast<long>(i % 3));
        text += line;
    }
    return text;
}

class ReferencePaletteImport : public ImportRun {
protected:
    // ref.pcx imported from a picture of its own, and its tavro.pro.
    PlainPcx make_reference()
    {
        EXPECT_TRUE(write_png_scan(path("ref.png"), sweep(96, 64, 0), {}));
        EXPECT_EQ(import("--quiet ref.png ref.pcx").status, 0);
        const PlainPcx reference = pcx("ref.pcx");
        write("tavro.pro", histogram_of(reference.palette));
        return reference;
    }
};

TEST_F(ReferencePaletteImport, PcxAndTavroProGiveTheSameBytesInTheReferencesPalette)
{
    const PlainPcx reference = make_reference();
    ASSERT_TRUE(reference.ok);
    ASSERT_TRUE(write_png_scan(path("sheet.png"), sweep(80, 50, 7), {}));
    for (const std::string options : {"", "--dither "}) {
        ASSERT_EQ(import(options + "--palette ref.pcx sheet.png from-pcx.pcx").status, 0) << options;
        const RunResult r = import(options + "--palette=tavro.pro sheet.png from-pro.pcx");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_bytes(path("from-pcx.pcx")), read_bytes(path("from-pro.pcx"))) << options;
        const PlainPcx sheet = pcx("from-pcx.pcx");
        ASSERT_TRUE(sheet.ok);
        EXPECT_EQ(sheet.palette, reference.palette) << options;
        // The header's 16 colours repeat the block's first 16, as in every imported file.
        const std::vector<uint8_t> bytes = read_bytes(path("from-pcx.pcx"));
        EXPECT_TRUE(std::equal(bytes.begin() + 16, bytes.begin() + 64, reference.palette.begin())) << options;
    }
    // The reference with a block of 6-bit levels (marker 10): the same levels, the same bytes.
    IndexedImage six_bit;
    six_bit.width = reference.width;
    six_bit.height = reference.height;
    six_bit.pixels = reference.pixels;
    six_bit.palette = reference.palette;
    PcxWriteOptions levels;
    levels.palette_marker = 10;
    ASSERT_TRUE(write_pcx_file(path("ref6.pcx"), six_bit, levels));
    ASSERT_EQ(import("--palette ref6.pcx sheet.png from-levels.pcx").status, 0);
    ASSERT_EQ(import("--palette ref.pcx sheet.png plain.pcx").status, 0);
    EXPECT_EQ(read_bytes(path("from-levels.pcx")), read_bytes(path("plain.pcx")));
}

TEST_F(ReferencePaletteImport, SheetInTheReferencesColoursMapsEachPixelToItsIndex)
{
    const PlainPcx reference = make_reference();
    ASSERT_TRUE(reference.ok);
    // Every entry of the reference in turn, a pixel each; an entry that repeats an earlier
    // colour (the zeros past the last colour) is expected at the first that holds it.
    ScanPicture picture;
    picture.width = 32;
    picture.height = 8;
    std::vector<uint8_t> expected;
    for (size_t i = 0; i < 256; ++i) {
        const uint8_t* entry = &reference.palette[3 * i];
        picture.colours.push_back({entry[0], entry[1], entry[2], 255});
        picture.index.push_back(static_cast<int>(i));
        size_t first = 0;
        while (!std::equal(entry, entry + 3, &reference.palette[3 * first]))
            ++first;
        expected.push_back(static_cast<uint8_t>(first));
    }
    ASSERT_TRUE(write_png_scan(path("sheet.png"), picture, {}));
    ASSERT_EQ(import("--palette ref.pcx sheet.png out.pcx").status, 0);
    const PlainPcx sheet = pcx("out.pcx");
    ASSERT_TRUE(sheet.ok);
    EXPECT_EQ(sheet.pixels, expected);
}

struct RefusedReference {
    const char* name;
    std::string bytes;  // of ref; empty: no such file
    std::string message;
};

void PrintTo(const RefusedReference& c, std::ostream* out) { *out << c.name; }

class RefusedReferences : public ImportRun, public testing::WithParamInterface<RefusedReference> {};

TEST_P(RefusedReferences, SayOneLineEndWithStatusTwoAndWriteNothing)
{
    const RefusedReference& c = GetParam();
    ASSERT_TRUE(write_png_scan(path("sheet.png"), sweep(20, 10, 3), {}));
    if (!c.bytes.empty())
        write("ref", c.bytes);
    const RunResult r = import("--palette ref sheet.png out.pcx");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tavro-import: ref: " + c.message + "\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "out.pcx"));
    EXPECT_EQ(names().count("out.pcx"), 0u);
}

std::string histogram_with(const std::string& line_of_index_9)
{
    std::string text = "4\r\n";
    for (int i = 0; i < 256; ++i)
        text += i == 9 ? line_of_index_9 : "    8   12   16     1\r\n";
    return text;
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedReferences, testing::ValuesIn(std::vector<RefusedReference>{
    {"Missing", "", "нет такого файла"},
    {"Text", "not a palette\n", "не палитра: ни 256-цветный PCX, ни tavro.pro"},
    {"ShortTavroPro", "4\r\n 8 8 8 1\r\n", "не палитра: ни 256-цветный PCX, ни tavro.pro"},
    {"SixteenColourTavroPro", histogram_with("  1020    0    0     1\r\n"), "не палитра: ни 256-цветный PCX, ни tavro.pro"},
    {"PcxWithoutPaletteBlock", std::string("\x0A\x05\x01\x08", 4) + std::string(200, '\0'),
     "не палитра: ни 256-цветный PCX, ни tavro.pro"},
}), case_name<RefusedReference>);

}  // namespace
