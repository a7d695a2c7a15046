#pragma once
// The categories as they are exported: their colours, the category of each
// palette index, and which palette indices each holds.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "colour_files.h"
#include "export_image.h"

struct Rgb8 {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb8&) const = default;
};

// The colour as "#rrggbb", lower-case, as SVG and the GeoPackage take it.
std::string colour_text(const Rgb8& colour);

struct ExportCategories {
    int count = 0;                          // 1..80
    std::array<uint8_t, 256> of_index{};    // 0-based category of each palette index
    std::vector<Rgb8> colours;              // one per category
    std::vector<std::vector<int>> indices;  // the palette indices of each category, ascending
};

// A category's colour is the one the image's palette gives all of its
// palette indices when they agree (after F10 in the editor, the colour the
// user gave it); otherwise, and when the image has no palette, the colour
// the result gives it, each component rounded to the nearest of 0..255.
ExportCategories export_categories(const CategorySet& result, const ExportImage& image);

// The result's colour component rounded and held to 0..255.
uint8_t rounded_component(float value);
