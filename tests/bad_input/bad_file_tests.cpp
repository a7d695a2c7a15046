// tavro.cfg, tavro.etl and tavro.pr1 that are empty, binary, without line
// ends, with lines of thousands of characters or with counts far beyond the
// tables: F5 hands the counts over, the editor opens on what it read, F10
// writes the palette and tavronew.etl. What is judged: the category count
// handed over (line 1 of tavro.pro), the etalons written, and the image's
// palette block afterwards.
//
// Also tested elsewhere, in-process and line by line: Configuration.* (tests/spine),
// ColourFiles.EtalonReader* and ColourFiles.CategoriserResult* / CategoryNumbersAlwaysGiveValidTableIndices
// (tests/editor).
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "bad_input_run.h"

namespace {

const std::string CATEGORIES = cp866("[Начальное колич. классов]");
const std::string ETALONS = cp866("[Колич. эталонов]");
const std::string COUNT = cp866("[Число классов]");
const std::string COLOURS = cp866("[RGB-координаты]");

struct Rgb {
    int r, g, b;
};

// The categoriser's usual answer: 40 categories, category k + 1 in
// (6k, 250 - 6k, 100 + k), palette index i in category i % 40 + 1.
constexpr int GOOD_CATEGORIES = 40;
Rgb good_category_colour(int k) { return {6 * k, 250 - 6 * k, 100 + k}; }

std::string good_result()
{
    std::string text = std::to_string(GOOD_CATEGORIES) + "\r\n";
    for (int k = 0; k < GOOD_CATEGORIES; ++k) {
        const Rgb c = good_category_colour(k);
        text += std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + "\r\n";
    }
    for (int i = 0; i < 256; ++i)
        text += std::to_string(i % GOOD_CATEGORIES + 1) + "\r\n";
    return text;
}
Rgb good_palette(int i) { return good_category_colour(i % GOOD_CATEGORIES); }

// 35 etalons (k, 100, 200) without a count: the count is the configured one.
Rgb uncounted_etalon(int k) { return {k, 100, 200}; }
std::string uncounted_etalons()
{
    std::string text = COLOURS + "\r\n";
    for (int k = 0; k < 35; ++k)
        text += std::to_string(k) + ", 100, 200\r\n";
    return text;
}

// Two counted etalons.
std::string two_etalons() { return COUNT + "\r\n 2\r\n\r\n" + COLOURS + "\r\n11, 22, 33\r\n44, 55, 66\r\n"; }

// A line of tavronew.etl.
std::string etalon_line(double r, double g, double b)
{
    char line[80];
    std::snprintf(line, sizeof line, "%5.1f,  %5.1f,  %5.1f", r, g, b);
    return line;
}
std::vector<std::string> etalon_lines(int count, const std::function<Rgb(int)>& colour)
{
    std::vector<std::string> lines;
    for (int k = 0; k < count; ++k) {
        const Rgb c = colour(k);
        lines.push_back(etalon_line(c.r, c.g, c.b));
    }
    return lines;
}
std::vector<std::string> black_etalons(int count) { return etalon_lines(count, [](int) { return Rgb{0, 0, 0}; }); }

// Random bytes of a fixed seed, NULs and line ends among them, starting with
// a NUL as binary files often do.
std::string binary_bytes()
{
    std::string bytes(1, '\0');
    uint32_t state = 12345;
    for (int i = 0; i < 6000; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>(state >> 24);
    }
    return bytes;
}

struct FileCase {
    const char* name;
    std::optional<std::string> cfg;  // none: no such file
    std::optional<std::string> etl;
    std::string pr1;                 // what the categoriser writes
    std::string handed_count;        // line 1 of tavro.pro
    std::vector<std::string> etalons;  // the colour lines of tavronew.etl
    std::optional<std::function<Rgb(int)>> palette;  // none: the image stays as it was
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

std::vector<FileCase> configuration_cases()
{
    const auto uncounted = [](int count) { return etalon_lines(count, uncounted_etalon); };
    const std::string x5000(5000, 'x');
    return {
        {"CfgMissing", std::nullopt, uncounted_etalons(), good_result(), "80", uncounted(30), good_palette},
        {"CfgEmpty", "", uncounted_etalons(), good_result(), "80", uncounted(30), good_palette},
        {"CfgBinary", binary_bytes(), uncounted_etalons(), good_result(), "80", uncounted(30), good_palette},
        // CR alone ends no line: all is one line, and both markers sit in
        // one piece whose value would be the next piece; there is none.
        {"CfgCrOnlyLineEnds", CATEGORIES + "\r25\r" + ETALONS + "\r12\r", uncounted_etalons(), good_result(), "80",
         uncounted(30), good_palette},
        // One line and no line end: its first 78 characters are the marker
        // line, the next piece its value; the etalon marker inside that
        // value is not seen.
        {"CfgNoLineEndsAtAll", CATEGORIES + std::string(52, ' ') + "25 " + ETALONS + " 12", uncounted_etalons(),
         good_result(), "25", uncounted(30), good_palette},
        {"CfgLinesOfThousandsOfCharacters",
         x5000 + "\r\n" + CATEGORIES + "\r\n25\r\n" + std::string(3000, '=') + "\r\n" + ETALONS + "\r\n12\r\n",
         uncounted_etalons(), good_result(), "25", uncounted(12), good_palette},
        // Held to 32767 when read; the editor keeps 30 etalons at most.
        {"CfgCountsFarBeyondTheTables", CATEGORIES + "\r\n100000\r\n" + ETALONS + "\r\n100000\r\n",
         uncounted_etalons(), good_result(), "32767", uncounted(30), good_palette},
        {"CfgNegativeCounts", CATEGORIES + "\r\n-100000\r\n" + ETALONS + "\r\n-100000\r\n", uncounted_etalons(),
         good_result(), "-32768", {}, good_palette},
    };
}

std::vector<FileCase> etalon_cases()
{
    std::string counted_beyond = COUNT + "\r\n100000\r\n" + COLOURS + "\r\n";
    for (int k = 0; k < 35; ++k)
        counted_beyond += std::to_string(k) + ", 100, 200\r\n";
    std::vector<std::string> first_then_black = {etalon_line(10, 20, 30), etalon_line(0, 0, 0)};
    return {
        // No count: the configured 30, colours as they were (black at first).
        {"EtlMissing", std::nullopt, std::nullopt, good_result(), "80", black_etalons(30), good_palette},
        {"EtlEmpty", std::nullopt, "", good_result(), "80", black_etalons(30), good_palette},
        {"EtlBinary", std::nullopt, binary_bytes(), good_result(), "80", black_etalons(30), good_palette},
        // One line: the count marker's value would be the next piece.
        {"EtlCrOnlyLineEnds", std::nullopt, COUNT + "\r2\r\r" + COLOURS + "\r1, 2, 3\r4, 5, 6\r", good_result(), "80",
         black_etalons(30), good_palette},
        // The rest of a long colour line is the next colour line.
        {"EtlLineOfThousandsOfCharacters", std::nullopt,
         COUNT + "\r\n 2\r\n\r\n" + COLOURS + "\r\n10, 20, 30" + std::string(5000, ' ') + "\r\n40, 50, 60\r\n",
         good_result(), "80", first_then_black, good_palette},
        // Only the first 78 characters are the remark; the rest are colour lines.
        {"EtlRemarkOfThousandsOfCharacters", std::nullopt,
         COUNT + "\r\n 2\r\n\r\n" + COLOURS + "\r\n//" + std::string(5000, 'r') + "\r\n1, 2, 3\r\n4, 5, 6\r\n",
         good_result(), "80", black_etalons(2), good_palette},
        {"EtlCountFarBeyondTheTable", std::nullopt, counted_beyond, good_result(), "80",
         etalon_lines(30, uncounted_etalon), good_palette},
        {"EtlNegativeCount", std::nullopt, COUNT + "\r\n-100000\r\n" + COLOURS + "\r\n1, 2, 3\r\n", good_result(),
         "80", {}, good_palette},
    };
}

std::vector<FileCase> result_cases()
{
    const std::vector<std::string> two = {etalon_line(11, 22, 33), etalon_line(44, 55, 66)};

    std::string category_lines;
    for (int i = 0; i < 256; ++i)
        category_lines += std::to_string(i % 3 + 1) + "\r\n";
    // Category line 0 is "1" and 5000 blanks: 5002 characters with its line
    // end, 64 pieces of 78 and one of 10. The 64 after the first have no
    // number and keep indices 1..64 in the first category; index j from 65
    // on takes category line j - 64.
    std::string long_line = "3\r\n10 20 30\r\n40 50 60\r\n70 80 90\r\n1" + std::string(5000, ' ') + "\r\n";
    for (int i = 1; i < 256; ++i)
        long_line += std::to_string(i % 3 + 1) + "\r\n";
    const auto after_long_line = [](int j) {
        const Rgb colours[3] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
        return colours[j < 65 ? 0 : (j - 64) % 3];
    };
    // N above 80: 80 categories, from the first 80 of its N colour lines (N
    // held to 32767); the category lines come after all N. One that ends
    // before them is no answer (CategoriserRuns.EndsWellWithACountFarBeyondItsLines).
    std::string beyond = "100000\r\n";
    for (int k = 0; k < 32767; ++k)
        beyond += std::to_string(k % 200) + " " + std::to_string(2 * (k % 100)) + " 100\r\n";
    beyond += category_lines;

    return {
        // An empty one is no answer at all: CategoriserRuns.EndsWellWithAnEmptyAnswer;
        // nor is one that ends before its lines, as one without line ends
        // does: CategoriserRuns.EndsWellWithACountAndNoLineEnds.
        // Line 1 holds no number: no category at all, so no etalon either,
        // and F10 leaves the image alone.
        {"Pr1Binary", std::nullopt, two_etalons(), binary_bytes(), "80", {}, std::nullopt},
        {"Pr1LineOfThousandsOfCharacters", std::nullopt, two_etalons(), long_line, "80", two, after_long_line},
        {"Pr1CountFarBeyondTheTable", std::nullopt, two_etalons(), beyond, "80", two,
         [](int i) { return Rgb{i % 3, 2 * (i % 3), 100}; }},
        {"Pr1NegativeCount", std::nullopt, two_etalons(), "-100000\r\n" + category_lines, "80", {}, std::nullopt},
    };
}

class EditorFiles : public BadInputRun, public testing::WithParamInterface<FileCase> {
protected:
    void SetUp() override
    {
        BadInputRun::SetUp();
        IndexedImage image = picture(200, 150, [](int x, int y) { return static_cast<uint8_t>((x + y) % 240); });
        for (size_t i = 0; i < 256; ++i) {
            image.palette[3 * i] = static_cast<uint8_t>(i);
            image.palette[3 * i + 1] = static_cast<uint8_t>(255 - i);
            image.palette[3 * i + 2] = static_cast<uint8_t>(i / 2);
        }
        ASSERT_TRUE(write_pcx_file((folder / "map.pcx").string(), image));
        categoriser("cp result.pr1 tavro.pr1");
    }
};

TEST_P(EditorFiles, AreReadAsFarAsTheyGoAndTheEditorWorksOnWhatTheySaid)
{
    const FileCase& c = GetParam();
    const std::string binary = binary_bytes();
    for (const std::string* marker : {&CATEGORIES, &ETALONS, &COUNT, &COLOURS})
        ASSERT_EQ(binary.find(*marker), std::string::npos);
    if (c.cfg)
        write("tavro.cfg", *c.cfg);
    if (c.etl)
        write("tavro.etl", *c.etl);
    write("result.pr1", c.pr1);
    const std::string before = read("map.pcx");

    const RunResult r = run("", "map.pcx", START + MARK + "key F5\n" + SYNC + "key F10\n" + SYNC + END);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(calls(), 1);

    const std::string handed = read("given.pro");
    EXPECT_EQ(handed.substr(0, handed.find("\r\n")), c.handed_count);

    // tavronew.etl after its date line.
    const std::string written = read("tavronew.etl");
    std::string body = COUNT + "\r\n " + std::to_string(c.etalons.size()) + "\r\n\r\n" + COLOURS + "\r\n";
    for (const std::string& line : c.etalons)
        body += line + "\r\n";
    const size_t date_end = written.find("\r\n");
    ASSERT_NE(date_end, std::string::npos) << written;
    EXPECT_EQ(written.substr(date_end + 2), body);

    const std::string after = read("map.pcx");
    ASSERT_EQ(after.size(), before.size());
    const size_t block = before.size() - 768;
    EXPECT_EQ(after.substr(0, block), before.substr(0, block));
    if (!c.palette) {
        EXPECT_EQ(after.substr(block), before.substr(block));
        return;
    }
    for (int i = 0; i < 256; ++i) {
        const Rgb colour = (*c.palette)(i);
        const std::string rgb = {static_cast<char>(colour.r), static_cast<char>(colour.g), static_cast<char>(colour.b)};
        EXPECT_EQ(after.substr(block + 3 * static_cast<size_t>(i), 3), rgb) << "index " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Configuration, EditorFiles, testing::ValuesIn(configuration_cases()), case_name<FileCase>);
INSTANTIATE_TEST_SUITE_P(Etalons, EditorFiles, testing::ValuesIn(etalon_cases()), case_name<FileCase>);
INSTANTIATE_TEST_SUITE_P(CategoriserResult, EditorFiles, testing::ValuesIn(result_cases()), case_name<FileCase>);

}  // namespace
