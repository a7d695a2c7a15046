// The 6-bit grid the palette lives on: the program's colour registers hold 6 bits per
// component, so a palette byte is 4 x a level 0..63. A census cell is the set of 24-bit
// colours whose nearest grid colour, component by component, is one grid point.
#pragma once

#include <cstdint>

constexpr int GRID_LEVELS = 64;
constexpr int GRID_CELLS = GRID_LEVELS * GRID_LEVELS * GRID_LEVELS;

// The level whose byte 4 x level is nearest to `value` (254 and 255 fall to 63, byte 252;
// a value halfway between two levels goes up).
constexpr int grid_level(int value)
{
    const int level = (value + 2) >> 2;
    return level < GRID_LEVELS ? level : GRID_LEVELS - 1;
}

constexpr int grid_cell(int red, int green, int blue)
{
    return grid_level(red) << 12 | grid_level(green) << 6 | grid_level(blue);
}

constexpr int cell_of_levels(int red_level, int green_level, int blue_level)
{
    return red_level << 12 | green_level << 6 | blue_level;
}

// The palette bytes of a cell's grid colour.
constexpr uint8_t cell_red(int cell) { return static_cast<uint8_t>((cell >> 12 & 63) << 2); }
constexpr uint8_t cell_green(int cell) { return static_cast<uint8_t>((cell >> 6 & 63) << 2); }
constexpr uint8_t cell_blue(int cell) { return static_cast<uint8_t>((cell & 63) << 2); }
