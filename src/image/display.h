#pragma once
// The display operations the program draws with, and its own one on top.
#include "console_text.h"
#include "video_adapter.h"

// Fills the rectangle in colour 0 and leaves 7 as the drawing colour.
void clear_screen_area(int x1, int y1, int x2, int y2);
