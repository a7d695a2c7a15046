/*
 * Clears a screen area by drawing a filled rectangle over it.
 */
#include "display.h"

void clear_screen_area(int x1, int y1, int x2, int y2)
{
    set_draw_colour(0);
    draw_rectangle(3, x1, y1, x2, y2);
    set_draw_colour(7);
}
