// The exact optimum of small weighted clustering problems by trying every labelling:
// the independent truth that the categoriser's searches are held against.
#pragma once

#include "partition.h"

#include <array>
#include <cstddef>
#include <limits>
#include <vector>

struct BruteForce {
    const WeightedColours& colours;
    int count;
    std::vector<int> label;
    double best = std::numeric_limits<double>::infinity();

    // Error of a labelling, with the centroids computed here from scratch.
    double error_of(const std::vector<int>& labels) const
    {
        double error = 0;
        for (int c = 0; c < count; ++c) {
            double mass = 0;
            std::array<double, 3> sum{};
            for (size_t i = 0; i < labels.size(); ++i) {
                if (labels[i] == c) {
                    const double w = colours.weight[i];
                    mass += w;
                    sum[0] += w * colours.colour[i].l;
                    sum[1] += w * colours.colour[i].a;
                    sum[2] += w * colours.colour[i].b;
                }
            }
            if (mass == 0) {
                continue;
            }
            for (size_t i = 0; i < labels.size(); ++i) {
                if (labels[i] == c) {
                    const double dl = colours.colour[i].l - sum[0] / mass;
                    const double da = colours.colour[i].a - sum[1] / mass;
                    const double db = colours.colour[i].b - sum[2] / mass;
                    error += colours.weight[i] * (dl * dl + da * da + db * db);
                }
            }
        }
        return error;
    }

    // Labels are given in order of first use, which skips relabelled copies of the same
    // partition.
    void search(size_t at, int used)
    {
        if (at == label.size()) {
            if (used == count) {
                const double e = error_of(label);
                best = e < best ? e : best;
            }
            return;
        }
        for (int c = 0; c <= used && c < count; ++c) {
            label[at] = c;
            search(at + 1, c == used ? used + 1 : used);
        }
    }
};

inline double brute_force_optimum(const WeightedColours& colours, int count)
{
    BruteForce search{colours, count, std::vector<int>(colours.colour.size(), 0)};
    search.search(0, 0);
    return search.best;
}
