// Weighted partitions of distinct colours and their local improvement: weighted Lloyd
// iterations followed by single-colour moves that use the exact change of the error.
// Every sum runs over the colours in their stored order, so a partition is reproduced bit
// for bit from the same input.
#pragma once

#include "oklab.h"

#include <vector>

// Distinct colours, each with a positive weight.
struct WeightedColours {
    std::vector<OklabColour> colour;
    std::vector<double> weight;
};

struct Partition {
    int count = 0;                   // number of clusters
    std::vector<int> label;          // cluster 0..count-1 of each colour
    std::vector<OklabColour> centre; // weighted centroid of each cluster
    std::vector<double> mass;        // total weight of each cluster
    std::vector<int> members;        // number of colours in each cluster
    double error = 0;                // sum of weight times squared distance to the own centre
};

// Fills centres, masses, member counts and the error from the labels.
Partition partition_from_labels(const WeightedColours& colours, std::vector<int> label, int count);

// The recomputed error of a partition whose centres are up to date.
double partition_error(const WeightedColours& colours, const Partition& partition);

// Index of the nearest centre; the lower index on a tie.
int nearest_centre(const std::vector<OklabColour>& centres, const OklabColour& colour);

// Lloyd iterations until every colour is labelled with its nearest centre and every centre
// is the centroid of its colours; an emptied cluster is given the colour that fits its own
// cluster worst. Needs count <= colours.
void settle_partition(const WeightedColours& colours, Partition& partition);

// Lloyd iterations until the labels settle (an emptied cluster is given the colour that fits
// its own cluster worst), then passes of single-colour moves until no move lowers the error.
// Never raises the error and never leaves a cluster empty; needs count <= colours.
void refine_partition(const WeightedColours& colours, Partition& partition);
