// The pieces of the palette search over census points in the choice space: weighted sums, a first
// partition by splitting the box of largest squared error, and one Lloyd pass (assign
// every point to its nearest centre and sum the clusters).
#pragma once

#include "census_points.h"

#include <cmath>
#include <vector>

// A point's error: its weight times its distance (not squared), as the scan's error is
// judged, a mean of per-pixel differences; the exchanges and the stopping rules use it.
inline double point_error(double weight, double squared_distance_to_centre)
{
    return weight * std::sqrt(squared_distance_to_centre);
}

struct ClusterSums {
    double weight = 0;
    double l = 0, a = 0, b = 0; // weighted sums
    void add(const CensusPoint& p) { add(p.lab, p.weight); }
    void add(const OklabColour& c, double w)
    {
        weight += w;
        l += w * c.l;
        a += w * c.a;
        b += w * c.b;
    }
    void add(const ClusterSums& s)
    {
        weight += s.weight;
        l += s.l;
        a += s.a;
        b += s.b;
    }
    OklabColour mean() const { return {l / weight, a / weight, b / weight}; }
};

// `count` centres by repeated splits of the box of points with the largest weighted
// squared error, each at the cut along an axis that leaves the least error.
std::vector<OklabColour> split_boxes(const std::vector<CensusPoint>& points, int count);

struct LloydPass {
    std::vector<int> assignment;      // per point, the index of its nearest centre
    std::vector<double> error;        // per point, point_error to it
    std::vector<ClusterSums> clusters; // per centre
    double total_error = 0;
};

// With `spread` > 0 the cluster sums weigh each point by weight / max(distance, spread)
// instead of its weight: their means then move towards the weighted medians, the centres
// that least the mean distance (not its square), as the perceived error is measured.
LloydPass lloyd_pass(const std::vector<CensusPoint>& points, const std::vector<OklabColour>& centres,
                     double spread = 0);
