#pragma once
// A copy of the palette indices shown in the 200 x 150 image view: cell
// (row r, column i) is the index at screen pixel (i, r).
#include <array>
#include <cstdint>

inline constexpr int PIXEL_WINDOW_WIDTH = 200;
inline constexpr int PIXEL_WINDOW_HEIGHT = 150;

struct PixelWindow {
    std::array<uint8_t, PIXEL_WINDOW_WIDTH * PIXEL_WINDOW_HEIGHT> cells{};
};

extern PixelWindow pixel_window;
