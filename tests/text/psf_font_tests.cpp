/*
 * Tests the reader of PSF1 and PSF2 console fonts and the lookup of a glyph by code point. Small
 * glyph lists feed both the builders, which lay them out as font bytes, and the expected results,
 * so a change to a list must keep the counts written in the tests true. Good fonts are loaded from
 * memory and from gzip and plain files; broken ones are mostly made by changing one thing in a
 * good font, and each must be refused with a message naming the problem. File tests work in a
 * TempDirectory of their own, while the last test needs the console fonts installed on the system.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cp866.h"
#include "psf_font.h"

namespace fs = std::filesystem;

// ---- Hand-made fonts -------------------------------------------------------

// PSF1: 8 pixels wide, 4 rows. Every other glyph is blank, so a glyph read
// from the wrong place shows.
constexpr uint8_t PSF1_HEIGHT = 4;

// One glyph that is not blank. `number` is its place in the glyph table, and `rows` must hold
// PSF1_HEIGHT bytes, one a row, since the table is laid out in steps of that size.
struct Psf1Glyph {
    int number;
    std::vector<uint8_t> rows;
    std::vector<uint16_t> entry;  // Unicode table entry, without the closing 0xFFFF
};

// In an entry, 0xFFFE opens a sequence of code points that only together mean the glyph. Only
// values ahead of the first 0xFFFE are lookup keys, so glyph 0x42 adds just U+0412, and the list
// has five keys in all: two, one, one and one.
static const std::vector<Psf1Glyph> PSF1_GLYPHS = {
    {0x41, {0x18, 0x24, 0x7E, 0x42}, {0x0041, 0x0410}},  // Latin A and Cyrillic А share a glyph
    {0x42, {0x7C, 0x42, 0x7C, 0x42}, {0x0412, 0xFFFE, 0x0042, 0x0301, 0xFFFE, 0x0043, 0x0327}},  // В, two sequences
    {0xDB, {0xFF, 0xFF, 0xFF, 0xFF}, {0x2588}},
    {0x1FF, {0x81, 0x42, 0x24, 0x18}, {0x2116}},  // in the upper half of a 512-glyph font
};

// Low byte first: 0x0410 is stored as 10 04.
static void put_le16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

static void put_le32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        // The shift binds tighter than the &, so this is (value >> shift) & 0xFF.
        out.push_back(static_cast<uint8_t>(value >> shift & 0xFF));
    }
}

// Overwrites four bytes in place, low byte first, to change one header field of a finished font.
// There is no bounds check: at + 4 must not pass the end.
static void set_le32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i) & 0xFF);
    }
}

// Bit 0 of the mode byte doubles the font from 256 to 512 glyphs.
static int psf1_glyph_count(uint8_t mode)
{
    return (mode & 0x01) != 0 ? 512 : 256;
}

// The glyph table alone, as the font's glyph_bits must come out.
static std::vector<uint8_t> psf1_glyph_table(uint8_t mode)
{
    std::vector<uint8_t> table(static_cast<std::size_t>(psf1_glyph_count(mode)) * PSF1_HEIGHT, 0);
    for (const Psf1Glyph& glyph : PSF1_GLYPHS) {
        // With 256 glyphs the table has 1024 bytes, and glyph 0x1FF would land at 511 * 4 = 2044,
        // past its end, so it is left out.
        if (glyph.number < psf1_glyph_count(mode)) {
            std::copy(glyph.rows.begin(), glyph.rows.end(), table.begin() + glyph.number * PSF1_HEIGHT);
        }
    }
    return table;
}

// Lays out a PSF1 font: two magic bytes, mode, height, the glyph table, then the Unicode table if
// the mode announces one.
static std::vector<uint8_t> psf1_bytes(uint8_t mode)
{
    std::vector<uint8_t> out = {0x36, 0x04, mode, PSF1_HEIGHT};
    const std::vector<uint8_t> table = psf1_glyph_table(mode);
    out.insert(out.end(), table.begin(), table.end());
    // Either bit, 0x02 or 0x04, means that a Unicode table follows.
    if ((mode & 0x06) != 0) {
        // The table holds no glyph numbers: the n-th entry belongs to glyph n. So every glyph gets
        // an entry in number order, and an unlisted one just its closing 0xFFFF.
        for (int number = 0; number < psf1_glyph_count(mode); ++number) {
            for (const Psf1Glyph& glyph : PSF1_GLYPHS) {
                if (glyph.number == number) {
                    for (uint16_t value : glyph.entry) {
                        put_le16(out, value);
                    }
                }
            }
            put_le16(out, 0xFFFF);
        }
    }
    return out;
}

// PSF2: 12 pixels wide (two bytes a row), 3 rows, 4 glyphs.
constexpr uint32_t PSF2_WIDTH = 12;
constexpr uint32_t PSF2_HEIGHT = 3;
// Twelve pixels take two bytes a row, and three rows make 6. It must follow any change of width or
// height.
constexpr uint32_t PSF2_GLYPH_SIZE = 6;

// A row's pixels fill its first byte and the top four bits of the second; the low four bits are
// padding.
static const std::vector<std::vector<uint8_t>> PSF2_GLYPH_ROWS = {
    {0xFF, 0xF0, 0x80, 0x10, 0xFF, 0xF0},  // a box, the rightmost pixel in bit 4 of the second byte
    {0xF0, 0x00, 0x0F, 0x00, 0x00, 0xF0},
    {0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0},
    {0x00, 0x10, 0x00, 0x00, 0x80, 0x00},
};

// One entry a glyph, in UTF-8, without the closing 0xFF that psf2_bytes adds. Here 0xFE opens a
// sequence, so the keys are U+FFFD, Я, R and █: four, as the second R adds none.
static const std::vector<std::string> PSF2_ENTRIES = {
    "\xEF\xBF\xBD",                    // U+FFFD
    "\xD0\xAF" "R",                    // Я and R
    "\xE2\x96\x88\xFE" "e\xCC\x81",    // █, then the sequence e + combining acute
    "R",                               // named twice: the first glyph keeps it
};

// Lays out a PSF2 font. header_size must be at least 32, or the resize below would cut off fields
// already written, and `entries` needs one string for each glyph.
static std::vector<uint8_t> psf2_bytes(uint32_t header_size = 32, bool with_table = true,
                                       const std::vector<std::string>& entries = PSF2_ENTRIES)
{
    // The header is eight 4-byte fields: magic at 0, version at 4, header size at 8, flags at 12,
    // glyph count at 16, glyph size at 20, height at 24 and width at 28. The refusal test changes
    // fields by these offsets.
    std::vector<uint8_t> out = {0x72, 0xB5, 0x4A, 0x86};
    put_le32(out, 0);  // version
    put_le32(out, header_size);
    put_le32(out, with_table ? 1 : 0);
    put_le32(out, static_cast<uint32_t>(PSF2_GLYPH_ROWS.size()));
    put_le32(out, PSF2_GLYPH_SIZE);
    put_le32(out, PSF2_HEIGHT);
    put_le32(out, PSF2_WIDTH);
    out.resize(header_size, 0xAA);  // a longer header's extra bytes belong to no glyph
    for (const auto& rows : PSF2_GLYPH_ROWS) {
        out.insert(out.end(), rows.begin(), rows.end());
    }
    if (with_table) {
        for (const std::string& entry : entries) {
            out.insert(out.end(), entry.begin(), entry.end());
            // The byte 0xFF occurs nowhere in UTF-8, so it can close an entry without being taken
            // for text.
            out.push_back(0xFF);
        }
    }
    return out;
}

// Copies out one glyph's rows. A code point without a glyph gives an empty vector, so a comparison
// fails with a message where reading through the null pointer would crash.
static std::vector<uint8_t> rows_of(const ConsoleFont& font, char32_t code_point)
{
    const uint8_t* rows = glyph_rows(font, code_point);
    if (rows == nullptr) {
        return {};
    }
    // A glyph is height * bytes_per_row bytes: 4 * 1 for the PSF1 font here, 3 * 2 for the PSF2
    // one.
    return {rows, rows + font.height * font.bytes_per_row};
}

// ---- Files -----------------------------------------------------------------

class TempDirectory {
public:
    // The name joins the process number and the running test's name, so tests run side by side
    // keep apart. An object must be made inside a test: elsewhere current_test_info() is null.
    TempDirectory()
        : path_(fs::temp_directory_path() /
                ("text_tests_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        fs::create_directories(path_);
    }
    ~TempDirectory() { fs::remove_all(path_); }
    // Not copyable, because the first copy destroyed would delete the folder under the other.
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    // Only joins the names and creates nothing, so it also serves for a path that must not exist.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// Returns void because the ASSERT macros leave the function with a plain return; the same holds
// for write_plain.
static void write_gzip(const std::string& path, const std::vector<uint8_t>& bytes)
{
    gzFile file = gzopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
    // gzclose writes out what is still buffered and the gzip trailer, so the file is complete only
    // if it succeeds.
    ASSERT_EQ(gzclose(file), Z_OK);
}

static void write_plain(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << path;
}

// Gives the bytes as they lie on disk, without unpacking gzip. A file that cannot be opened gives
// an empty vector.
static std::vector<uint8_t> read_plain(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// ---- Reading good fonts ----------------------------------------------------

TEST(PsfFont, ReadsPsf1GlyphsAndUnicodeTable)
{
    ConsoleFont font;
    std::string error;
    // Mode 0x03 asks for 512 glyphs and a Unicode table, so glyph 0x1FF is included.
    ASSERT_TRUE(load_console_font_bytes(psf1_bytes(0x03), font, error)) << error;
    EXPECT_EQ(font.width, 8);
    EXPECT_EQ(font.height, 4);
    EXPECT_EQ(font.bytes_per_row, 1);
    EXPECT_EQ(font.glyph_count, 512);
    EXPECT_EQ(font.glyph_bits, psf1_glyph_table(0x03));

    EXPECT_EQ(rows_of(font, U'A'), (std::vector<uint8_t>{0x18, 0x24, 0x7E, 0x42}));
    EXPECT_EQ(rows_of(font, U'\u0410'), (std::vector<uint8_t>{0x18, 0x24, 0x7E, 0x42}));
    EXPECT_EQ(rows_of(font, U'\u0412'), (std::vector<uint8_t>{0x7C, 0x42, 0x7C, 0x42}));
    EXPECT_EQ(rows_of(font, U'\u2588'), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(rows_of(font, U'\u2116'), (std::vector<uint8_t>{0x81, 0x42, 0x24, 0x18}));
    // Code points that appear only inside sequences are no lookup keys.
    for (char32_t in_sequence : {U'B', U'\u0301', U'C', U'\u0327'}) {
        EXPECT_EQ(glyph_rows(font, in_sequence), nullptr) << static_cast<uint32_t>(in_sequence);
    }
    // A, А, В, █ and №; the values inside the two sequences add nothing.
    EXPECT_EQ(font.glyph_of.size(), 5u);
    EXPECT_EQ(glyph_rows(font, U' '), nullptr);  // glyph 0x20 exists but the table does not name it
}

// Runs the mode bits in combination: bit 0 alone sets the glyph count, and bit 1 or bit 2 brings
// the table. Without a table the glyphs are still read, but no code point leads to one.
TEST(PsfFont, Psf1ModeByteSetsGlyphCountAndTable)
{
    const struct {
        uint8_t mode;
        int glyph_count;
        std::size_t mapped;  // code points with a glyph
    } cases[] = {
        {0x00, 256, 0},
        {0x01, 512, 0},
        {0x02, 256, 4},  // the glyph for № lies beyond 256 and is not written
        {0x03, 512, 5},
        {0x04, 256, 4},  // "has sequences" alone still means a table
        {0x05, 512, 5},
    };
    for (const auto& c : cases) {
        ConsoleFont font;
        std::string error;
        ASSERT_TRUE(load_console_font_bytes(psf1_bytes(c.mode), font, error))
            << "mode " << int{c.mode} << ": " << error;
        EXPECT_EQ(font.glyph_count, c.glyph_count) << "mode " << int{c.mode};
        EXPECT_EQ(font.glyph_bits, psf1_glyph_table(c.mode)) << "mode " << int{c.mode};
        EXPECT_EQ(font.glyph_of.size(), c.mapped) << "mode " << int{c.mode};
    }
}

TEST(PsfFont, ReadsPsf2WideGlyphsAndUtf8Table)
{
    // The 40-byte header has eight filler bytes of 0xAA at its end. A reader that took the glyphs
    // from offset 32 and not from the header size field would return those as the first glyph.
    for (uint32_t header_size : {32u, 40u}) {
        ConsoleFont font;
        std::string error;
        ASSERT_TRUE(load_console_font_bytes(psf2_bytes(header_size), font, error)) << error;
        EXPECT_EQ(font.width, 12);
        EXPECT_EQ(font.height, 3);
        EXPECT_EQ(font.bytes_per_row, 2);
        EXPECT_EQ(font.glyph_count, 4);
        std::vector<uint8_t> all_rows;
        for (const auto& rows : PSF2_GLYPH_ROWS) {
            all_rows.insert(all_rows.end(), rows.begin(), rows.end());
        }
        EXPECT_EQ(font.glyph_bits, all_rows) << "header of " << header_size << " bytes";

        EXPECT_EQ(rows_of(font, U'\uFFFD'), PSF2_GLYPH_ROWS[0]);
        EXPECT_EQ(rows_of(font, U'\u042F'), PSF2_GLYPH_ROWS[1]);
        // R is named by glyphs 1 and 3, and the lower number wins.
        EXPECT_EQ(rows_of(font, U'R'), PSF2_GLYPH_ROWS[1]);
        EXPECT_EQ(rows_of(font, U'\u2588'), PSF2_GLYPH_ROWS[2]);
        EXPECT_EQ(glyph_rows(font, U'e'), nullptr);
        EXPECT_EQ(glyph_rows(font, U'\u0301'), nullptr);
        EXPECT_EQ(font.glyph_of.size(), 4u);
    }

    // A font without a Unicode table is accepted: its glyphs are counted, but the lookup map stays
    // empty.
    ConsoleFont untabled;
    std::string error;
    ASSERT_TRUE(load_console_font_bytes(psf2_bytes(32, false), untabled, error)) << error;
    EXPECT_EQ(untabled.glyph_count, 4);
    EXPECT_TRUE(untabled.glyph_of.empty());
}

TEST(PsfFont, ReadsGzipAndPlainFilesAlike)
{
    TempDirectory directory;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } fonts[] = {
        {"psf1", psf1_bytes(0x03)},
        {"psf2", psf2_bytes()},
    };
    for (const auto& f : fonts) {
        ConsoleFont expected;
        std::string error;
        // The same bytes loaded from memory are the measure for both files.
        ASSERT_TRUE(load_console_font_bytes(f.bytes, expected, error)) << error;

        const std::string gzip_path = directory.file(std::string(f.name) + ".psf.gz");
        const std::string plain_path = directory.file(std::string(f.name) + ".psf");
        write_gzip(gzip_path, f.bytes);
        write_plain(plain_path, f.bytes);
        // Without this check a file written uncompressed would pass unnoticed, and the gzip path
        // would go untested.
        ASSERT_NE(read_plain(gzip_path), f.bytes) << "the gzip file came out uncompressed";

        // The gzip file and the plain one go through the same call, and the result must not depend
        // on which it was.
        for (const std::string& path : {gzip_path, plain_path}) {
            ConsoleFont font;
            ASSERT_TRUE(load_console_font(path, font, error)) << error;
            EXPECT_EQ(font.width, expected.width) << path;
            EXPECT_EQ(font.height, expected.height) << path;
            EXPECT_EQ(font.glyph_count, expected.glyph_count) << path;
            EXPECT_EQ(font.glyph_bits, expected.glyph_bits) << path;
            EXPECT_EQ(font.glyph_of, expected.glyph_of) << path;
        }
    }
}

// ---- Refusing broken fonts -------------------------------------------------

TEST(PsfFont, RefusesBrokenFontsWithAnError)
{
    // Builds a good font of the given mode and lets `change` alter its bytes; psf2_with does the
    // same for the default PSF2 font.
    const auto psf1_with = [](uint8_t mode, auto change) {
        std::vector<uint8_t> bytes = psf1_bytes(mode);
        change(bytes);
        return bytes;
    };
    const auto psf2_with = [](auto change) {
        std::vector<uint8_t> bytes = psf2_bytes();
        change(bytes);
        return bytes;
    };
    // cut_to, drop_last and psf2_field each return a change to hand to psf1_with or psf2_with.
    // Sizes and offsets are in bytes from the start of the font.
    const auto cut_to = [](std::size_t size) { return [size](std::vector<uint8_t>& b) { b.resize(size); }; };
    const auto drop_last = [](std::size_t count) {
        return [count](std::vector<uint8_t>& b) { b.resize(b.size() - count); };
    };
    const auto psf2_field = [](std::size_t at, uint32_t value) {
        return [at, value](std::vector<uint8_t>& b) { set_le32(b, at, value); };
    };
    // 4 + 256 * 4 = 1028, which holds only for a font of 256 glyphs.
    const std::size_t psf1_glyphs_end = 4 + 256 * PSF1_HEIGHT;
    // 32 + 4 * 6 = 56, the offset where the Unicode table begins.
    const std::size_t psf2_glyphs_end = 32 + PSF2_GLYPH_ROWS.size() * PSF2_GLYPH_SIZE;

    // The expected words also fix which check speaks first. Three bytes with the PSF1 magic are a
    // cut PSF1 header, while three bytes of the four-byte PSF2 magic are just too short. Setting
    // the 512 flag on a font of 256 glyphs asks for 4 + 2048 bytes where only 1560 exist, so the
    // glyph table is reported and not the Unicode table.
    const struct {
        const char* what;
        // Field values near 2^32 need their limits checked before any 32-bit sum: a width of
        // 0xFFFFFFFF plus 7, to round up to whole bytes, would wrap to 6 and look small.
        std::vector<uint8_t> bytes;
        const char* problem;  // words the message must hold
    } cases[] = {
        {"empty", {}, "too short"},
        {"one byte", {0x36}, "too short"},
        {"three bytes of PSF2 magic", {0x72, 0xB5, 0x4A}, "too short"},
        {"zip file", {'P', 'K', 0x03, 0x04, 0, 0, 0, 0}, "magic"},
        {"PSF1 magic the wrong way round", psf1_with(0x02, [](auto& b) { std::swap(b[0], b[1]); }), "magic"},
        {"PSF1 header cut", {0x36, 0x04, 0x02}, "PSF1 header cut short"},
        {"PSF1 height 0", psf1_with(0x02, [](auto& b) { b[3] = 0; }), "height is 0"},
        {"PSF1 height 65", psf1_with(0x02, [](auto& b) { b[3] = 65; }), "beyond 64"},
        {"PSF1 height 255", psf1_with(0x02, [](auto& b) { b[3] = 255; }), "beyond 64"},
        {"PSF1 glyph table a byte short", psf1_with(0x00, cut_to(psf1_glyphs_end - 1)), "glyph table cut short"},
        {"PSF1 header alone", psf1_with(0x00, cut_to(4)), "glyph table cut short"},
        {"PSF1 512 flag on 256 glyphs", psf1_with(0x02, [](auto& b) { b[2] = 0x03; }), "glyph table cut short"},
        {"PSF1 table announced, absent", psf1_with(0x00, [](auto& b) { b[2] = 0x02; }),
         "Unicode table cut short at glyph 0 of 256"},
        {"PSF1 table without its last end mark", psf1_with(0x02, drop_last(2)),
         "Unicode table cut short at glyph 255"},
        {"PSF1 table ending in half a value", psf1_with(0x02, drop_last(1)), "Unicode table cut short at glyph 255"},
        {"PSF2 header cut", psf2_with(cut_to(31)), "PSF2 header cut short"},
        {"PSF2 version 1", psf2_with(psf2_field(4, 1)), "version 1"},
        {"PSF2 header size 16", psf2_with(psf2_field(8, 16)), "below 32"},
        {"PSF2 header size past the end", psf2_with(psf2_field(8, 0xFFFFFFFF)), "beyond the end"},
        {"PSF2 no glyphs", psf2_with(psf2_field(16, 0)), "zero size"},
        {"PSF2 height 0", psf2_with(psf2_field(24, 0)), "zero size"},
        {"PSF2 width 0", psf2_with(psf2_field(28, 0)), "zero size"},
        {"PSF2 height 65", psf2_with(psf2_field(24, 65)), "beyond 64x64"},
        {"PSF2 width 65", psf2_with(psf2_field(28, 65)), "beyond 64x64"},
        {"PSF2 width 2^32-1", psf2_with(psf2_field(28, 0xFFFFFFFF)), "beyond 64x64"},
        {"PSF2 65537 glyphs", psf2_with(psf2_field(16, 65537)), "more than 65536"},
        {"PSF2 2^32-1 glyphs", psf2_with(psf2_field(16, 0xFFFFFFFF)), "more than 65536"},
        {"PSF2 glyph size too small for the rows", psf2_with(psf2_field(20, 3)), "does not fit"},
        {"PSF2 glyph size 2^32-1", psf2_with(psf2_field(20, 0xFFFFFFFF)), "does not fit"},
        {"PSF2 more glyphs than the data holds", psf2_with(psf2_field(16, 100)), "glyph table cut short"},
        {"PSF2 glyph table cut", psf2_with(cut_to(32 + 10)), "glyph table cut short"},
        {"PSF2 table announced, absent", psf2_with(cut_to(psf2_glyphs_end)), "Unicode table cut short at glyph 0 of 4"},
        {"PSF2 table without its last end mark", psf2_with(drop_last(1)), "Unicode table cut short at glyph 3"},
        {"PSF2 table with a cut UTF-8 letter", psf2_bytes(32, true, {"\xEF\xBF\xBD", "\xD0" "R", "", "R"}),
         "malformed UTF-8 in the Unicode table at glyph 1"},
        {"PSF2 table with an overlong letter", psf2_bytes(32, true, {"", "", "", "\xC0\x80"}),
         "malformed UTF-8 in the Unicode table at glyph 3"},
    };
    for (const auto& c : cases) {
        ConsoleFont font;
        font.width = 99;  // a refused font must leave this alone
        std::string error;
        EXPECT_FALSE(load_console_font_bytes(c.bytes, font, error)) << c.what;
        EXPECT_NE(error.find(c.problem), std::string::npos) << c.what << ": got \"" << error << "\"";
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(error.rfind("console font data: ", 0), 0u) << c.what << ": got \"" << error << "\"";
        EXPECT_EQ(font.width, 99) << c.what;
        // The font was empty before the call, so a glyph table here would mean that a refused font
        // was partly stored.
        EXPECT_TRUE(font.glyph_bits.empty()) << c.what;
    }
}

// Each way a file can fail must give a message that begins with the path. For the picture the
// problem lies in the bytes, yet the prefix must still name the file and not read "console font
// data: ".
TEST(PsfFont, FileErrorsNameTheFileAndTheProblem)
{
    TempDirectory directory;
    const std::vector<uint8_t> font_bytes = psf1_bytes(0x03);

    const std::string missing = directory.file("missing.psf.gz");
    const std::string folder = directory.file("folder.psf.gz");
    // A directory exists under this name, so the expected complaint is about reading and not about
    // opening.
    fs::create_directory(folder);
    const std::string whole = directory.file("whole.psf.gz");
    write_gzip(whole, font_bytes);
    const std::vector<uint8_t> compressed = read_plain(whole);
    // A gzip file has a header of at least 10 bytes and a trailer of 8. With more than 40 bytes in
    // all, the cut at 30 falls before the trailer and loses compressed data.
    ASSERT_GT(compressed.size(), 40u);
    const std::string cut = directory.file("cut.psf.gz");
    write_plain(cut, std::vector<uint8_t>(compressed.begin(), compressed.begin() + 30));
    const std::string no_crc = directory.file("no-crc.psf.gz");
    // Drops just the trailer with the checksum and length. All the font data can still be
    // unpacked, but a file whose checksum cannot be verified must be refused.
    write_plain(no_crc, std::vector<uint8_t>(compressed.begin(), compressed.end() - 8));
    const std::string picture = directory.file("picture.psf.gz");
    // Without a gzip header zlib hands the bytes through as they are, so this file is read without
    // trouble and fails only at the font magic.
    write_plain(picture, {0x0A, 0x05, 0x01, 0x08, 0, 0, 0, 0, 0x3F, 0x01});

    const struct {
        std::string path;
        const char* problem;
    } cases[] = {
        {missing, "cannot open: No such file or directory (package console-setup-linux installed?)"},
        {folder, "cannot read"},
        {cut, "cannot read"},
        {no_crc, "cannot read"},
        {picture, "not a PSF1 or PSF2 console font"},
    };
    for (const auto& c : cases) {
        ConsoleFont font;
        std::string error;
        EXPECT_FALSE(load_console_font(c.path, font, error)) << c.path;
        EXPECT_EQ(error.rfind("console font " + c.path + ": ", 0), 0u) << "got \"" << error << "\"";
        EXPECT_NE(error.find(c.problem), std::string::npos) << "got \"" << error << "\"";
    }
}

// Fills the font by hand to get a map with bad glyph numbers. With two glyphs only 0 and 1 are
// valid, so 2, the first number past the end, and -1 must both give null, as must a code point
// looked up in an empty font.
TEST(PsfFont, GlyphRowsRefusesGlyphNumbersOutsideTheFont)
{
    ConsoleFont font;
    font.width = 8;
    font.height = 2;
    font.bytes_per_row = 1;
    font.glyph_count = 2;
    font.glyph_bits = {1, 2, 3, 4};
    font.glyph_of = {{U'a', 1}, {U'b', 2}, {U'c', -1}};
    // An ASSERT, because the next line reads through the pointer.
    ASSERT_NE(glyph_rows(font, U'a'), nullptr);
    // Glyph 1 starts at 1 * 2 rows * 1 byte = index 2, where the value is 3.
    EXPECT_EQ(glyph_rows(font, U'a')[0], 3);
    EXPECT_EQ(glyph_rows(font, U'b'), nullptr);
    EXPECT_EQ(glyph_rows(font, U'c'), nullptr);
    EXPECT_EQ(glyph_rows(ConsoleFont{}, U'a'), nullptr);
}

// An unset and an empty variable both mean the default directory, and a directory with or without
// a closing slash gives the same path.
TEST(PsfFont, FontPathComesFromTheFontDirectoryVariable)
{
    const char* saved = std::getenv("TAVRO_FONT_DIR");
    // Copied at once, because the text getenv points to may change or vanish when setenv or
    // unsetenv runs. After that `saved` serves only to tell whether the variable was set.
    const std::string saved_value = saved != nullptr ? saved : "";

    unsetenv("TAVRO_FONT_DIR");
    EXPECT_EQ(console_font_path("FullCyrSlav-VGA8"), "/usr/share/consolefonts/FullCyrSlav-VGA8.psf.gz");
    setenv("TAVRO_FONT_DIR", "", 1);
    EXPECT_EQ(console_font_path("Uni2-VGA14"), "/usr/share/consolefonts/Uni2-VGA14.psf.gz");
    setenv("TAVRO_FONT_DIR", "/opt/fonts", 1);
    EXPECT_EQ(console_font_path("Uni2-VGA14"), "/opt/fonts/Uni2-VGA14.psf.gz");
    setenv("TAVRO_FONT_DIR", "/opt/fonts/", 1);
    EXPECT_EQ(console_font_path("Uni2-VGA14"), "/opt/fonts/Uni2-VGA14.psf.gz");

    // Puts the environment back for later tests in this process, and keeps a variable that was
    // unset apart from one that was empty. The checks above are EXPECTs, which do not return
    // early, so a failed one does not skip this.
    if (saved != nullptr) {
        setenv("TAVRO_FONT_DIR", saved_value.c_str(), 1);
    } else {
        unsetenv("TAVRO_FONT_DIR");
    }
}

// ---- The system's fonts ----------------------------------------------------

// Bytes of the code page a font has no glyph for, printed as hex and UTF-8.
// 0x7F is DEL, a control like 0x00-0x1F, and needs no glyph.
static std::string cp866_bytes_without_glyph(const ConsoleFont& font)
{
    std::string missing;
    // The counter is an int because a uint8_t would wrap from 0xFF to 0 and the loop would never
    // end.
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        if (byte == 0x7F) {
            continue;
        }
        const char32_t code_point = cp866_to_unicode(static_cast<uint8_t>(byte));
        // Adds one item for each byte without a glyph, such as " 0xB0 (░)". A font that covers the
        // range leaves the string empty.
        if (glyph_rows(font, code_point) == nullptr) {
            static const char DIGITS[] = "0123456789ABCDEF";
            missing += " 0x";
            missing += DIGITS[byte >> 4];
            missing += DIGITS[byte & 0x0F];
            missing += " (";
            append_utf8(missing, code_point);
            missing += ")";
        }
    }
    return missing;
}

TEST(SystemConsoleFonts, CoverEveryPrintableCp866Byte)
{
    // Taken from console_font_path, so TAVRO_FONT_DIR, if set, decides which directory is checked.
    // Any font name would do, since only the parent is used.
    const fs::path directory = fs::path(console_font_path("FullCyrSlav-VGA8")).parent_path();
    ASSERT_TRUE(fs::is_directory(directory))
        << "console font directory " << directory.string()
        << " is missing; the fonts come with the Debian package console-setup-linux (scripts/install-deps.sh)";

    const struct {
        const char* name;
        int height;
        bool must_cover;  // the fonts the program draws with
    } fonts[] = {
        {"FullCyrSlav-VGA8", 8, true},
        {"Uni2-VGA14", 14, true},
        {"CyrSlav-VGA8", 8, false},  // lacks some shades, half blocks and signs
    };
    for (const auto& f : fonts) {
        ConsoleFont font;
        std::string error;
        ASSERT_TRUE(load_console_font(console_font_path(f.name), font, error)) << error;
        EXPECT_EQ(font.width, 8) << f.name;
        EXPECT_EQ(font.height, f.height) << f.name;

        const std::string missing = cp866_bytes_without_glyph(font);
        // A gap fails the test only for fonts marked must_cover. For the others it is recorded as
        // a property in the test report, so the gaps can be read there without a failure.
        if (f.must_cover) {
            EXPECT_EQ(missing, "") << f.name << " has no glyph for:" << missing;
        } else {
            RecordProperty(std::string(f.name) + "_without_glyph", missing);
        }

        // Glyphs whose bits are known without looking: the full block is all
        // ink, the space all paper.
        const std::vector<uint8_t> full(static_cast<std::size_t>(f.height), 0xFF);
        // At 8 pixels wide a row is one byte, so a glyph is as many bytes as the font is high: 8
        // or 14.
        const std::vector<uint8_t> blank(static_cast<std::size_t>(f.height), 0x00);
        // Byte 0xDB is U+2588, so this passes through the code page table, the font's Unicode
        // table and the glyph bits together.
        EXPECT_EQ(rows_of(font, cp866_to_unicode(0xDB)), full) << f.name;
        EXPECT_EQ(rows_of(font, U' '), blank) << f.name;
    }
}
