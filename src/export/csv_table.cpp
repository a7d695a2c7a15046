/*
 * Builds the whole table as one string, with pixels running parallel to the categories and holding
 * at least count entries.
 */
#include "csv_table.h"

#include "legend_picture.h"

std::string category_table(const ExportCategories& categories, const std::vector<int64_t>& pixels, int64_t total)
{
    std::string text = "category,red,green,blue,pixels,share,palette_indices\n";
    for (int k = 0; k < categories.count; ++k) {
        const auto at = static_cast<size_t>(k);
        const Rgb8& colour = categories.colours[at];
        // Categories are numbered from 1 here, while the palette indices below stay 0-based.
        text += std::to_string(k + 1) + "," + std::to_string(colour.r) + "," + std::to_string(colour.g) + "," +
                std::to_string(colour.b) + "," + std::to_string(pixels[at]) + "," + share_text(pixels[at], total) +
                ",";
        const std::vector<int>& indices = categories.indices[at];
        // Blanks keep the list in one CSV field without quotes; an empty list leaves the line
        // ending in its comma.
        for (size_t i = 0; i < indices.size(); ++i) {
            if (i > 0)
                text += ' ';
            text += std::to_string(indices[i]);
        }
        text += '\n';
    }
    return text;
}
