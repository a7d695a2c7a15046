#include "grey_partition.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <numeric>

Partition grey_optimum(const WeightedColours& colours, int count)
{
    const size_t n = colours.colour.size();
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&colours](size_t p, size_t q) {
        const double lp = colours.colour[p].l;
        const double lq = colours.colour[q].l;
        return lp < lq || (lp == lq && p < q);
    });

    // run_error[first * n + last]: the error of one cluster holding sorted colours
    // first..last, grown one colour at a time with West's weighted update of the mean and
    // the sum of squares (no cancellation of large sums).
    std::vector<double> run_error(n * n, 0.0);
    for (size_t first = 0; first < n; ++first) {
        double mass = 0;
        OklabColour mean;
        double squares = 0;
        for (size_t last = first; last < n; ++last) {
            const OklabColour& x = colours.colour[order[last]];
            const double w = colours.weight[order[last]];
            const double new_mass = mass + w;
            const OklabColour delta{x.l - mean.l, x.a - mean.a, x.b - mean.b};
            const double share = w / new_mass;
            squares += mass * share * (delta.l * delta.l + delta.a * delta.a + delta.b * delta.b);
            mean = {mean.l + share * delta.l, mean.a + share * delta.a, mean.b + share * delta.b};
            mass = new_mass;
            run_error[first * n + last] = squares;
        }
    }

    // best[c * n + last]: least error of sorted colours 0..last in c + 1 clusters;
    // cut[c * n + last]: where the last of those clusters starts.
    const auto clusters = static_cast<size_t>(count);
    constexpr double NONE = std::numeric_limits<double>::infinity();
    std::vector<double> best(clusters * n, NONE);
    std::vector<size_t> cut(clusters * n, 0);
    for (size_t last = 0; last < n; ++last) {
        best[last] = run_error[last];
    }
    for (size_t c = 1; c < clusters; ++c) {
        for (size_t last = c; last < n; ++last) {
            double least = NONE;
            size_t start = c;
            for (size_t first = c; first <= last; ++first) {
                const double e = best[(c - 1) * n + first - 1] + run_error[first * n + last];
                if (e < least) {
                    least = e;
                    start = first;
                }
            }
            best[c * n + last] = least;
            cut[c * n + last] = start;
        }
    }

    std::vector<int> label(n, 0);
    size_t last = n - 1;
    for (size_t c = clusters; c-- > 0;) {
        const size_t first = c == 0 ? 0 : cut[c * n + last];
        for (size_t p = first; p <= last; ++p) {
            label[order[p]] = static_cast<int>(c);
        }
        if (first == 0) {
            break;
        }
        last = first - 1;
    }
    return partition_from_labels(colours, std::move(label), count);
}
