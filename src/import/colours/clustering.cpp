/*
 * Seeds colour centres by cutting the point set into boxes, and offers the assignment pass that
 * refines them. The boxes are ranges of one shared index list, order: a cut re-sorts only the
 * range of its own box, so the others stay valid and the points never move. Moments turns running
 * sums into a squared error, which picks both the box to cut and the place. lloyd_pass works on
 * whatever centres it is given.
 */
#include "clustering.h"

#include "palette_search.h"
#include "parallel_chunks.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

double coordinate(const CensusPoint& p, int axis)
{
    return axis == 0 ? p.lab.l : axis == 1 ? p.lab.a : p.lab.b;
}

struct Moments {
    ClusterSums sums;
    double squares = 0; // weighted sum of squared norms
    void add(const CensusPoint& p)
    {
        sums.add(p);
        squares += p.weight * (p.lab.l * p.lab.l + p.lab.a * p.lab.a + p.lab.b * p.lab.b);
    }
    // The weighted squared distance of the points to their own mean, without a second look at
    // them: the sum of squares less the squared sums over the weight. Two points of weight 1 at l
    // = 0 and l = 2 give 4 - 2 * 2 / 2 = 2. Rounding can push a tiny result below zero, hence the
    // floor.
    double error() const
    {
        if (sums.weight <= 0)
            return 0;
        const double e = squares - (sums.l * sums.l + sums.a * sums.a + sums.b * sums.b) / sums.weight;
        return e > 0 ? e : 0;
    }
};

struct Box {
    size_t begin = 0, end = 0;
    double error = 0;
};

struct Cut {
    int axis = -1;
    size_t at = 0; // first point of the upper half
    double error = 0;
};

// Equal coordinates fall back to the point's index, so sorting a range again along the same axis
// gives exactly the same sequence, which best_cut counts on.
void sort_along(std::vector<int>& order, const std::vector<CensusPoint>& points, const Box& box, int axis)
{
    std::sort(order.begin() + static_cast<std::ptrdiff_t>(box.begin), order.begin() + static_cast<std::ptrdiff_t>(box.end),
              [&](int x, int y) {
                  const double cx = coordinate(points[static_cast<size_t>(x)], axis);
                  const double cy = coordinate(points[static_cast<size_t>(y)], axis);
                  return cx != cy ? cx < cy : x < y;
              });
}

Cut best_cut(std::vector<int>& order, const std::vector<CensusPoint>& points, const Box& box)
{
    Cut best;
    const size_t n = box.end - box.begin;
    std::vector<Moments> prefix(n + 1);
    for (int axis = 0; axis < 3; ++axis) {
        sort_along(order, points, box, axis);
        for (size_t i = 0; i < n; ++i) {
            prefix[i + 1] = prefix[i];
            prefix[i + 1].add(points[static_cast<size_t>(order[box.begin + i])]);
        }
        const Moments& all = prefix[n];
        // prefix[i] holds the first i points, so the upper side comes by subtraction and each cut
        // costs constant time. Running i from 1 to n - 1 leaves neither half empty.
        for (size_t i = 1; i < n; ++i) {
            Moments upper;
            upper.sums.weight = all.sums.weight - prefix[i].sums.weight;
            upper.sums.l = all.sums.l - prefix[i].sums.l;
            upper.sums.a = all.sums.a - prefix[i].sums.a;
            upper.sums.b = all.sums.b - prefix[i].sums.b;
            upper.squares = all.squares - prefix[i].squares;
            const double e = prefix[i].error() + upper.error();
            if (best.axis < 0 || e < best.error) {
                best = {axis, box.begin + i, e};
            }
        }
    }
    // The range was last sorted along axis 2, while best.at is a position in the order of
    // best.axis.
    if (best.axis >= 0)
        sort_along(order, points, box, best.axis);
    return best;
}

double box_error(const std::vector<int>& order, const std::vector<CensusPoint>& points, size_t begin, size_t end)
{
    Moments m;
    for (size_t i = begin; i < end; ++i)
        m.add(points[static_cast<size_t>(order[i])]);
    return m.error();
}

} // namespace

std::vector<OklabColour> split_boxes(const std::vector<CensusPoint>& points, int count)
{
    std::vector<int> order(points.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<Box> boxes{{0, points.size(), box_error(order, points, 0, points.size())}};
    while (static_cast<int>(boxes.size()) < count) {
        size_t worst = boxes.size();
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].end - boxes[i].begin > 1 && (worst == boxes.size() || boxes[i].error > boxes[worst].error))
                worst = i;
        // No box has two points left to part, so fewer than count centres come back.
        if (worst == boxes.size())
            break;
        const Box box = boxes[worst];
        const Cut cut = best_cut(order, points, box);
        boxes[worst] = {box.begin, cut.at, box_error(order, points, box.begin, cut.at)};
        boxes.push_back({cut.at, box.end, box_error(order, points, cut.at, box.end)});
    }
    std::vector<OklabColour> centres;
    for (const Box& box : boxes) {
        ClusterSums s;
        for (size_t i = box.begin; i < box.end; ++i)
            s.add(points[static_cast<size_t>(order[i])]);
        centres.push_back(s.mean());
    }
    return centres;
}

LloydPass lloyd_pass(const std::vector<CensusPoint>& points, const std::vector<OklabColour>& centres, double spread)
{
    constexpr size_t CHUNK = 8192;
    const PaletteSearch search(centres);
    LloydPass pass;
    pass.assignment.resize(points.size());
    pass.error.resize(points.size());
    const size_t chunks = (points.size() + CHUNK - 1) / CHUNK;
    std::vector<std::vector<ClusterSums>> partial(chunks, std::vector<ClusterSums>(centres.size()));
    std::vector<double> partial_error(chunks, 0.0);
    for_each_chunk(points.size(), CHUNK, [&](size_t chunk, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            double d = 0;
            const int k = search.nearest(points[i].lab, d);
            pass.assignment[i] = k;
            pass.error[i] = point_error(points[i].weight, d);
            // With spread 0.5, a point of weight 10 counts 5 at distance 2 and 20 at distance 0,
            // where the floor prevents a division by zero. The recorded errors keep the plain
            // weight.
            const double w = spread > 0 ? points[i].weight / std::max(std::sqrt(d), spread) : points[i].weight;
            partial[chunk][static_cast<size_t>(k)].add(points[i].lab, w);
            partial_error[chunk] += pass.error[i];
        }
    });
    pass.clusters.assign(centres.size(), {});
    // Floating-point sums depend on their order, so the chunks' separate sums are added by chunk
    // number, whatever order the chunks finished in.
    for (size_t c = 0; c < chunks; ++c) {
        for (size_t k = 0; k < centres.size(); ++k)
            pass.clusters[k].add(partial[c][k]);
        pass.total_error += partial_error[c];
    }
    return pass;
}
