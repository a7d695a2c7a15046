// The palette: k-means (Lloyd) in the choice space (choice_space.h) over the census points weighted by
// their pixel counts, started from a split of the colour boxes, then continued with every
// centre held on the 6-bit grid, so the error optimised is that of the colours actually
// written; then exchanges of the least useful colour for a badly served one while they
// lower the error (Lloyd alone stops in the first local optimum it meets).
#include "census_points.h"
#include "clustering.h"
#include "palette_search.h"
#include "parallel_chunks.h"
#include "scan_colours.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr int FREE_LLOYD_PASSES = 40;
constexpr int GRID_LLOYD_PASSES = 60;
constexpr int SWAPS = 100;
constexpr int SWAP_LLOYD_PASSES = 8;
constexpr int SWAP_FAILURES = 6;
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
        // Only a sorted prefix is looked at (the order of the rest is the library's), longer
        // while it yields nothing new.
        size_t taken = 0;
        for (size_t sorted = std::min(order.size(), take * 4 + 16), looked = 0; taken == 0 && looked < order.size();
             sorted = std::min(order.size(), sorted * 4)) {
            std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(sorted), order.end(),
                              [&](size_t x, size_t y) {
                                  return pass.error[x] != pass.error[y] ? pass.error[x] > pass.error[y] : x < y;
                              });
            for (size_t i = 0; i < sorted && taken < take; ++i) {
                const int c = points[order[i]].cell;
                if (used[static_cast<size_t>(c)] || pass.error[order[i]] <= 0)
                    continue;
                used[static_cast<size_t>(c)] = 1;
                kept.push_back(c);
                ++taken;
            }
            looked = sorted;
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


// Lloyd passes with every centre on the grid: each cluster's colour becomes the grid
// colour nearest its mean, which is the best for the cluster as it stands, until
// nothing moves. Returns the pass over the final colours.
LloydPass settle_on_grid(std::vector<int>& cells, int count, const std::vector<CensusPoint>& points,
                         const std::vector<OklabColour>& grid, int passes)
{
    for (int pass_number = 0; pass_number < passes; ++pass_number) {
        refill(cells, count, points, grid);
        const LloydPass pass = lloyd_pass(points, lab_of_cells(cells, grid), MEDIAN_SPREAD);
        std::vector<int> moved = cells;
        for (size_t k = 0; k < cells.size(); ++k) // a colour no point chose is freed for a better place
            moved[k] = pass.clusters[k].weight > 0 ? nearest_grid_cell(pass.clusters[k].mean(), grid) : -1;
        if (moved == cells)
            break;
        cells = moved;
    }
    refill(cells, count, points, grid);
    return lloyd_pass(points, lab_of_cells(cells, grid));
}

// One exchange out of the local optimum Lloyd stops in: the colour whose loss would cost
// least (its points going to their next nearest) gives way to the grid colour of a badly
// served point that would gain most (none of `rejected`). Returns the colour brought in,
// or -1 when no exchange promises a gain.
int swap_one(std::vector<int>& cells, const LloydPass& pass, const std::vector<CensusPoint>& points,
             const std::vector<OklabColour>& grid, const std::vector<int>& rejected)
{
    const size_t k_count = cells.size();
    const std::vector<OklabColour> lab = lab_of_cells(cells, grid);
    // The cost of losing each colour: each point going to the nearest colour other than
    // its own, the first of its two nearest that is not its own (the same distance, to the
    // bit, as a search among the others alone would find; none, with one colour, as such
    // a search of nothing leaves 0).
    const PaletteSearch search(lab);
    constexpr size_t CHUNK = 8192;
    const size_t chunks = (points.size() + CHUNK - 1) / CHUNK;
    std::vector<std::vector<double>> loss_parts(chunks, std::vector<double>(k_count, 0.0));
    for_each_chunk(points.size(), CHUNK, [&](size_t chunk, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const auto k = static_cast<size_t>(pass.assignment[i]);
            int two[2];
            double distances[2];
            const int found = search.nearest_few(points[i].lab, 2, two, distances);
            double d = 0;
            for (int j = 0; j < found; ++j)
                if (static_cast<size_t>(two[j]) != k) {
                    d = distances[j];
                    break;
                }
            loss_parts[chunk][k] += point_error(points[i].weight, d) - pass.error[i];
        }
    });
    std::vector<double> loss(k_count, 0.0);
    for (const auto& part : loss_parts)
        for (size_t k = 0; k < k_count; ++k)
            loss[k] += part[k];
    size_t cheapest = 0;
    for (size_t k = 1; k < k_count; ++k)
        if (loss[k] < loss[cheapest])
            cheapest = k;
    // The candidates: the grid colours of the worst served points.
    std::vector<size_t> order(points.size());
    std::iota(order.begin(), order.end(), 0);
    const size_t shortlist = std::min<size_t>(order.size(), 192 + 8 * rejected.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shortlist), order.end(),
                      [&](size_t x, size_t y) { return pass.error[x] != pass.error[y] ? pass.error[x] > pass.error[y] : x < y; });
    std::vector<int> candidates;
    for (size_t i = 0; i < shortlist && candidates.size() < 48; ++i) {
        const int c = nearest_grid_cell(points[order[i]].lab, grid);
        if (std::find(cells.begin(), cells.end(), c) == cells.end() &&
            std::find(candidates.begin(), candidates.end(), c) == candidates.end() &&
            std::find(rejected.begin(), rejected.end(), c) == rejected.end())
            candidates.push_back(c);
    }
    if (candidates.empty())
        return -1;
    std::vector<std::vector<double>> gain_parts(chunks, std::vector<double>(candidates.size(), 0.0));
    for_each_chunk(points.size(), CHUNK, [&](size_t chunk, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            for (size_t c = 0; c < candidates.size(); ++c) {
                const double e = point_error(points[i].weight, squared_distance(points[i].lab, grid[static_cast<size_t>(candidates[c])]));
                if (e < pass.error[i])
                    gain_parts[chunk][c] += pass.error[i] - e;
            }
    });
    std::vector<double> gain(candidates.size(), 0.0);
    for (const auto& part : gain_parts)
        for (size_t c = 0; c < candidates.size(); ++c)
            gain[c] += part[c];
    size_t best = 0;
    for (size_t c = 1; c < candidates.size(); ++c)
        if (gain[c] > gain[best])
            best = c;
    if (!(gain[best] > loss[cheapest]))
        return -1;
    cells[cheapest] = candidates[best];
    return candidates[best];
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

    const std::vector<OklabColour> grid = grid_colours_in_choice_space();
    std::vector<int> cells;
    for (const OklabColour& c : centres)
        cells.push_back(nearest_grid_cell(c, grid));
    LloydPass pass = settle_on_grid(cells, count, points, grid, GRID_LLOYD_PASSES);
    std::vector<int> rejected; // candidates whose exchange did not pay, since the last one that did
    for (int swap = 0, failures = 0; swap < SWAPS && failures < SWAP_FAILURES; ++swap) {
        std::vector<int> tried = cells;
        const int incoming = swap_one(tried, pass, points, grid, rejected);
        if (incoming < 0)
            break;
        LloydPass settled = settle_on_grid(tried, count, points, grid, SWAP_LLOYD_PASSES);
        if (settled.total_error < pass.total_error) {
            cells = tried;
            pass = std::move(settled);
            rejected.clear();
            failures = 0;
        } else {
            rejected.push_back(incoming);
            ++failures;
        }
    }
    std::vector<double> weights;
    for (const ClusterSums& s : pass.clusters)
        weights.push_back(s.weight);
    return palette_of_cells(cells, weights);
}
