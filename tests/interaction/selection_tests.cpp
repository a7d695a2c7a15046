/*
 * Drives select_fragment with scripted mouse states over a known pattern, then checks the
 * rectangle it returns and the pixels it leaves on the screen. The pattern stands in both the
 * pixel window and the video frame, so any pixel that differs afterwards was drawn by the
 * selection, and restore_view_rows can be checked by whether the two agree again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display.h"
#include "pixel_window.h"
#include "scripted_screen.h"
#include "selection.h"

namespace {

// A view whose pixel window and screen agree, with a pattern in them.
void show_pattern()
{
    for (int row = 0; row < PIXEL_WINDOW_HEIGHT; ++row)
        for (int column = 0; column < PIXEL_WINDOW_WIDTH; ++column) {
            // The cast keeps the value modulo 256: column 199, row 149 gives 1343, stored as 63.
            // Neighbours differ by 3 across and 5 down, so a copy shifted by one pixel shows.
            const auto value = static_cast<uint8_t>(column * 3 + row * 5 + 1);
            pixel_window.cells[static_cast<size_t>(row) * PIXEL_WINDOW_WIDTH + column] = value;
            // The frame is 320 pixels a row and the window narrower, so the same pixel has a
            // different offset in each.
            video.frame[static_cast<size_t>(row) * 320 + column] = value;
        }
}

bool view_matches_pixel_window()
{
    for (int row = 0; row < PIXEL_WINDOW_HEIGHT; ++row)
        for (int column = 0; column < PIXEL_WINDOW_WIDTH; ++column)
            if (video.frame[static_cast<size_t>(row) * 320 + column] !=
                pixel_window.cells[static_cast<size_t>(row) * PIXEL_WINDOW_WIDTH + column])
                return false;
    return true;
}

SelectionRect drag(const std::string& moves)
{
    start_scripted_screen(moves);
    show_pattern();
    // Colour 7 marks the band, and the tests look for it by that value.
    set_draw_colour(7);
    SelectionRect rect;
    select_fragment(rect);
    return rect;
}

}  // namespace

TEST(Selection, NormalisesWhateverTheDragDirection)
{
    // The expected left and width are in mouse units, not columns: a drag from 100, 80 back to 60,
    // 40 gives left 60, top 40 and a size of 40 by 40.
    struct Case {
        const char* moves;
        SelectionRect expected;
    };
    const Case cases[] = {
        {"mouse 60 40 1\nmouse 100 80 1\nmouse 100 80 0\n", {60, 40, 40, 40}},
        {"mouse 100 80 1\nmouse 60 40 1\nmouse 60 40 0\n", {60, 40, 40, 40}},
        {"mouse 100 40 1\nmouse 60 80 2\nmouse 60 80 0\n", {60, 40, 40, 40}},
        {"mouse 7 9 1\nmouse 7 9 0\n", {7, 9, 0, 0}},  // press and release without moving
        // Both buttons or the middle one freeze the band; the release
        // position still makes the rectangle.
        {"mouse 10 10 1\nmouse 50 50 1\nmouse 80 80 3\nmouse 90 70 4\nmouse 90 90 0\n", {10, 10, 80, 80}},
    };
    for (const Case& c : cases) {
        const SelectionRect r = drag(c.moves);
        EXPECT_EQ(r.left, c.expected.left) << c.moves;
        EXPECT_EQ(r.top, c.expected.top) << c.moves;
        EXPECT_EQ(r.width, c.expected.width) << c.moves;
        EXPECT_EQ(r.height, c.expected.height) << c.moves;
    }
}

TEST(Selection, LeavesOneDottedBandWhichTheRowsEraseWithoutATrace)
{
    // Mouse x 7 and 17 give columns 3 and 8.
    const SelectionRect r = drag("mouse 17 20 1\nmouse 120 100 1\nmouse 7 50 1\nmouse 7 60 0\n");
    // The dotted style must not leak into lines drawn after the selection.
    EXPECT_EQ(video.line_pattern, SOLID_LINE_STYLE);
    std::string top;
    // The pattern on row 20 runs from 110 to 125 over these columns and never equals 7, so a # can
    // only be a pixel of the band.
    for (int x = 3; x <= 8; ++x)
        top.push_back(read_pixel(x, 20) == 7 ? '#' : '.');
    EXPECT_EQ(top, "##.###");
    // Only the band differs from the view: all its pixels lie on the outline.
    for (int row = 0; row < PIXEL_WINDOW_HEIGHT; ++row)
        for (int column = 0; column < PIXEL_WINDOW_WIDTH; ++column) {
            // Rows 20 and 60 count across their whole width, the rows between them only at columns
            // 3 and 8. Gaps in the dots are allowed there, but a remnant of an earlier band
            // position elsewhere fails.
            const bool on_outline = (row == 20 || row == 60) ? column >= 3 && column <= 8
                                                              : row > 20 && row < 60 && (column == 3 || column == 8);
            if (!on_outline) {
                ASSERT_EQ(video.frame[static_cast<size_t>(row) * 320 + column],
                          pixel_window.cells[static_cast<size_t>(row) * PIXEL_WINDOW_WIDTH + column])
                    << column << "," << row;
            }
        }
    // The height is the distance between the edges, so 20 and 40 must restore rows 20 to 60
    // inclusive, or the bottom edge would stay.
    restore_view_rows(r.top, r.height);
    EXPECT_TRUE(view_matches_pixel_window());
}

TEST(Selection, RestoringRowsTakesEitherDirectionAndStaysInTheWindow)
{
    start_scripted_screen("");
    show_pattern();
    set_draw_colour(0);
    // Blanks the whole screen to 0. The pattern is not 0 at the view pixels read below, so each
    // read tells a restored pixel from an untouched one.
    draw_rectangle(3, 0, 0, 319, 199);
    restore_view_rows(30, -10);  // rows 20..30
    EXPECT_EQ(read_pixel(5, 19), 0);
    EXPECT_EQ(read_pixel(5, 20), pixel_window.cells[20 * 200 + 5]);
    EXPECT_EQ(read_pixel(199, 30), pixel_window.cells[30 * 200 + 199]);
    EXPECT_EQ(read_pixel(5, 31), 0);
    EXPECT_EQ(read_pixel(200, 25), 0);  // only the 200 columns of the view
    // Asks for rows 140 to 180, of which the window has only those up to 149.
    restore_view_rows(140, 40);  // rows past the window are not copied from beyond it
    EXPECT_EQ(read_pixel(5, 149), pixel_window.cells[149 * 200 + 5]);
    EXPECT_EQ(read_pixel(5, 150), 0);
}
