#include "partition.h"

#include <algorithm>
#include <cstddef>
#include <limits>

constexpr int MAX_LLOYD_ITERATIONS = 100;
constexpr int MAX_MOVE_PASSES = 100;
// A move must gain more than this share of the colour's removal cost: protects against
// moves back and forth that only rounding makes look worthwhile.
constexpr double MOVE_MARGIN = 1e-12;
constexpr double TRIANGLE_MARGIN = 1e-9;

static void recompute_cluster(const WeightedColours& colours, Partition& partition, int cluster)
{
    double mass = 0;
    double sum_l = 0;
    double sum_a = 0;
    double sum_b = 0;
    int members = 0;
    for (size_t i = 0; i < colours.colour.size(); ++i) {
        if (partition.label[i] != cluster) {
            continue;
        }
        const double w = colours.weight[i];
        mass += w;
        sum_l += w * colours.colour[i].l;
        sum_a += w * colours.colour[i].a;
        sum_b += w * colours.colour[i].b;
        ++members;
    }
    const auto c = static_cast<size_t>(cluster);
    partition.mass[c] = mass;
    partition.members[c] = members;
    if (members > 0) {
        partition.centre[c] = {sum_l / mass, sum_a / mass, sum_b / mass};
    }
}

static void recompute_all(const WeightedColours& colours, Partition& partition)
{
    const auto count = static_cast<size_t>(partition.count);
    std::vector<double> sum_l(count, 0.0);
    std::vector<double> sum_a(count, 0.0);
    std::vector<double> sum_b(count, 0.0);
    partition.mass.assign(count, 0.0);
    partition.members.assign(count, 0);
    partition.centre.resize(count);
    for (size_t i = 0; i < colours.colour.size(); ++i) {
        const auto c = static_cast<size_t>(partition.label[i]);
        const double w = colours.weight[i];
        partition.mass[c] += w;
        sum_l[c] += w * colours.colour[i].l;
        sum_a[c] += w * colours.colour[i].a;
        sum_b[c] += w * colours.colour[i].b;
        ++partition.members[c];
    }
    for (size_t c = 0; c < count; ++c) {
        if (partition.members[c] > 0) {
            const double m = partition.mass[c];
            partition.centre[c] = {sum_l[c] / m, sum_a[c] / m, sum_b[c] / m};
        }
    }
}

Partition partition_from_labels(const WeightedColours& colours, std::vector<int> label, int count)
{
    Partition partition;
    partition.count = count;
    partition.label = std::move(label);
    recompute_all(colours, partition);
    partition.error = partition_error(colours, partition);
    return partition;
}

double partition_error(const WeightedColours& colours, const Partition& partition)
{
    double error = 0;
    for (size_t i = 0; i < colours.colour.size(); ++i) {
        const auto c = static_cast<size_t>(partition.label[i]);
        error += colours.weight[i] * squared_distance(colours.colour[i], partition.centre[c]);
    }
    return error;
}

int nearest_centre(const std::vector<OklabColour>& centres, const OklabColour& colour)
{
    int best = 0;
    double best_distance = squared_distance(colour, centres[0]);
    for (size_t c = 1; c < centres.size(); ++c) {
        const double d = squared_distance(colour, centres[c]);
        if (d < best_distance) {
            best_distance = d;
            best = static_cast<int>(c);
        }
    }
    return best;
}

// Gives every empty cluster the colour with the largest weighted squared distance to its own
// centre, taken from a cluster that keeps at least one other colour.
static bool fill_empty_clusters(const WeightedColours& colours, Partition& partition)
{
    bool filled = false;
    for (int cluster = 0; cluster < partition.count; ++cluster) {
        if (partition.members[static_cast<size_t>(cluster)] > 0) {
            continue;
        }
        int worst = -1;
        double worst_cost = -1;
        for (size_t i = 0; i < colours.colour.size(); ++i) {
            const auto own = static_cast<size_t>(partition.label[i]);
            if (partition.members[own] < 2) {
                continue;
            }
            const double cost = colours.weight[i] * squared_distance(colours.colour[i], partition.centre[own]);
            if (cost > worst_cost) {
                worst_cost = cost;
                worst = static_cast<int>(i);
            }
        }
        if (worst < 0) {
            break; // fewer colours than clusters; callers do not ask for that
        }
        const int old_cluster = partition.label[static_cast<size_t>(worst)];
        partition.label[static_cast<size_t>(worst)] = cluster;
        recompute_cluster(colours, partition, old_cluster);
        recompute_cluster(colours, partition, cluster);
        filled = true;
    }
    return filled;
}

// Labels every colour with its nearest centre, as nearest_centre() would, but skips the
// centres that the triangle inequality rules out: if the centres a and j lie more than
// twice the distance from a colour to a apart, j is farther from the colour than a.
static bool relabel_by_nearest(const WeightedColours& colours, Partition& partition)
{
    const auto count = static_cast<size_t>(partition.count);
    std::vector<double> between(count * count);
    std::vector<double> closest_other(count, std::numeric_limits<double>::infinity());
    for (size_t p = 0; p < count; ++p) {
        for (size_t q = 0; q < count; ++q) {
            const double d = squared_distance(partition.centre[p], partition.centre[q]);
            between[p * count + q] = d;
            if (p != q) {
                closest_other[p] = std::min(closest_other[p], d);
            }
        }
    }
    bool changed = false;
    for (size_t i = 0; i < colours.colour.size(); ++i) {
        const OklabColour& x = colours.colour[i];
        const auto own = static_cast<size_t>(partition.label[i]);
        const double own_distance = squared_distance(x, partition.centre[own]);
        // Rounding of the squared distances is covered by the margin.
        const double reach = 4.0 * own_distance * (1.0 + TRIANGLE_MARGIN);
        if (reach < closest_other[own]) {
            continue;
        }
        size_t best = own;
        double best_distance = own_distance;
        const double* from_own = between.data() + own * count;
        for (size_t c = 0; c < count; ++c) {
            if (c == own || from_own[c] > reach) {
                continue;
            }
            const double d = squared_distance(x, partition.centre[c]);
            if (d < best_distance || (d == best_distance && c < best)) {
                best_distance = d;
                best = c;
            }
        }
        if (best != own) {
            partition.label[i] = static_cast<int>(best);
            changed = true;
        }
    }
    return changed;
}

static void lloyd_iterations(const WeightedColours& colours, Partition& partition)
{
    for (int iteration = 0; iteration < MAX_LLOYD_ITERATIONS; ++iteration) {
        if (!relabel_by_nearest(colours, partition)) {
            return;
        }
        recompute_all(colours, partition);
        fill_empty_clusters(colours, partition);
    }
}

// One colour at a time, the move to another cluster that lowers the error most. Taking a
// colour of weight w out of a cluster of mass M lowers the error by M w / (M - w) d^2,
// adding it to a cluster of mass M raises it by M w / (M + w) d^2, d the distance to the
// centre before the move.
static bool move_pass(const WeightedColours& colours, Partition& partition)
{
    bool moved = false;
    const auto count = static_cast<size_t>(partition.count);
    for (size_t i = 0; i < colours.colour.size(); ++i) {
        const auto own = static_cast<size_t>(partition.label[i]);
        if (partition.members[own] < 2) {
            continue;
        }
        const double w = colours.weight[i];
        const OklabColour x = colours.colour[i];
        const OklabColour* const centre = partition.centre.data();
        const double* const mass = partition.mass.data();
        const double removal = mass[own] * w / (mass[own] - w) * squared_distance(x, centre[own]);
        double best_addition = removal * (1.0 - MOVE_MARGIN);
        size_t target = own;
        for (size_t c = 0; c < count; ++c) {
            const double d = squared_distance(x, centre[c]);
            // addition < best_addition, without a division for the many that fail; the own
            // cluster never passes, its addition would be at least the removal
            if (c != own && mass[c] * w * d < best_addition * (mass[c] + w)) {
                const double addition = mass[c] * w / (mass[c] + w) * d;
                if (addition < best_addition) {
                    best_addition = addition;
                    target = c;
                }
            }
        }
        if (target != own) {
            partition.label[i] = static_cast<int>(target);
            recompute_cluster(colours, partition, static_cast<int>(own));
            recompute_cluster(colours, partition, static_cast<int>(target));
            moved = true;
        }
    }
    return moved;
}

void settle_partition(const WeightedColours& colours, Partition& partition)
{
    recompute_all(colours, partition);
    fill_empty_clusters(colours, partition);
    lloyd_iterations(colours, partition);
    partition.error = partition_error(colours, partition);
}

void refine_partition(const WeightedColours& colours, Partition& partition)
{
    settle_partition(colours, partition);
    for (int pass = 0; pass < MAX_MOVE_PASSES; ++pass) {
        if (!move_pass(colours, partition)) {
            break;
        }
    }
    partition.error = partition_error(colours, partition);
}
