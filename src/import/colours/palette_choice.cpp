// The palette: k-means (Lloyd) in Oklab over the census points weighted by their pixel
// counts, started from a split of the colour boxes, then continued with every centre
// held on the 6-bit grid, so the error optimised is that of the colours actually written.
#include "census_points.h"
#include "clustering.h"
#include "scan_colours.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr int FREE_LLOYD_PASSES = 40;
constexpr int GRID_LLOYD_PASSES = 60;
// Distances below this (about a third of a just noticeable difference) count as this in
// the medians' weights, so a point on a centre does not take it over.
constexpr double MEDIAN_SPREAD = 0.003;

ImportPalette palette_of_cells(const std::vector<int>& cells, const std::vector<double>& weights)
{
    std::vector<size_t> order(cells.size());
    std::iota(order.begin(), order.end(), 0);
    // Most used first; equal weights in cell order.
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        return weights[x] != weights[y] ? weights[x] > weights[y] : cells[x] < cells[y];
    });
    ImportPalette palette;
    for (size_t i : order) {
        uint8_t* entry = &palette.rgb[static_cast<size_t>(palette.count) * 3];
        entry[0] = cell_red(cells[i]);
        entry[1] = cell_green(cells[i]);
        entry[2] = cell_blue(cells[i]);
        ++palette.count;
    }
    return palette;
}

std::vector<OklabColour> lab_of_cells(const std::vector<int>& cells, const std::vector<OklabColour>& grid)
{
    std::vector<OklabColour> lab;
    lab.reserve(cells.size());
    for (int c : cells)
        lab.push_back(grid[static_cast<size_t>(c)]);
    return lab;
}

// Drops repeated cells (a later repeat goes) and free ones (-1), and fills the palette up to `count` again
// with the grid colours of the points that the rest serve worst.
void refill(std::vector<int>& cells, int count, const std::vector<CensusPoint>& points,
            const std::vector<OklabColour>& grid)
{
    std::vector<int> kept;
    std::vector<char> used(GRID_CELLS, 0);
    for (int c : cells)
        if (c >= 0 && !used[static_cast<size_t>(c)]) {
            used[static_cast<size_t>(c)] = 1;
            kept.push_back(c);
        }
    while (static_cast<int>(kept.size()) < count) {
        const LloydPass pass = lloyd_pass(points, lab_of_cells(kept, grid));
        std::vector<size_t> order(points.size());
        std::iota(order.begin(), order.end(), 0);
        const size_t wanted = static_cast<size_t>(count) - kept.size();
        // A few at a time, the worst served first, so that one crowded corner does not
        // take every free entry before the others are looked at again.
        const size_t take = std::max<size_t>(1, wanted / 2);
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(std::min(order.size(), take * 4 + 16)),
                          order.end(), [&](size_t x, size_t y) {
                              return pass.error[x] != pass.error[y] ? pass.error[x] > pass.error[y] : x < y;
                          });
        size_t taken = 0;
        for (size_t i = 0; i < order.size() && taken < take; ++i) {
            const int c = points[order[i]].cell;
            if (used[static_cast<size_t>(c)] || pass.error[order[i]] <= 0)
                continue;
            used[static_cast<size_t>(c)] = 1;
            kept.push_back(c);
            ++taken;
        }
        if (taken == 0) { // every point sits on a palette colour already
            for (const CensusPoint& p : points)
                if (static_cast<int>(kept.size()) < count && !used[static_cast<size_t>(p.cell)]) {
                    used[static_cast<size_t>(p.cell)] = 1;
                    kept.push_back(p.cell);
                }
            break;
        }
    }
    cells = kept;
}

} // namespace

ImportPalette choose_palette(const ColourCensus& census, int max_colours)
{
    const int count = std::clamp(max_colours, IMPORT_MIN_COLOURS, IMPORT_MAX_COLOURS);
    const std::vector<CensusPoint> points = census_points(census.state());
    if (points.empty()) {
        ImportPalette palette;
        palette.count = 1; // black, for an empty scan
        return palette;
    }
    if (static_cast<int>(points.size()) <= count) {
        // Few enough colours: each cell's own grid colour, which is every pixel's nearest.
        std::vector<int> cells;
        std::vector<double> weights;
        for (const CensusPoint& p : points) {
            cells.push_back(p.cell);
            weights.push_back(p.weight);
        }
        return palette_of_cells(cells, weights);
    }

    std::vector<OklabColour> centres = split_boxes(points, count);
    double last_error = -1;
    for (int pass_number = 0; pass_number < FREE_LLOYD_PASSES; ++pass_number) {
        const LloydPass pass = lloyd_pass(points, centres, MEDIAN_SPREAD);
        for (size_t k = 0; k < centres.size(); ++k)
            if (pass.clusters[k].weight > 0)
                centres[k] = pass.clusters[k].mean();
        if (last_error >= 0 && pass.total_error >= last_error * (1 - 1e-4))
            break;
        last_error = pass.total_error;
    }

    const std::vector<OklabColour> grid = grid_colours_in_oklab();
    std::vector<int> cells;
    for (const OklabColour& c : centres)
        cells.push_back(nearest_grid_cell(c, grid));
    LloydPass pass;
    for (int pass_number = 0; pass_number < GRID_LLOYD_PASSES; ++pass_number) {
        refill(cells, count, points, grid);
        pass = lloyd_pass(points, lab_of_cells(cells, grid), MEDIAN_SPREAD);
        std::vector<int> moved = cells;
        for (size_t k = 0; k < cells.size(); ++k) // a colour no point chose is freed for a better place
            moved[k] = pass.clusters[k].weight > 0 ? nearest_grid_cell(pass.clusters[k].mean(), grid) : -1;
        if (moved == cells)
            break;
        cells = moved;
    }
    refill(cells, count, points, grid);
    pass = lloyd_pass(points, lab_of_cells(cells, grid));
    std::vector<double> weights;
    for (const ClusterSums& s : pass.clusters)
        weights.push_back(s.weight);
    return palette_of_cells(cells, weights);
}
