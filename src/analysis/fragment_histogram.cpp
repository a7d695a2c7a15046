#include "fragment_histogram.h"

#include "cp866_literal.h"
#include "display.h"
#include "input.h"
#include "pixel_window.h"
#include "selection.h"
#include "view_state.h"

int16_t fragment_count = -1;

void accumulate_histogram(int16_t first_column, int16_t first_row, int16_t width, int16_t height,
                          Histogram& counts)
{
    // The bounds are compared as unsigned 16-bit values. A selection lies
    // inside the view, so the cells stay inside the pixel window; the
    // guard keeps it so for any caller.
    const auto rows = static_cast<uint16_t>(height), columns = static_cast<uint16_t>(width);
    for (uint16_t i = 0; i < rows; ++i)
        for (uint16_t j = 0; j < columns; ++j) {
            const long cell = static_cast<long>(first_row + i) * PIXEL_WINDOW_WIDTH + first_column + j;
            if (cell >= 0 && cell < static_cast<long>(pixel_window.cells.size()))
                ++counts.counts[pixel_window.cells[static_cast<size_t>(cell)]];
        }
}

int16_t record_fragment(int16_t first_column, int16_t first_row, int16_t width, int16_t height,
                        int16_t& count, Histogram& counts)
{
    if (count >= FRAGMENT_CAPACITY)
        return count;
    ++count;
    accumulate_histogram(first_column, first_row, width, height, counts);
    return FRAGMENT_ACCEPTED;
}

void fragment_command()
{
    SelectionRect& rect = selection_rect;
    if ((rect.width >> 1) < 3 || rect.height < 3)
        return;
    // Cleared before the capacity test: a refused fragment leaves zeros.
    histogram = {};
    hide_mouse_cursor();
    clear_screen_area(0, view_state.view_bottom + 1, 319, 199);
    if (fragment_count == -1)
        fragment_count = 0;
    set_text_cursor(24, 1);
    console_printf(CP866("Подсчитываем фрагмент номер:%d"), fragment_count + 1);
    // One pixel inside the drawn border on every side.
    const int16_t result = record_fragment(static_cast<int16_t>((rect.left >> 1) + 1), static_cast<int16_t>(rect.top + 1),
                                           static_cast<int16_t>((rect.width >> 1) - 1), static_cast<int16_t>(rect.height - 1),
                                           fragment_count, histogram);
    set_text_cursor(25, 1);
    if (result == fragment_count)
        console_printf(CP866("Больше, чем %d не помещается"), fragment_count);
    else
        console_printf(CP866("Готово."));
    restore_view_rows(rect.top, rect.height);
    show_mouse_cursor();
    rect = {};
}
