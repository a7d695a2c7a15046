// Starting partitions for the local improvement of partition.h.
#pragma once

#include "partition.h"
#include "project_random.h"

#include <cstddef>
#include <vector>

// Divisive start in the manner of Wu's colour quantiser: the cluster with the largest error
// is cut in two across its weighted principal axis, at the cut that leaves the least error,
// until there are `count` clusters. Deterministic. Needs 1 <= count <= colours.
Partition principal_split_start(const WeightedColours& colours, int count);

// Squared distances between all pairs of colours, row by row.
struct ColourDistances {
    size_t size = 0;
    std::vector<double> squared;
    const double* row(size_t i) const { return squared.data() + i * size; }
};

ColourDistances colour_distances(const WeightedColours& colours);

// Weighted k-means++ seeding (each new centre drawn with probability proportional to weight
// times squared distance to the nearest centre so far, the best of 2 + ln(count) draws kept),
// with every colour then labelled by its nearest centre. Needs 1 <= count <= colours.
Partition seeded_start(const WeightedColours& colours, const ColourDistances& distances, int count,
                        ProjectRandom& random);
