/*
 * Turns the census into weighted points for the filled cells, and finds the grid cell nearest to a
 * colour of the choice space. The search compares against a table of all grid colours converted
 * beforehand, so the table must be indexed by cell, as grid_colours_in_choice_space builds it.
 */
#include "census_points.h"

#include "parallel_chunks.h"
#include "choice_space.h"

#include <algorithm>
#include <limits>

std::vector<CensusPoint> census_points(const ColourCensus::State& census)
{
    constexpr size_t CHUNK = 4096;
    // Each chunk fills a list of its own, so chunks need no lock between them; the division rounds
    // up to give a partial last chunk its list.
    std::vector<std::vector<CensusPoint>> parts((GRID_CELLS + CHUNK - 1) / CHUNK);
    for_each_chunk(GRID_CELLS, CHUNK, [&](size_t chunk, size_t begin, size_t end) {
        for (size_t c = begin; c < end; ++c) {
            const CensusCell& cell = census.cells[c];
            if (cell.count == 0)
                continue;
            const double n = static_cast<double>(cell.count);
            const SrgbColour mean{static_cast<double>(cell.red) / n, static_cast<double>(cell.green) / n,
                                  static_cast<double>(cell.blue) / n};
            parts[chunk].push_back({to_choice_space(mean), n, static_cast<int>(c)});
        }
    });
    // Joined by chunk number, the points come out in cell order whatever order the chunks ran in.
    std::vector<CensusPoint> points;
    for (const auto& part : parts)
        points.insert(points.end(), part.begin(), part.end());
    return points;
}

std::vector<OklabColour> grid_colours_in_choice_space()
{
    std::vector<OklabColour> grid(GRID_CELLS);
    for_each_chunk(GRID_CELLS, 4096, [&](size_t, size_t begin, size_t end) {
        for (size_t c = begin; c < end; ++c) {
            const int cell = static_cast<int>(c);
            grid[c] = to_choice_space({double(cell_red(cell)), double(cell_green(cell)), double(cell_blue(cell))});
        }
    });
    return grid;
}

int nearest_grid_cell(const OklabColour& colour, const std::vector<OklabColour>& grid)
{
    const SrgbColour rgb = from_choice_space(colour);
    int low[3];
    const double components[3] = {rgb.red, rgb.green, rgb.blue};
    // Picks the lowest of four neighbouring levels per component: 130 / 4 truncates to 32, less 1
    // is 31, so levels 31 to 34 are tried. The clamp keeps all four inside the grid.
    for (int i = 0; i < 3; ++i)
        low[i] = std::clamp(static_cast<int>(components[i] / 4.0) - 1, 0, GRID_LEVELS - 4);
    double best = std::numeric_limits<double>::infinity();
    int best_cell = 0;
    for (int r = low[0]; r < low[0] + 4; ++r)
        for (int g = low[1]; g < low[1] + 4; ++g)
            for (int b = low[2]; b < low[2] + 4; ++b) {
                const int cell = cell_of_levels(r, g, b);
                const double d = squared_distance(grid[static_cast<size_t>(cell)], colour);
                if (d < best) { // cells rise through the loops, so ties keep the lowest
                    best = d;
                    best_cell = cell;
                }
            }
    return best_cell;
}
