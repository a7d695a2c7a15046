#pragma once
// The rubber-band selection of a fragment of the view.
#include <cstdint>

inline constexpr uint16_t BAND_LINE_STYLE = 0xDDDD;  // dotted
inline constexpr uint16_t SOLID_LINE_STYLE = 0xFFFF;

// Horizontal values in mouse units (two a screen pixel), vertical ones in
// screen rows. All 0: no selection.
struct SelectionRect {
    int16_t left = 0;
    int16_t top = 0;
    int16_t width = 0;
    int16_t height = 0;
};

extern SelectionRect selection_rect;

// Waits for a press, follows the pointer with a dotted band while the button
// is held and stores the rectangle, normalised, on release.
void select_fragment(SelectionRect& rect);
// Copies the view rows from top to top + height (either order) back from the
// pixel window, which erases a band drawn over them.
void restore_view_rows(int16_t top, int16_t height);
