/*
 * Checks what is handed to the categoriser and how messages are fitted to a row: the ordering of
 * palette indices by count, the exact bytes of the histogram file, its failures, and the
 * shortening of long names. The file tests go through the globals palette and
 * initial_category_count, so a test that depends on them sets them first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "categoriser_handoff.h"
#include "message_row.h"
#include "configuration.h"
#include "image_file.h"

namespace {

PaletteOrder identity()
{
    PaletteOrder order;
    for (size_t i = 0; i < 256; ++i)
        order.indices[i] = static_cast<uint8_t>(i);
    return order;
}

std::string written_histogram(const Histogram& counts)
{
    // The process id keeps test processes running at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() / ("tavro-pro-" + std::to_string(getpid()));
    EXPECT_TRUE(write_histogram_file(path.string(), counts));
    // Binary mode keeps the CR LF pairs as they were written.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::filesystem::remove(path);
    return text.str();
}

}  // namespace

TEST(PaletteOrdering, PutsZeroCountsFirstInIndexOrderThenRisingCounts)
{
    Histogram counts;
    counts.counts[5] = 3;
    counts.counts[200] = 1;
    counts.counts[7] = 3;
    counts.counts[0] = -4;  // counts compare as signed numbers
    counts.counts[9] = 100000;
    PaletteOrder order = identity();
    sort_indices_by_count(counts, 256, order);
    EXPECT_EQ(order.indices[0], 0);
    // Then the 251 zero counts, ascending.
    EXPECT_EQ(order.indices[1], 1);
    EXPECT_EQ(order.indices[4], 4);
    // Index 5 has a count, so the zero counts go from 4 straight to 6; the 251 of them fill
    // positions 1 to 251.
    EXPECT_EQ(order.indices[5], 6);
    EXPECT_EQ(order.indices[251], 255);
    EXPECT_EQ(order.indices[252], 200);
    EXPECT_EQ(order.indices[253], 5);  // equal counts keep index order
    EXPECT_EQ(order.indices[254], 7);
    EXPECT_EQ(order.indices[255], 9);
}

TEST(PaletteOrdering, AllZeroCountsLeaveTheIdentity)
{
    PaletteOrder order = identity();
    sort_indices_by_count(Histogram{}, 256, order);
    for (size_t i = 0; i < 256; ++i)
        EXPECT_EQ(order.indices[i], i);
}

TEST(HistogramFile, WritesOneLinePerPaletteIndexWithCrLf)
{
    palette = {};
    // Palette values are written times four: 63 gives 252, 32 gives 128 and 1 gives 4.
    palette.bytes[3 * 1 + 0] = 63;
    palette.bytes[3 * 1 + 2] = 32;
    palette.bytes[3 * 2 + 1] = 1;
    Histogram counts;
    counts.counts[1] = 17;
    counts.counts[2] = 1234567;  // more than five digits widen the line
    counts.counts[3] = -5;
    initial_category_count = 12;
    const std::string text = written_histogram(counts);
    std::string expected = "12\r\n";
    expected += "    0    0    0     0\r\n";
    expected += "  252    0  128    17\r\n";  // blanks as the column widths give them
    expected += "    0    4    0 1234567\r\n";
    expected += "    0    0    0    -5\r\n";
    for (int i = 4; i < 256; ++i)
        expected += "    0    0    0     0\r\n";
    EXPECT_EQ(text, expected);
    // The global is put back for later tests; a failed EXPECT_EQ does not return, so this line is
    // still reached.
    initial_category_count = DEFAULT_CATEGORY_COUNT;
}

TEST(HistogramFile, ReportsAFileThatCannotBeWritten)
{
    EXPECT_FALSE(write_histogram_file("/nonexistent-folder/tavro.pro", Histogram{}));
    // This device opens but refuses the data, so errors in writing must be noticed as well as
    // errors in opening.
    EXPECT_FALSE(write_histogram_file("/dev/full", Histogram{}));
}

TEST(Messages, LongFileNamesLoseTheirMiddleToFitTheRow)
{
    EXPECT_EQ(fit_to_row("Не записан ", "a.pcx", 40), "Не записан a.pcx");
    const std::string fitted = fit_to_row("0123456789", std::string(50, 'x') + "/name.pcx", 40);
    // The 10 characters of the prefix and 3 dots leave 27 for the end of the name.
    EXPECT_EQ(fitted.size(), 40u);
    EXPECT_EQ(fitted.substr(0, 13), "0123456789...");
    EXPECT_EQ(fitted.substr(fitted.size() - 9), "/name.pcx");
}
