// How many inks a palette holds: the colours of a printed picture's scan are its inks and
// tints, each spread by the scanner's noise into a cloud, plus the colours that mix two of
// them (halftone dots with paper between, anti-aliased and blurred edges). The inks are the
// peaks of the colours' weighted density; the mixtures go to an ink they are made of.
#pragma once

#include "partition.h"

#include <array>
#include <vector>

struct InkSettings {
    double spacing_factor = 2.0; // bandwidth = this times the median nearest-neighbour distance,
    double min_bandwidth = 0.02; // within these limits (Oklab units)
    double max_bandwidth = 0.05;
    double max_mixture_residual = 0.03; // a mixture lies within a bandwidth of the mixed colour, at most this
    double lighter_end_far_share = 0.2; // a mixture may join an end lighter than itself when the other end's share is at most this
    double valley_share = 0.5;      // peaks whose valley keeps this share of the lower peak are one ink
    double satellite_reach = 3.0;   // a peak within this many bandwidths of another
    double satellite_weight_ratio = 0.1; // and lighter than this share of it is part of its cloud
    double tail_most_share = 0.01;  // satellites and remnants weigh less than this share of all colours
    double mixture_trail_shares = 0.25; // a mixture at a share within this of 1/2 needs a trail to an end
    double remnant_reach = 7.0;     // a screen remnant lies within this many bandwidths of its tint,
    double remnant_weight_ratio = 0.25; // weighs less than this share of it
    double trail_share = 0.02;      // and the density on the way keeps this share of its own
    double trail_kernel = 1.25;     // (kernel of this many bandwidths)
    double split_reach = 4.0;       // two small peaks within this many bandwidths,
    double split_most_distance = 0.08; // and at most this far apart, with no gap, are one ink
    double trace_share = 0.001;     // a peak lighter than this share of all colours,
    double trace_reach = 5.0;       // within this many bandwidths of a colour of a heavier ink
    double trace_most_distance = 0.1; // (at most this far) that weighs 1 / satellite_weight_ratio times as much, is a trace of it
};

struct InkModes {
    int count = 0;          // number of inks
    std::vector<int> label; // ink 0..count-1 of each colour, numbered by first colour
    double bandwidth = 0;
};

// `light` holds each colour's linear RGB (0..1), in which light mixes. Needs at least one
// colour; every weight positive.
InkModes find_inks(const WeightedColours& colours, const std::vector<std::array<double, 3>>& light,
                   const InkSettings& settings = {});
