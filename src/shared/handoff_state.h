#pragma once
// What F5 leaves for the colour editor: the palette order it built, and where
// the image stream stood while it was closed.
#include <array>
#include <cstdint>

// The 256 palette indices in ascending order of their count, equal counts
// in ascending index order. Rebuilt by every F5; read by the colour editor.
struct PaletteOrder {
    std::array<uint8_t, 256> indices{};
};
extern PaletteOrder palette_order;

// Where the image stream stood while it was closed.
extern int32_t saved_read_position;
