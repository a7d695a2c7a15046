/*
 * Tests how the editor reads and writes its colour files: the etalon table, the categoriser's
 * result and the palette at the end of a PCX image. Inputs are mostly tables of small texts
 * written into a temporary folder, and targets are filled with marker values beforehand, so the
 * tests see what was left alone as well as what was read. The readers work together with two
 * global counts, etalon_count and initial_category_count, which the fixture saves and restores
 * around each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "colour_files.h"
#include "configuration.h"
#include "cp866.h"

namespace fs = std::filesystem;

// The files' Russian words in code page 866; this file itself is UTF-8.
static std::string cp866(std::string_view utf8) { return utf8_to_cp866(utf8); }

// Expects bare LF line ends; text that already has CR LF would get a second CR.
static std::string crlf(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Binary mode keeps CR LF and code page 866 bytes as given. The stream closes on return, so the
// data is written out before the code under test opens the file.
static void write_bytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty string, not an error.
static std::string read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// No test file contains these negative numbers, and the three channels differ, so a channel that
// was not read can be recognised one by one.
constexpr RgbColour UNSET{-1.0f, -2.0f, -3.0f};

class ColourFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so it needs a string that can be
        // changed, and dir takes the name only afterwards.
        std::string pattern = (fs::temp_directory_path() / "tavro-editor-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // Both counts are globals that tests overwrite. Without saving them, one test's values
        // would leak into the next one in the same process.
        saved_categories = initial_category_count;
        saved_etalons = etalon_count;
    }
    void TearDown() override
    {
        initial_category_count = saved_categories;
        etalon_count = saved_etalons;
        // With an error_code, remove_all reports trouble through it instead of throwing out of
        // TearDown.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::string file(const char* name) const { return (dir / name).string(); }

    fs::path dir;
    int16_t saved_categories = 0;
    int16_t saved_etalons = 0;
};

static EtalonColours unset_etalons()
{
    EtalonColours colours;
    colours.fill(UNSET);
    return colours;
}

static void expect_colour(const RgbColour& actual, const RgbColour& expected, size_t index)
{
    EXPECT_FLOAT_EQ(actual.r, expected.r) << "colour " << index;
    EXPECT_FLOAT_EQ(actual.g, expected.g) << "colour " << index;
    EXPECT_FLOAT_EQ(actual.b, expected.b) << "colour " << index;
}

// ---------------------------------------------------------------- tavro.etl

struct EtalonCase {
    const char* name;
    // This is the answer expected when the file gives no count of its own, so some cases choose an
    // unusual value such as 7 or 12 to tell it from a default.
    int16_t configured;  // etalon_count before the read
    std::string text;    // UTF-8, LF line ends
    int16_t count;
    std::vector<RgbColour> front;  // colours 0.. as read; every later one stays UNSET
};

// Ends right after the count marker, so a case that uses it must continue with the line holding
// the count.
static const std::string HEAD = "//  дата:  03/14/24,  время:  09:26:53\n[Число классов]\n";

static std::vector<EtalonCase> etalon_cases()
{
    // The widths are planned in characters of code page 866, where a Cyrillic letter is one byte.
    // The count marker has 15 characters: behind 70 others it runs to 85 and is split by the limit
    // of 78, while behind 60 it ends at 75 and is found.
    const std::string pad60(60, 'x'), pad70(70, 'x'), pad71(71, ' ');
    // A line with // anywhere in it is dropped whole and uses no place in the table, so with count
    // 3 the colour 1, 2, 3 is still the third. A line that merely fails to parse, such as "red, 1,
    // 2", does use its place and leaves that colour unchanged.
    std::vector<EtalonCase> cases = {
        {"plain file", 30, HEAD + " 2\n\n[RGB-координаты]\n10, 20, 30\n1.5, 2.25, 255\n", 2,
         {{10, 20, 30}, {1.5f, 2.25f, 255}}},
        {"remark line skipped and not counted", 30,
         HEAD + " 3\n\n[RGB-координаты]\n10, 20, 30\n40, 50, 60 // old\n// whole line\n70, 80, 90\n1, 2, 3\n", 3,
         {{10, 20, 30}, {70, 80, 90}, {1, 2, 3}}},
        {"no count marker gives the configured count", 7, "[RGB-координаты]\n1, 2, 3\n", 7, {{1, 2, 3}}},
        {"no count marker, default 30", 30, "[RGB-координаты]\n1, 2, 3\n4, 5, 6\n", 30, {{1, 2, 3}, {4, 5, 6}}},
        {"count marker then colour marker gives 0", 30, "[Число классов]\n[RGB-координаты]\n1, 2, 3\n", 0, {}},
        {"no colour marker: count, no colours", 30, HEAD + " 5\n\n1, 2, 3\n4, 5, 6\n", 5, {}},
        {"count marker on the last line keeps the configured count", 12, "remark\n[Число классов]\n", 12, {}},
        {"count and colour markers anywhere in a line", 30,
         "xx [Число классов] yy\n  +2 etalons\nsee [RGB-координаты] here\n9, 8, 7\n6, 5, 4\n", 2,
         {{9, 8, 7}, {6, 5, 4}}},
        {"blanks after commas or none read the same", 30,
         "[Число классов]\n3\n[RGB-координаты]\n10,20,30\n10,   20,\t30\n  10, 20, 30 trailing words\n", 3,
         {{10, 20, 30}, {10, 20, 30}, {10, 20, 30}}},
        {"a blank before a comma stops the line", 30,
         "[Число классов]\n3\n[RGB-координаты]\n10 , 20, 30\n10, 20 , 30\nred, 1, 2\n", 3,
         {{10, UNSET.g, UNSET.b}, {10, 20, UNSET.b}, UNSET}},
        {"an early end leaves the rest as it was", 30, HEAD + " 4\n\n[RGB-координаты]\n1, 2, 3\n4, 5, 6\n", 4,
         {{1, 2, 3}, {4, 5, 6}}},
        {"the last line without a line end is read once", 30, HEAD + " 3\n\n[RGB-координаты]\n1, 2, 3\n4, 5, 6", 3,
         {{1, 2, 3}, {4, 5, 6}}},
        {"colour marker without its line end at the end", 30, HEAD + " 3\n\n[RGB-координаты]", 3, {}},
        // 71 blanks + "1, 2, 3" = 78 characters: the line end alone is the
        // next piece, an empty colour line.
        {"a 78-character line leaves its line end as an empty line", 30,
         "[Число классов]\n3\n[RGB-координаты]\n" + pad71 + "1, 2, 3\n4, 5, 6\n7, 8, 9\n", 3,
         {{1, 2, 3}, UNSET, {4, 5, 6}}},
        {"a remark beyond 78 characters is its own piece", 30,
         "[Число классов]\n2\n[RGB-координаты]\n10, 20, 30" + std::string(70, ' ') + "// remark\n40, 50, 60\n", 2,
         {{10, 20, 30}, {40, 50, 60}}},
        {"a marker straddling the 78th character is missed", 9, pad70 + "[Число классов]\n4\n[RGB-координаты]\n", 9,
         {}},
        // 60 + 15 + 3 blanks = 78: the count is the rest of the same line.
        {"the value is the next piece of a long marker line", 9, pad60 + "[Число классов]   7\n[RGB-координаты]\n", 7,
         {}},
        {"counts beyond the table are limited to 30", 30, "[Число классов]\n45\n[RGB-координаты]\n", 30, {}},
        {"a negative count reads no colour", 30, "[Число классов]\n-3\n[RGB-координаты]\n1, 2, 3\n", 0, {}},
    };
    return cases;
}

TEST_F(ColourFiles, EtalonReaderFollowsTheReadingRules)
{
    // Each case runs with both kinds of line end and must give the same result, including the ones
    // that depend on the 78-character pieces.
    for (const bool crlf_ends : {false, true}) {
        for (const EtalonCase& c : etalon_cases()) {
            SCOPED_TRACE(std::string(c.name) + (crlf_ends ? " (CR LF)" : " (LF)"));
            const std::string bytes = cp866(c.text);
            write_bytes(file("in.etl"), crlf_ends ? crlf(bytes) : bytes);
            etalon_count = c.configured;
            EtalonColours colours = unset_etalons();
            EXPECT_EQ(read_etalon_file(file("in.etl"), colours), c.count);
            // Goes through the whole table and not only the expected colours, so a write beyond
            // them is noticed.
            for (size_t i = 0; i < colours.size(); ++i)
                expect_colour(colours[i], i < c.front.size() ? c.front[i] : UNSET, i);
        }
    }
}

TEST_F(ColourFiles, EtalonReaderFillsAtMostTheTable)
{
    // Both the count and the number of lines are one more than the 30 places of the table. Red
    // carries the line's number, so a colour in the wrong place would show.
    std::string text = "[Число классов]\n31\n[RGB-координаты]\n";
    for (int i = 0; i < 31; ++i)
        text += std::to_string(i) + ", 1, 2\n";
    write_bytes(file("in.etl"), cp866(text));
    EtalonColours colours = unset_etalons();
    EXPECT_EQ(read_etalon_file(file("in.etl"), colours), 30);
    for (size_t i = 0; i < colours.size(); ++i)
        expect_colour(colours[i], {static_cast<float>(i), 1, 2}, i);
}

TEST_F(ColourFiles, EtalonReaderWithoutFileKeepsEverything)
{
    etalon_count = 12;
    EtalonColours colours = unset_etalons();
    EXPECT_EQ(read_etalon_file(file("missing.etl"), colours), 12);
    // The limit of 30 applies to the configured count too, not only to a count read from a file.
    etalon_count = 50;
    EXPECT_EQ(read_etalon_file(file("missing.etl"), colours), 30);
    for (size_t i = 0; i < colours.size(); ++i)
        expect_colour(colours[i], UNSET, i);
}

// ------------------------------------------------------------- tavronew.etl

// Line 1 by pattern, the rest byte for byte.
static void expect_written_file(const std::string& bytes, const std::string& after_date_line)
{
    // Once converted, both pieces are 11 bytes long, which puts the date at byte 11, the time at
    // 30 and the line end at 38.
    const std::string prefix = cp866("//  дата:  ");
    const std::string middle = cp866(",  время:  ");
    // Must stop the helper on failure, as substr throws when its start lies beyond the end of the
    // text.
    ASSERT_GE(bytes.size(), prefix.size() + 8 + middle.size() + 8 + 2);
    EXPECT_EQ(bytes.substr(0, prefix.size()), prefix);
    const std::string date = bytes.substr(prefix.size(), 8);
    const std::string time = bytes.substr(prefix.size() + 8 + middle.size(), 8);
    // The clock decides these values, so only their form and ranges are tested: month, day and a
    // two-digit year, then a 24-hour time.
    EXPECT_TRUE(std::regex_match(date, std::regex("(0[1-9]|1[0-2])/(0[1-9]|[12][0-9]|3[01])/[0-9]{2}"))) << date;
    EXPECT_TRUE(std::regex_match(time, std::regex("([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]"))) << time;
    EXPECT_EQ(bytes.substr(prefix.size() + 8, middle.size()), middle);
    const size_t line_end = prefix.size() + 8 + middle.size() + 8;
    EXPECT_EQ(bytes.substr(line_end, 2), "\r\n");
    EXPECT_EQ(bytes.substr(line_end + 2), after_date_line);
}

TEST_F(ColourFiles, EtalonWriterWritesTheExactBytes)
{
    // "[Число классов]" and "[RGB-координаты]" in code page 866, by hand.
    const std::string count_marker = "[\x97\xA8\xE1\xAB\xAE \xAA\xAB\xA0\xE1\xE1\xAE\xA2]";
    // Both markers are spelled out as bytes instead of going through cp866(), so a mistake in the
    // conversion cannot hide by appearing on both sides.
    const std::string colour_marker = "[RGB-\xAA\xAE\xAE\xE0\xA4\xA8\xAD\xA0\xE2\xEB]";
    const struct {
        const char* name;
        int16_t count;
        std::vector<RgbColour> colours;
        // The first number fills five columns and the other two seven after their comma, each with
        // one decimal, so 9.96 becomes "   10.0". The count stands behind a single blank, and -4
        // is written as 0.
        std::string body;
    } cases[] = {
        {"two colours", 2, {{4, 255, 17.5f}, {100.04f, 0, 9.96f}},
         count_marker + "\r\n 2\r\n\r\n" + colour_marker + "\r\n  4.0,  255.0,   17.5\r\n100.0,    0.0,   10.0\r\n"},
        {"count 0 ends after the colour marker", 0, {{1, 2, 3}}, count_marker + "\r\n 0\r\n\r\n" + colour_marker + "\r\n"},
        {"fractions rounded to one decimal", 1, {{0.04f, 12.96f, 254.94f}},
         count_marker + "\r\n 1\r\n\r\n" + colour_marker + "\r\n  0.0,   13.0,  254.9\r\n"},
        {"a negative count writes no colour", -4, {{1, 2, 3}}, count_marker + "\r\n 0\r\n\r\n" + colour_marker + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Places that a case does not fill stay at UNSET, so a writer that ran past the count
        // would put negative numbers into the file.
        EtalonColours colours = unset_etalons();
        std::copy(c.colours.begin(), c.colours.end(), colours.begin());
        ASSERT_TRUE(write_etalon_file(file("tavronew.etl"), c.count, colours));
        expect_written_file(read_bytes(dir / "tavronew.etl"), c.body);
    }
}

TEST_F(ColourFiles, EtalonWriterLimitsTheCountToTheTable)
{
    EtalonColours colours;
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = {static_cast<float>(i), 0, 0};
    // Asks for one colour more than the table has. The count line must say 30 as well, or the file
    // would promise a colour that it does not contain.
    ASSERT_TRUE(write_etalon_file(file("tavronew.etl"), 31, colours));
    std::string body = cp866("[Число классов]\r\n 30\r\n\r\n[RGB-координаты]\r\n");
    for (int i = 0; i < 30; ++i) {
        char line[40];
        // Prints whole numbers as the writer prints floats with one decimal: 7 becomes "  7.0",
        // five columns wide.
        std::snprintf(line, sizeof line, "%3d.0,    0.0,    0.0\r\n", i);
        body += line;
    }
    expect_written_file(read_bytes(dir / "tavronew.etl"), body);
}

TEST_F(ColourFiles, WrittenEtalonFileReadsBackRoundedToOneDecimal)
{
    EtalonColours written = unset_etalons();
    // No value lies halfway between two decimals, so the expected rounding is clear: 200.06 gives
    // 200.1 and 99.99 gives 100.0.
    written[0] = {12.34f, 200.06f, 4};
    written[1] = {255, 0, 0.96f};
    written[2] = {99.99f, 100.5f, 7.26f};
    ASSERT_TRUE(write_etalon_file(file("tavronew.etl"), 3, written));
    // Set apart from the 3 in the file, so that the returned 3 can only have come from there.
    etalon_count = 30;
    EtalonColours read = unset_etalons();
    EXPECT_EQ(read_etalon_file(file("tavronew.etl"), read), 3);
    const RgbColour expected[] = {{12.3f, 200.1f, 4}, {255, 0, 1.0f}, {100.0f, 100.5f, 7.3f}};
    for (size_t i = 0; i < read.size(); ++i)
        expect_colour(read[i], i < 3 ? expected[i] : UNSET, i);

    // A written count of 0 must come back as 0 and not be taken for a missing count, which would
    // give the configured one.
    ASSERT_TRUE(write_etalon_file(file("tavronew.etl"), 0, written));
    EXPECT_EQ(read_etalon_file(file("tavronew.etl"), read), 0);
}

TEST_F(ColourFiles, EtalonWriterReplacesTheOldFileWhole)
{
    const fs::path target = dir / "tavronew.etl";
    write_bytes(target, "old contents that are longer than the new file will be .......................");
    ::chmod(target.c_str(), 0640);
    EtalonColours colours = unset_etalons();
    colours[0] = {1, 2, 3};
    ASSERT_TRUE(write_etalon_file(target.string(), 1, colours));
    EXPECT_EQ(read_bytes(target).find("old"), std::string::npos);
    EXPECT_NE(read_bytes(target).find("  1.0,    2.0,    3.0\r\n"), std::string::npos);
    // The new content arrives by a rename, which would bring the temporary file's own mode along,
    // so the old file's 0640 has to be carried over.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // No temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(ColourFiles, EtalonWriterReportsFailureAndLeavesNothingBehind)
{
    EtalonColours colours = unset_etalons();
    EXPECT_FALSE(write_etalon_file(file("no-such-folder/tavronew.etl"), 1, colours));
    // A folder in the way: the rename fails and the temporary file goes.
    fs::create_directory(dir / "tavronew.etl");
    EXPECT_FALSE(write_etalon_file(file("tavronew.etl"), 1, colours));
    EXPECT_TRUE(fs::is_directory(dir / "tavronew.etl"));
    // The one entry left is the folder itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// ---------------------------------------------------------------- tavro.pr1

static std::string category_lines(int first, int last, int (*number)(int))
{
    // Both ends are included, so 0 to 255 gives 256 lines; a last index below the first gives an
    // empty text.
    std::string text;
    for (int j = first; j <= last; ++j)
        text += std::to_string(number(j)) + "\n";
    return text;
}

// Gives the number as it stands in the file, counted from 1. The reader stores one less, so index
// 4 is written as 2 and must be read as 1, which is 4 % 3.
static int cycle_of_three(int j) { return j % 3 + 1; }

TEST_F(ColourFiles, CategoriserResultReadsCountColoursAndCategories)
{
    const std::string all = category_lines(0, 255, cycle_of_three);
    // Blanks and tabs separate the numbers here and words after the third are ignored. Unlike in
    // the etalon file, a comma ends the reading of the line.
    const std::string colours3 = "10 20 30\n  1.5\t2.5   3.5 extra\n255 0 128\n";
    const struct {
        const char* name;
        std::string text;
        int16_t count;
        std::vector<RgbColour> front;  // colours 0..; later ones stay UNSET
        int categories_read;           // entries 0.. read as cycle_of_three - 1; later ones stay 7
        // True when the file has a count but fewer lines than that count calls for. What could be
        // read is still stored, as in the case with 255 category lines.
        bool cut_short = false;        // ends before the lines its count promises
    } cases[] = {
        {"whole file", "3\n" + colours3 + all, 3, {{10, 20, 30}, {1.5f, 2.5f, 3.5f}, {255, 0, 128}}, 256},
        {"leading blanks, sign and words on line 1", "  +3 categories\n" + colours3 + all, 3,
         {{10, 20, 30}, {1.5f, 2.5f, 3.5f}, {255, 0, 128}}, 256},
        {"file ends among the colours", "3\n10 20 30\n4 5 6\n", 3, {{10, 20, 30}, {4, 5, 6}}, 0, true},
        {"file ends among the categories", "3\n" + colours3 + category_lines(0, 9, cycle_of_three), 3,
         {{10, 20, 30}, {1.5f, 2.5f, 3.5f}, {255, 0, 128}}, 10, true},
        {"file ends one category line short", "3\n" + colours3 + category_lines(0, 254, cycle_of_three), 3,
         {{10, 20, 30}, {1.5f, 2.5f, 3.5f}, {255, 0, 128}}, 255, true},
        {"no line ends: the count and nothing more", "3 10 20 30 40 50 60", 3, {}, 0, true},
        // Its category lines would be read as colours 4..80 and beyond.
        {"count beyond the table, few lines", "100000\n" + colours3, 80,
         {{10, 20, 30}, {1.5f, 2.5f, 3.5f}, {255, 0, 128}}, 0, true},
        {"last category line without a line end", "3\n" + colours3 + all.substr(0, all.size() - 1), 3,
         {{10, 20, 30}, {1.5f, 2.5f, 3.5f}, {255, 0, 128}}, 256},
        {"commas stop a colour line after R", "2\n10, 20, 30\n4 5\n" + all, 2,
         {{10, UNSET.g, UNSET.b}, {4, 5, UNSET.b}}, 256},
        {"count 0: categories follow line 1", "0\n" + all, 0, {}, 256},
        // Without a category nothing of the file reaches the image.
        {"count 0 and nothing more", "0\n", 0, {}, 0},
        {"negative count and nothing more", "-2\n", 0, {}, 0},
        {"negative count: no categories, categories follow line 1", "-2\n" + all, 0, {}, 256},
        // 78 characters of a colour line, then its rest as the next line.
        {"a long colour line is read as two lines",
         "2\n1 2 3" + std::string(73, ' ') + "4 5 6\n" + all, 2, {{1, 2, 3}, {4, 5, 6}}, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(file("tavro.pr1"), crlf(c.text));
        CategorySet result;
        // None of 55, 7 and 99 is an expected result in these cases, so a field that was not set,
        // or an entry wrongly overwritten, stands out.
        result.count = 55;
        result.colours.fill(UNSET);
        result.category.fill(7);
        initial_category_count = 99;
        read_categoriser_result(file("tavro.pr1"), result);
        EXPECT_EQ(result.count, c.count);
        // The reader has to set the global count along with the one in the result, both after
        // limiting: 100000 gives 80 in each.
        EXPECT_EQ(initial_category_count, c.count);
        for (size_t i = 0; i < result.colours.size(); ++i)
            expect_colour(result.colours[i], i < c.front.size() ? c.front[i] : UNSET, i);
        for (int j = 0; j < 256; ++j)
            EXPECT_EQ(result.category[static_cast<size_t>(j)], j < c.categories_read ? j % 3 : 7) << "index " << j;
        // Asked separately and with only the path, so the answer comes from the file and not from
        // the result just read.
        EXPECT_EQ(categoriser_result_cut_short(file("tavro.pr1")), c.cut_short);
    }
}

TEST_F(ColourFiles, CategoriserResultBeyondEightyKeepsTheFileLayout)
{
    // Colours 81 to 85 have no place in the table, but their lines must still be passed over.
    // Otherwise the line "80 1 2" would be read as the first category and give index 79 instead of
    // 0.
    std::string text = "85\n";
    for (int i = 0; i < 85; ++i)
        text += std::to_string(i) + " 1 2\n";
    text += category_lines(0, 255, cycle_of_three);
    // Written with bare LF, where the cases above use CR LF; both must be readable.
    write_bytes(file("tavro.pr1"), text);
    CategorySet result;
    read_categoriser_result(file("tavro.pr1"), result);
    EXPECT_EQ(result.count, 80);
    EXPECT_EQ(initial_category_count, 80);
    for (size_t i = 0; i < result.colours.size(); ++i)
        expect_colour(result.colours[i], {static_cast<float>(i), 1, 2}, i);
    for (size_t j = 0; j < 256; ++j)
        EXPECT_EQ(result.category[j], static_cast<int16_t>(j % 3)) << "index " << j;
    EXPECT_FALSE(categoriser_result_cut_short(file("tavro.pr1")));
}

TEST_F(ColourFiles, CategoryNumbersAlwaysGiveValidTableIndices)
{
    const struct {
        const char* line;
        // The entry's value before the read. It matters only for lines without a number, where a
        // valid index stays and one outside 0 to 79 becomes 0.
        int16_t before;
        int16_t expected;
    } cases[] = {
        {"1", 7, 0},
        {"3", 7, 2},
        {"5", 7, 4},  // above N = 3 but inside the table: the editor limits it
        {"80", 7, 79},
        {"81", 7, 79},
        {"32768", 7, 79},
        {"99999999999999999999999", 7, 79},
        {"0", 7, 0},
        {"-5", 7, 0},
        {"-99999999999999999999999", 7, 0},
        {"  +2 trailing", 7, 1},
        {"two", 7, 7},  // no number: the entry stays
        {"", 7, 7},
        {"two", -3, 0},  // ... but never as an invalid index
        {"", 80, 0},
    };
    // Three colour lines match the count, so the first line of the table below lands in category
    // entry 0. Numbers are limited to 1 to 80 and then lowered by one: 81 gives 79 and -5 gives 0.
    std::string text = "3\n1 1 1\n2 2 2\n3 3 3\n";
    for (const auto& c : cases)
        text += std::string(c.line) + "\n";
    write_bytes(file("tavro.pr1"), text);
    CategorySet result;
    result.category.fill(9);
    for (size_t j = 0; j < std::size(cases); ++j)
        result.category[j] = cases[j].before;
    read_categoriser_result(file("tavro.pr1"), result);
    for (size_t j = 0; j < std::size(cases); ++j)
        EXPECT_EQ(result.category[j], cases[j].expected) << "line \"" << cases[j].line << "\" over " << cases[j].before;
    // The file ends after the listed lines, so the remaining entries must keep their old value.
    for (size_t j = std::size(cases); j < 256; ++j)
        EXPECT_EQ(result.category[j], 9) << "index " << j;
}

TEST_F(ColourFiles, CategoriserResultMissingOrEmptyChangesNothing)
{
    write_bytes(file("empty.pr1"), "");
    for (const char* name : {"missing.pr1", "empty.pr1"}) {
        SCOPED_TRACE(name);
        CategorySet result;
        result.count = 12;
        result.colours.fill(UNSET);
        result.category.fill(5);
        // Without a count in the file, the global must stay as it is too, not just the result.
        initial_category_count = 44;
        read_categoriser_result(file(name), result);
        EXPECT_EQ(result.count, 12);
        EXPECT_EQ(initial_category_count, 44);
        expect_colour(result.colours[0], UNSET, 0);
        EXPECT_EQ(result.category[0], 5);
        // No count, so nothing cut short: the hand-off tells these apart.
        EXPECT_FALSE(categoriser_result_cut_short(file(name)));
    }
}

// ------------------------------------------------------- image palette block

// A tiny 256-colour PCX file as far as its header and tail go: the header,
// `data` bytes of image data, the marker and the old palette.
static std::string pcx_bytes(size_t data, uint8_t version = 5, uint8_t marker = 12, uint8_t manufacturer = 10)
{
    // A file from here has 128 + data + 1 + 768 bytes, so the marker stands 769 bytes before the
    // end. Byte 2 says run-length encoding and byte 3 gives the bits per pixel.
    std::string bytes(128, '\0');
    bytes[0] = static_cast<char>(manufacturer);
    bytes[1] = static_cast<char>(version);
    bytes[2] = 1;
    bytes[3] = 8;
    // Stays between 0xC1 and 0xC7, so no byte of the image data can be mistaken for the marker.
    for (size_t i = 0; i < data; ++i)
        bytes += static_cast<char>(0xC1 + i % 7);
    bytes += static_cast<char>(marker);
    for (size_t i = 0; i < 768; ++i)
        bytes += static_cast<char>(i % 251);
    return bytes;
}

static std::array<uint8_t, PALETTE_BLOCK_SIZE> new_palette()
{
    std::array<uint8_t, PALETTE_BLOCK_SIZE> palette;
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<uint8_t>(255 - i % 256);
    return palette;
}

TEST_F(ColourFiles, PaletteWriteChangesExactlyTheLastBlock)
{
    // With no image data the marker follows the header directly, which is the shortest file that
    // is accepted, 897 bytes.
    for (const size_t data : {size_t{0}, size_t{1}, size_t{1000}}) {
        SCOPED_TRACE("image data bytes " + std::to_string(data));
        const std::string before = pcx_bytes(data);
        write_bytes(dir / "image.pcx", before);
        const auto palette = new_palette();
        ASSERT_TRUE(write_image_palette(file("image.pcx"), palette));
        const std::string after = read_bytes(dir / "image.pcx");
        ASSERT_EQ(after.size(), before.size());
        // Covers the header, the image data and the marker; none of these may change when the
        // palette is replaced.
        EXPECT_EQ(after.substr(0, before.size() - 768), before.substr(0, before.size() - 768));
        EXPECT_EQ(after.substr(before.size() - 768), std::string(palette.begin(), palette.end()));
    }
}

TEST_F(ColourFiles, PaletteWriteRefusesFilesWithoutAPaletteBlock)
{
    std::string header_only_marker = pcx_bytes(0);
    // Without image data the marker is byte 128, so this removes it and leaves just header and
    // palette. Header byte 127 then stands where the marker is looked for, and with 12 in it only
    // the file's length can give it away.
    header_only_marker.erase(128, 1);  // 896 bytes: the byte ahead of the block is header byte 127
    header_only_marker[127] = 12;
    // The byte 769 from the end is 12, but as pixel data.
    std::string three_planes = pcx_bytes(100);
    // Byte 65 of a PCX header holds the number of colour planes. The marker is left in place, so
    // the refusal has to come from the header.
    three_planes[65] = 3;
    std::string one_bit = pcx_bytes(100);
    one_bit[3] = 1;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"version 3", pcx_bytes(100, 3)},
        {"marker missing", pcx_bytes(100, 5, 0)},
        {"marker 10 of a 6-bit palette", pcx_bytes(100, 5, 10)},
        {"24-bit, three planes", three_planes},
        {"one bit a pixel", one_bit},
        {"not a PCX file", pcx_bytes(100, 5, 12, 0x42)},
        {"shorter than 769 bytes", pcx_bytes(100).substr(0, 768)},
        {"no room for header, marker and block", header_only_marker},
        {"empty", ""},
    };
    const auto palette = new_palette();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(dir / "image.pcx", c.bytes);
        EXPECT_FALSE(write_image_palette(file("image.pcx"), palette));
        // A refusal must come before the first byte is written.
        EXPECT_EQ(read_bytes(dir / "image.pcx"), c.bytes);
    }
    EXPECT_FALSE(write_image_palette(file("missing.pcx"), palette));
    // A failed write must not leave a new, empty file behind, as opening for plain output would.
    EXPECT_FALSE(fs::exists(dir / "missing.pcx"));
    fs::create_directory(dir / "folder.pcx");
    EXPECT_FALSE(write_image_palette(file("folder.pcx"), palette));
}
