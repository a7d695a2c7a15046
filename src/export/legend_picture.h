#pragma once
// legend.png: one row per category, its colour swatch, its number, its
// share of the image as a bar and as a figure in percent.
#include <cstdint>
#include <string>
#include <vector>

#include "category_colours.h"

// The picture's pixels, R, G, B a pixel, row after row.
struct LegendPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;
};

LegendPicture draw_legend(const ExportCategories& categories, const std::vector<int64_t>& pixels, int64_t total);

bool write_legend(const std::string& path, const LegendPicture& picture);

// The share as the legend and the table print it: percent with two decimals.
std::string share_text(int64_t pixels, int64_t total);
