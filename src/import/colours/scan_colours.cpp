/*
 * Counts a scan's pixels in a table of coarse colour cells, sorts the cells into a palette, then
 * looks each pixel up in a second table of the same shape. Both tables are indexed by grid_cell,
 * so its bit layout and the unpacking in choose_palette must change together. The census must have
 * seen the whole scan before the palette is chosen; the mapper remembers cells, not rows.
 */
#include "scan_colours.h"

#include <algorithm>
#include <numeric>
#include <vector>

// A first, plain way through: colours counted on the 6-bit grid, the most frequent
// cells taken as the palette, and each pixel given the nearest of them in RGB.

namespace {

constexpr int GRID_CELLS = 64 * 64 * 64;

int grid_cell(const uint8_t* pixel)
{
    // Six bits each, R highest: (255, 128, 3) gives 63 << 12 | 32 << 6 | 0 = 260096, which
    // choose_palette unpacks to (252, 128, 0).
    return (pixel[0] >> 2) << 12 | (pixel[1] >> 2) << 6 | pixel[2] >> 2;
}

} // namespace

struct ColourCensus::State {
    std::vector<uint64_t> counts = std::vector<uint64_t>(GRID_CELLS, 0);
};

ColourCensus::ColourCensus() : state_(std::make_unique<State>()) {}
ColourCensus::~ColourCensus() = default;

void ColourCensus::add_rows(std::span<const uint8_t> rgb, int width)
{
    (void)width;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        ++state_->counts[grid_cell(&rgb[i])];
}

ImportPalette choose_palette(const ColourCensus& census, int max_colours)
{
    max_colours = std::clamp(max_colours, IMPORT_MIN_COLOURS, IMPORT_MAX_COLOURS);
    const std::vector<uint64_t>& counts = census.state().counts;
    std::vector<int> cells(GRID_CELLS);
    std::iota(cells.begin(), cells.end(), 0);
    // Most frequent first; equal counts in cell order, so the choice is the same everywhere.
    std::stable_sort(cells.begin(), cells.end(), [&](int a, int b) { return counts[a] > counts[b]; });

    ImportPalette palette;
    for (int cell : cells) {
        // In sorted order the first zero count ends the used cells. An empty census still takes
        // cell 0, black, so the palette has at least one entry.
        if (palette.count == max_colours || (counts[cell] == 0 && palette.count > 0))
            break;
        uint8_t* entry = &palette.rgb[static_cast<size_t>(palette.count) * 3];
        entry[0] = static_cast<uint8_t>((cell >> 12 & 63) << 2);
        entry[1] = static_cast<uint8_t>((cell >> 6 & 63) << 2);
        entry[2] = static_cast<uint8_t>((cell & 63) << 2);
        ++palette.count;
    }
    return palette;
}

struct RowMapper::State {
    ImportPalette palette;
    int width = 0;
    // -1 marks a cell not yet looked up, which a byte could not hold beside the indices 0..255.
    std::vector<int16_t> nearest = std::vector<int16_t>(GRID_CELLS, -1); // per grid cell, found on demand
};

RowMapper::RowMapper(const ImportPalette& palette, int width, bool dither) : state_(std::make_unique<State>())
{
    (void)dither;
    state_->palette = palette;
    state_->width = width;
}

RowMapper::~RowMapper() = default;

void RowMapper::map_rows(std::span<const uint8_t> rgb, std::span<uint8_t> indices)
{
    const ImportPalette& palette = state_->palette;
    for (size_t p = 0; p < indices.size() && p * 3 + 2 < rgb.size(); ++p) {
        const uint8_t* pixel = &rgb[p * 3];
        int16_t& found = state_->nearest[grid_cell(pixel)];
        if (found < 0) {
            int best = 0;
            // Above the largest possible distance, 3 * 252 * 252 = 190512.
            int best_distance = 1 << 30;
            for (int e = 0; e < palette.count; ++e) {
                int distance = 0;
                for (int c = 0; c < 3; ++c) {
                    // Dropping the low bits gives every pixel of a cell the same distances, so the
                    // remembered answer does not depend on which pixel came first.
                    const int d = (pixel[c] & 0xFC) - palette.rgb[static_cast<size_t>(e) * 3 + static_cast<size_t>(c)];
                    distance += d * d;
                }
                // Strict, so equal distances keep the lower index.
                if (distance < best_distance) {
                    best_distance = distance;
                    best = e;
                }
            }
            found = static_cast<int16_t>(best);
        }
        indices[p] = static_cast<uint8_t>(found);
    }
}
