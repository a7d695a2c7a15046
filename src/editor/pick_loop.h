#pragma once
// The colour editor's input step for one swatch panel: the selected swatch
// is framed, one user action is awaited, and colour keys adjust the
// selected colour in place while every other action the editor acts on
// comes back as a pick result.
#include <array>
#include <cstdint>
#include <span>

#include "rgb_colour.h"

// Screen row and column of a swatch's top-left pixel.
struct SwatchCell {
    int16_t top = 0;
    int16_t left = 0;
};

// A pick result below 512 is a key code; a mouse press at screen pixel
// (x, y) gives 512 + x * 2048 + y.
inline constexpr int32_t PICK_MOUSE_BASE = 512;
inline constexpr int32_t PICK_COLUMN_UNIT = 2048;

inline constexpr int32_t mouse_pick_result(int32_t column, int32_t row)
{
    return PICK_MOUSE_BASE + column * PICK_COLUMN_UNIT + row;
}
inline constexpr bool is_mouse_pick(int32_t result) { return result >= PICK_MOUSE_BASE; }
inline constexpr int32_t pick_column(int32_t result) { return (result - PICK_MOUSE_BASE) / PICK_COLUMN_UNIT; }
inline constexpr int32_t pick_row(int32_t result) { return (result - PICK_MOUSE_BASE) % PICK_COLUMN_UNIT; }

// The frame colour the editor passes: (21, 21, 21) in 6-bit units, a dark
// grey.
inline constexpr uint32_t HIGHLIGHT_COLOUR = 0x00151515;

// Ordinary keys that end the call with their code: Enter, Esc, Space, "+",
// "-" and capital F.
inline constexpr std::array<int16_t, 6> PICK_ORDINARY_KEYS = {13, 27, 32, 43, 45, 70};
// Extended keys that end the call with their scan code: F10, the cursor
// block, Ins, Del and the Ctrl combinations the view pans with.
inline constexpr std::array<int16_t, 15> PICK_EXTENDED_KEYS = {68, 71, 72, 73, 75, 77, 79, 80,
                                                              81, 82, 83, 117, 118, 119, 132};

// One colour key: which components it moves and by how much. A step of 4
// on the 0..255 scale is one step of a 6-bit colour register.
struct ColourStep {
    int16_t code = 0;
    bool r = false, g = false, b = false;
    float step = 0;
};
inline constexpr std::array<ColourStep, 8> COLOUR_STEPS = {{
    {82, true, false, false, 4.0f},     // R
    {114, true, false, false, -4.0f},   // r
    {71, false, true, false, 4.0f},     // G
    {103, false, true, false, -4.0f},   // g
    {66, false, false, true, 4.0f},     // B
    {98, false, false, true, -4.0f},    // b
    {73, true, true, true, 16.0f},      // I
    {105, true, true, true, -16.0f},    // i
}};

// The step of an ordinary key, or nullptr for a key that is no colour key.
const ColourStep* find_colour_step(int16_t code);
// value + step held within 0..255; a fraction of the value is kept.
float stepped_component(float value, float step);
void apply_colour_step(RgbColour& colour, const ColourStep& step);

// A two-pixel frame along the inside edge of the swatch, in colour register
// `colour_register`; the mouse cursor is hidden while it is drawn.
void draw_selection_frame(int colour_register, const SwatchCell& cell, int16_t cell_size);

// Frames the selected swatch in the highlight colour (loaded into the
// register of the palette index at `highlight_position` of the palette
// order), waits for one event, merges the frame back into the swatch, and
// then acts: keys of the two tables and mouse presses end the call with
// their pick result; with `editing` the colour keys change the selected
// colour and the loop goes on; everything else is passed over. The
// selection itself is never changed. A panel without entries, or a
// selection outside them, has no frame and no colour to change; its keys
// and presses still come back.
int32_t pick_swatch(std::span<const int16_t> registers, int16_t selected, std::span<RgbColour> colours,
                    std::span<const SwatchCell> cells, uint32_t highlight_colour, int16_t highlight_position,
                    int16_t cell_size, bool editing);
