// From a palette with pixel counts to categories: colours that a person sees as one colour
// class share a category, distinct classes get their own.
#pragma once

#include "histogram_file.h"
#include "oklab.h"
#include "partition.h"
#include "partition_search.h"

#include <array>
#include <vector>

// Centres closer than this (Euclidean distance in Oklab) are taken as one colour: about one
// just-noticeable difference (two or three CIEDE2000 units, two steps of the display's
// 6-bit colour components).
constexpr double NEAR_DUPLICATE_DISTANCE = 0.02;

struct CategoriserSettings {
    SearchEffort effort;
    double merge_distance = NEAR_DUPLICATE_DISTANCE; // 0: exactly the requested number (no inks, no merging)
};

struct Categorisation {
    int count = 0;                            // 1..80
    std::vector<SrgbColour> colour;           // of category 1..count, 0..255 per component
    std::array<int, PALETTE_SIZE> category{}; // 1..count for each palette index
    double error = 0;                         // sum of weight times squared Oklab distance to the centre
};

// The palette's distinct colours with the weights the clustering uses: identical entries are
// one colour with their counts added; colours of count 0 are left out unless every count is
// 0, when each distinct colour weighs 1. Weights are the counts divided by their greatest
// common divisor, so that counts scaled by a whole factor give the same result exactly.
struct DistinctColours {
    std::vector<std::array<int, 3>> rgb; // in ascending R, G, B order
    std::vector<OklabColour> oklab;
    std::vector<int64_t> count; // summed counts
    std::vector<int> of_index;  // distinct colour of each palette index
};

DistinctColours distinct_colours(const HistogramInput& input);

// The weighted colours for the clustering, with for each the distinct colour it stands for.
WeightedColours weighted_colours(const DistinctColours& distinct, std::vector<int>& source);

// Whether every weighted colour is a grey (R = G = B): greys lie on one line in Oklab.
bool all_grey(const DistinctColours& distinct, const std::vector<int>& source);

// Categories numbered by falling weight; every palette index, zero-count ones included, in
// the category of the nearest centre; each colour the centre converted back to sRGB.
Categorisation categorise_palette(const HistogramInput& input, const CategoriserSettings& settings = {});
