/*
 * Checks fragment_command against a window whose cell values are known. Each case starts from
 * fresh_screen, sets the global selection_rect and runs the command, then looks at the shared
 * histogram, fragment_count and the text on the screen. A selection is given as left, top, width
 * and height, with two horizontal units to a window column and one vertical unit to a row.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "display.h"
#include "fragment_histogram.h"
#include "pixel_window.h"
#include "scripted_screen.h"
#include "selection.h"
#include "text/cp866.h"
#include "view_state.h"

namespace {

// Each cell of the window holds its own column, so the histogram tells
// which columns were counted; rows are told by their number of counts.
void columns_in_window()
{
    // The column number fits a cell only while the window is at most 256 columns wide.
    for (int row = 0; row < PIXEL_WINDOW_HEIGHT; ++row)
        for (int column = 0; column < PIXEL_WINDOW_WIDTH; ++column)
            pixel_window.cells[static_cast<size_t>(row) * PIXEL_WINDOW_WIDTH + column] = static_cast<uint8_t>(column);
}

// Resets the globals that a previous case left behind. A fragment_count of -1 means that none has
// been counted yet; the first success makes it 1, not 0.
void fresh_screen()
{
    start_scripted_screen("");
    view_state = ViewState{};
    fragment_count = -1;
    histogram = {};
    columns_in_window();
}

std::string screen_text()
{
    return console_visible_text();
}

std::vector<int> counted_columns()
{
    std::vector<int> columns;
    for (int i = 0; i < 256; ++i)
        if (histogram.counts[static_cast<size_t>(i)] != 0)
            columns.push_back(i);
    return columns;
}

int32_t total() { return std::accumulate(histogram.counts.begin(), histogram.counts.end(), 0); }

}  // namespace

TEST(FragmentCount, CountsTheCellsStrictlyInsideTheBand)
{
    struct Case {
        const char* what;
        SelectionRect rect;
        std::vector<int> columns;
        int32_t cells;
    };
    // In the first case the band's edges lie on columns 20 / 2 = 10 and (20 + 6) / 2 = 13 and on
    // rows 10 and 13. Columns 11 and 12 in rows 11 and 12 are left inside, which makes 4 cells.
    const Case cases[] = {
        {"smallest accepted: 2 x 2 cells", {20, 10, 6, 3}, {11, 12}, 4},
        {"even left and width", {20, 10, 10, 5}, {11, 12, 13, 14}, 16},
        // Odd left and width: the border is drawn at column (7 + 9) / 2 = 8,
        // and column 7 inside it is not counted.
        {"odd left and width", {7, 0, 9, 4}, {4, 5, 6}, 9},
        {"the last column and row of the view", {390, 146, 8, 3}, {196, 197, 198}, 6},
    };
    for (const Case& c : cases) {
        fresh_screen();
        selection_rect = c.rect;
        fragment_command();
        EXPECT_EQ(counted_columns(), c.columns) << c.what;
        EXPECT_EQ(total(), c.cells) << c.what;
        EXPECT_EQ(fragment_count, 1) << c.what;
        EXPECT_EQ(selection_rect.width, 0) << c.what;  // the record is cleared
    }
}

TEST(FragmentCount, RefusesSmallSelectionsWithoutTouchingAnything)
{
    // Width 5 and height 2 are each one below the smallest accepted size, 6 by 3, while the other
    // side is large enough.
    for (const SelectionRect rect : {SelectionRect{}, SelectionRect{20, 10, 5, 10}, SelectionRect{20, 10, 40, 2}}) {
        fresh_screen();
        histogram.counts[3] = 99;
        set_text_cursor(24, 1);
        console_write("mark");
        selection_rect = rect;
        fragment_command();
        EXPECT_EQ(histogram.counts[3], 99);
        EXPECT_EQ(fragment_count, -1);
        EXPECT_NE(screen_text().find("mark"), std::string::npos);
    }
}

TEST(FragmentCount, NumbersFragmentsUpToTenAndThenRefusesWithZeros)
{
    fresh_screen();
    for (int n = 1; n <= 11; ++n) {
        // Set again on each pass, because the command clears the record after counting.
        selection_rect = {40, 20, 20, 20};
        fragment_command();
        const std::string text = screen_text();
        const std::string number = utf8_to_cp866("Подсчитываем фрагмент номер:") + std::to_string(n);
        EXPECT_NE(text.find(cp866_to_utf8(number)), std::string::npos) << n;
        if (n <= 10) {
            EXPECT_NE(text.find("Готово."), std::string::npos) << n;
            EXPECT_EQ(fragment_count, n);
            // Columns 21 to 29 and rows 21 to 39 lie inside the band.
            EXPECT_EQ(total(), 9 * 19);  // each fragment replaces the counts of the last
        } else {
            // The eleventh is still announced by its number, but the count stays at 10 and the
            // tenth fragment's counts are gone.
            EXPECT_NE(text.find("Больше, чем 10 не помещается"), std::string::npos);
            EXPECT_EQ(fragment_count, 10);
            EXPECT_EQ(total(), 0);
        }
    }
}

TEST(FragmentCount, BandIsErasedFromTheRowsAfterCounting)
{
    fresh_screen();
    for (int row = 0; row < PIXEL_WINDOW_HEIGHT; ++row)
        copy_to_screen_row(&pixel_window.cells[static_cast<size_t>(row) * 200], 0, row, 200);
    // Colour 255 differs from the column numbers copied to the screen, so a leftover of the band
    // would show.
    set_draw_colour(255);
    draw_rectangle(2, 20, 10, 40, 30);
    selection_rect = {40, 10, 40, 20};
    fragment_command();
    // Column 20 is the band's left edge, 40 / 2; reading 20 there shows that the row was restored.
    for (int row = 10; row <= 30; ++row)
        EXPECT_EQ(read_pixel(20, row), 20) << row;
}
