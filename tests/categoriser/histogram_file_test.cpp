/*
 * Feeds text straight to parse_histogram_text, without files, and separates three outcomes.
 * Harmless variations in layout must give the same values and no notes, numbers out of range must
 * be limited and noted, and broken text must be refused with an error. The good text comes from
 * histogram_text and is then altered, so the tests depend on its exact column layout.
 */
#include "broken_histograms.h"
#include "histogram_file.h"
#include "test_palettes.h"

#include <gtest/gtest.h>

// The search goes on behind the inserted text, so a replacement may contain the pattern, as " " to
// " \t " does below. The pattern must not be empty, since that is found at every position and the
// loop would not end.
static std::string replace_all(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

static void expect_same_entries(const HistogramInput& actual, const HistogramInput& expected, const char* what)
{
    EXPECT_EQ(actual.category_limit, expected.category_limit) << what;
    for (size_t i = 0; i < PALETTE_SIZE; ++i) {
        const PaletteCount& a = actual.entries[i];
        const PaletteCount& e = expected.entries[i];
        // Being fatal, this leaves the helper at the first wrong entry instead of reporting up to
        // 256 of them.
        ASSERT_TRUE(a.red == e.red && a.green == e.green && a.blue == e.blue && a.count == e.count)
            << what << ", index " << i;
    }
}

TEST(HistogramFile, ReadsTheLayoutTheMainProgramWritesAndItsHarmlessVariants)
{
    HistogramInput input = random_palette(3, 17);
    input.entries[0] = {252, 0, 128, 17};
    input.entries[1] = {0, 0, 0, 2147483647}; // a count that widens its line
    const std::string written = histogram_text(input);
    // Skips the 4 bytes of "17\r\n". The first palette line has 5 + 5 + 5 + 6 characters and its
    // line end, 23 bytes in all.
    ASSERT_EQ(written.substr(4, 23), "  252    0  128    17\r\n");

    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"as written", written},
        {"LF line ends", replace_all(written, "\r\n", "\n")},
        {"no line end at the end", written.substr(0, written.size() - 2)},
        {"blanks removed where one is enough", replace_all(replace_all(written, "   ", " "), "  ", " ")},
        {"tabs and extra blanks", replace_all(written, " ", " \t ")},
        {"blanks before line 1 and at line ends", " \t" + replace_all(written, "\r\n", "  \r\n")},
        {"empty lines after the palette", written + "\r\n\r\n  \r\n"},
        {"DOS end of file mark", written + "\x1A"},
        {"explicit plus signs", replace_all(written, " 17\r\n", " +17\r\n")},
    };
    for (const auto& c : cases) {
        const HistogramParse parse = parse_histogram_text(c.text);
        ASSERT_TRUE(parse.ok) << c.what << ": " << parse.error;
        expect_same_entries(parse.input, input, c.what);
        // Notes are for values that had to be changed; a different layout alone must not produce
        // one.
        EXPECT_TRUE(parse.input.notes.empty()) << c.what;
    }
}

TEST(HistogramFile, CategoryCountAndColourComponentsOutOfRangeAreLimitedWithANote)
{
    const HistogramInput input = palette_of({{100, 100, 100, 1}}, 80);
    // Drops the 4 bytes of "80\r\n" so that each case can supply its own first line.
    const std::string body = histogram_text(input).substr(4); // the palette lines
    const struct {
        std::string first_line;
        int limit;
    } cases[] = {
        {"0", 1}, {"-3", 1}, {"81", 80}, {"1000", 80}, {"99999999999999999999999999", 80}, {"-99999999999999999999", 1},
    };
    // The two longest numbers do not fit in 64 bits, yet they must still be limited at the end
    // their sign points to.
    for (const auto& c : cases) {
        const HistogramParse parse = parse_histogram_text(c.first_line + "\r\n" + body);
        ASSERT_TRUE(parse.ok) << c.first_line;
        EXPECT_EQ(parse.input.category_limit, c.limit) << c.first_line;
        ASSERT_EQ(parse.input.notes.size(), 1u) << c.first_line;
    }

    // The 16-colour display writes bytes times 4 that can exceed 255.
    const HistogramParse wide = parse_histogram_text("8\r\n 1020 -4 255 3\r\n" + body.substr(body.find('\n') + 1));
    ASSERT_TRUE(wide.ok) << wide.error;
    EXPECT_EQ(wide.input.entries[0].red, 255);
    EXPECT_EQ(wide.input.entries[0].green, 0);
    EXPECT_EQ(wide.input.entries[0].blue, 255);
    EXPECT_EQ(wide.input.entries[0].count, 3);
    // Two components of the line were limited, 1020 and -4, but they share one note.
    EXPECT_EQ(wide.input.notes.size(), 1u);
}

TEST(HistogramFile, RefusesBrokenFilesNamingTheLine)
{
    for (const BrokenHistogram& c : broken_histograms()) {
        const HistogramParse parse = parse_histogram_text(c.text);
        EXPECT_FALSE(parse.ok) << c.what;
        EXPECT_NE(parse.error.find(c.message), std::string::npos) << c.what << ": " << parse.error;
    }
}
