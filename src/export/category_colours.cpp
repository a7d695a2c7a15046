/*
 * Turns the categoriser's result and the image's palette into the export's category table. Palette
 * indices are first grouped by category; each group then decides whether its category takes the
 * palette's colour or the result's rounded one.
 */
#include "category_colours.h"

#include <cmath>
#include <cstdio>

uint8_t rounded_component(float value)
{
    // Written as a negated test so that NaN also gives 0; value <= 0 would let it through to the
    // rounding.
    if (!(value > 0))
        return 0;
    if (value >= 255)
        return 255;
    // Halves go up: 127.5 gives 128, and 254.5 gives 255, which still fits the byte.
    return static_cast<uint8_t>(std::lround(value));
}

ExportCategories export_categories(const CategorySet& result, const ExportImage& image)
{
    ExportCategories categories;
    categories.count = result.count;
    categories.colours.resize(static_cast<size_t>(result.count));
    categories.indices.resize(static_cast<size_t>(result.count));
    for (size_t index = 0; index < 256; ++index) {
        const auto category = static_cast<size_t>(result.category[index]);
        categories.of_index[index] = static_cast<uint8_t>(category);
        categories.indices[category].push_back(static_cast<int>(index));
    }
    for (size_t k = 0; k < categories.colours.size(); ++k) {
        const RgbColour& given = result.colours[k];
        Rgb8 colour{rounded_component(given.r), rounded_component(given.g), rounded_component(given.b)};
        const std::vector<int>& indices = categories.indices[k];
        // A category without palette indices has no entry to compare and keeps the result's
        // colour.
        if (image.has_palette && !indices.empty()) {
            const auto entry = [&](int index) {
                const auto at = static_cast<size_t>(index) * 3;
                return Rgb8{image.palette[at], image.palette[at + 1], image.palette[at + 2]};
            };
            const Rgb8 first = entry(indices.front());
            bool agree = true;
            for (const int index : indices)
                agree = agree && entry(index) == first;
            if (agree)
                colour = first;
        }
        categories.colours[k] = colour;
    }
    return categories;
}

std::string colour_text(const Rgb8& colour)
{
    // Seven characters and the closing zero: 255, 128, 0 gives #ff8000.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.r, colour.g, colour.b);
    return text;
}
