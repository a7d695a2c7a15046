/*
 * Builds starting partitions of weighted colours in two ways, one by repeated cutting and one by
 * random seeding. The cutting path measures each cluster's weighted error, projects the worst
 * cluster's colours on their main axis, sorts them and tries each cut between neighbours. The
 * seeding path turns chances into running sums, draws candidates from them and keeps the one that
 * lowers the weighted error most. Both paths end in integer labels that partition_from_labels
 * turns into a Partition. The distance table given to the seeding must come from the same colours
 * in the same order, because its rows are addressed by colour index.
 */
#include "partition_starts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

// A fixed step count with no convergence test, so the loop's length is bounded even when two axes
// have nearly equal spread.
constexpr int POWER_ITERATIONS = 64;

static std::array<double, 3> as_vector(const OklabColour& c) { return {c.l, c.a, c.b}; }

// Unit vector along the largest principal axis of the weighted colours `members`.
static std::array<double, 3> principal_axis(const WeightedColours& colours, const std::vector<size_t>& members)
{
    double mass = 0;
    std::array<double, 3> mean{};
    for (const size_t i : members) {
        const std::array<double, 3> x = as_vector(colours.colour[i]);
        mass += colours.weight[i];
        for (size_t d = 0; d < 3; ++d) {
            mean[d] += colours.weight[i] * x[d];
        }
    }
    // The members' total weight must be positive for this division.
    for (double& m : mean) {
        m /= mass;
    }
    // Left as a weighted sum, not divided by the mass: scaling the matrix does not change the
    // direction of its axes.
    std::array<std::array<double, 3>, 3> covariance{};
    for (const size_t i : members) {
        const std::array<double, 3> x = as_vector(colours.colour[i]);
        for (size_t r = 0; r < 3; ++r) {
            for (size_t c = 0; c < 3; ++c) {
                covariance[r][c] += colours.weight[i] * (x[r] - mean[r]) * (x[c] - mean[c]);
            }
        }
    }
    // Power iteration from the coordinate axis of the largest spread; normalised by the
    // largest component so that no square root is needed until the end.
    size_t widest = 0;
    for (size_t d = 1; d < 3; ++d) {
        if (covariance[d][d] > covariance[widest][widest]) {
            widest = d;
        }
    }
    // The start has a positive variance unless the matrix is all zero. In that case the first step
    // breaks out and this unit vector is the answer, so the length below is not zero.
    std::array<double, 3> axis{};
    axis[widest] = 1.0;
    for (int step = 0; step < POWER_ITERATIONS; ++step) {
        std::array<double, 3> next{};
        for (size_t r = 0; r < 3; ++r) {
            next[r] = covariance[r][0] * axis[0] + covariance[r][1] * axis[1] + covariance[r][2] * axis[2];
        }
        double largest = 0;
        for (const double v : next) {
            largest = std::max(largest, std::fabs(v));
        }
        if (largest == 0) {
            break; // no spread left along this axis; keep the previous one
        }
        // Example: (4, -2, 1) becomes (1, -0.5, 0.25). Without this scaling the values would
        // shrink or grow with each multiplication.
        for (size_t d = 0; d < 3; ++d) {
            axis[d] = next[d] / largest;
        }
    }
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (double& v : axis) {
        v /= length;
    }
    return axis;
}

// Splits `members` along the principal axis; returns those that go to the new cluster.
static std::vector<size_t> best_cut(const WeightedColours& colours, const std::vector<size_t>& members)
{
    // Needs at least two members; the cut then leaves one or more colours on both sides.
    const std::array<double, 3> axis = principal_axis(colours, members);
    struct Projected {
        double t;
        size_t index;
    };
    std::vector<Projected> order;
    order.reserve(members.size());
    for (const size_t i : members) {
        const std::array<double, 3> x = as_vector(colours.colour[i]);
        order.push_back({x[0] * axis[0] + x[1] * axis[1] + x[2] * axis[2], i});
    }
    // The index breaks ties because std::sort is not stable; equal projections thus get the same
    // order on each run.
    std::sort(order.begin(), order.end(), [](const Projected& p, const Projected& q) {
        return p.t < q.t || (p.t == q.t && p.index < q.index);
    });
    double total_mass = 0;
    std::array<double, 3> total{};
    for (const Projected& p : order) {
        const std::array<double, 3> x = as_vector(colours.colour[p.index]);
        total_mass += colours.weight[p.index];
        for (size_t d = 0; d < 3; ++d) {
            total[d] += colours.weight[p.index] * x[d];
        }
    }
    // The error left after a cut is the total error less M1 M2 / (M1 + M2) times the squared
    // distance of the two means: the best cut maximises that term.
    double left_mass = 0;
    std::array<double, 3> left{};
    size_t best_position = 1;
    // Below any real gain, so that the first cut is accepted even when the colours coincide and
    // its gain is 0.
    double best_gain = -1;
    // Stops before the last colour, which keeps the right side from being empty.
    for (size_t p = 0; p + 1 < order.size(); ++p) {
        const size_t i = order[p].index;
        const std::array<double, 3> x = as_vector(colours.colour[i]);
        left_mass += colours.weight[i];
        for (size_t d = 0; d < 3; ++d) {
            left[d] += colours.weight[i] * x[d];
        }
        // The right side comes from the totals by subtraction, so one pass after the sort rates
        // the cuts.
        const double right_mass = total_mass - left_mass;
        double separation = 0;
        for (size_t d = 0; d < 3; ++d) {
            const double gap = left[d] / left_mass - (total[d] - left[d]) / right_mass;
            separation += gap * gap;
        }
        // Example on one axis: weights 1, 1, 2 at 0, 1, 5. Cutting after the first gives 1*3/4 *
        // (11/3)^2, about 10.08; after the second, 2*2/4 * 4.5^2 = 20.25. best_position becomes 2
        // and just the third colour moves.
        const double gain = left_mass * right_mass / total_mass * separation;
        if (gain > best_gain) {
            best_gain = gain;
            best_position = p + 1;
        }
    }
    std::vector<size_t> moved;
    for (size_t p = best_position; p < order.size(); ++p) {
        moved.push_back(order[p].index);
    }
    return moved;
}

Partition principal_split_start(const WeightedColours& colours, int count)
{
    const size_t n = colours.colour.size();
    Partition partition = partition_from_labels(colours, std::vector<int>(n, 0), 1);
    while (partition.count < count) {
        // Recomputed each round, because a split changes the centres.
        std::vector<double> cluster_error(static_cast<size_t>(partition.count), 0.0);
        for (size_t i = 0; i < n; ++i) {
            const auto c = static_cast<size_t>(partition.label[i]);
            cluster_error[c] += colours.weight[i] * squared_distance(colours.colour[i], partition.centre[c]);
        }
        int widest = -1;
        for (int c = 0; c < partition.count; ++c) {
            const auto at = static_cast<size_t>(c);
            // A single colour cannot be cut. On equal errors the lower cluster number wins, which
            // keeps the choice repeatable.
            if (partition.members[at] >= 2 &&
                (widest < 0 || cluster_error[at] > cluster_error[static_cast<size_t>(widest)])) {
                widest = c;
            }
        }
        if (widest < 0) {
            break; // every cluster holds a single colour
        }
        std::vector<size_t> members;
        for (size_t i = 0; i < n; ++i) {
            if (partition.label[i] == widest) {
                members.push_back(i);
            }
        }
        // The moved colours take the next free number and the rest keep theirs, so labels stay 0
        // to count - 1 without gaps.
        for (const size_t i : best_cut(colours, members)) {
            partition.label[i] = partition.count;
        }
        // The moved-from labels are not read again: the result replaces the whole partition, its
        // count included.
        partition = partition_from_labels(colours, std::move(partition.label), partition.count + 1);
    }
    return partition;
}

// 2 + floor(ln count), counted with plain multiplications so that no maths library decides.
static int draws_per_centre(int count)
{
    // Example: for count 8 the powers 2.718 and 7.389 pass and 20.09 does not, giving 4 draws.
    // Count 1 gives 2.
    int draws = 2;
    for (double power = 2.718281828459045; power <= count; power *= 2.718281828459045) {
        ++draws;
    }
    return draws;
}

// Index i with probability chance[i] / total, from the running sums of `chance`.
static size_t draw_index(const std::vector<double>& running_sum, ProjectRandom& random)
{
    // Example: chances 2, 0, 3 have running sums 2, 2, 5. A target of 1.9 selects index 0 and a
    // target of exactly 2 selects index 2.
    const double target = random.unit() * running_sum.back();
    // The first running sum above the target; a colour of chance 0 adds nothing to the sum
    // and so is never the first above it.
    const auto at = std::upper_bound(running_sum.begin(), running_sum.end(), target);
    if (at == running_sum.end()) {
        // Only when rounding put the target at the very end: the last colour with a chance.
        size_t last = running_sum.size() - 1;
        // A sum equal to its predecessor marks a chance of 0. With sums 2, 5, 5 this steps back
        // from index 2 to 1.
        while (last > 0 && running_sum[last] == running_sum[last - 1]) {
            --last;
        }
        return last;
    }
    return static_cast<size_t>(at - running_sum.begin());
}

// `sums` must already be as long as `chance`; it is overwritten, so callers can reuse one buffer.
static void running_sums(const std::vector<double>& chance, std::vector<double>& sums)
{
    double sum = 0;
    for (size_t i = 0; i < chance.size(); ++i) {
        sum += chance[i];
        sums[i] = sum;
    }
}

ColourDistances colour_distances(const WeightedColours& colours)
{
    ColourDistances distances;
    distances.size = colours.colour.size();
    // Both halves of the symmetric table are stored, so that a row is one contiguous run; 256
    // colours take 65,536 doubles.
    distances.squared.resize(distances.size * distances.size);
    for (size_t i = 0; i < distances.size; ++i) {
        for (size_t j = 0; j < distances.size; ++j) {
            distances.squared[i * distances.size + j] = squared_distance(colours.colour[i], colours.colour[j]);
        }
    }
    return distances;
}

Partition seeded_start(const WeightedColours& colours, const ColourDistances& distances, int count,
                       ProjectRandom& random)
{
    const size_t n = colours.colour.size();
    std::vector<size_t> chosen;
    chosen.reserve(static_cast<size_t>(count));

    std::vector<double> sums(n);
    running_sums(colours.weight, sums);
    // With no centre yet there is no distance to use, so the first draw goes by weight alone.
    chosen.push_back(draw_index(sums, random));
    // Squared distance from each colour to its closest centre so far; with one centre, that is
    // simply its row.
    std::vector<double> nearest(distances.row(chosen[0]), distances.row(chosen[0]) + n);

    const int draws = draws_per_centre(count);
    std::vector<double> chance(n);
    std::vector<double> candidate_nearest(n);
    std::vector<double> best_nearest(n);
    while (static_cast<int>(chosen.size()) < count) {
        for (size_t i = 0; i < n; ++i) {
            // A chosen colour is at distance 0 from itself, so its chance is 0 and it is not drawn
            // again.
            chance[i] = colours.weight[i] * nearest[i];
        }
        running_sums(chance, sums);
        // Duplicates of chosen colours also have chance 0, so this can end with fewer centres than
        // `count`.
        if (sums.back() <= 0) {
            break; // every colour is a centre already
        }
        size_t best_candidate = 0;
        double best_potential = -1;
        for (int draw = 0; draw < draws; ++draw) {
            // The sums stay fixed during a round, so its draws share one distribution and may
            // repeat a candidate. Changing the number of draws shifts the random sequence for
            // later rounds.
            const size_t candidate = draw_index(sums, random);
            const double* to_candidate = distances.row(candidate);
            double potential = 0;
            for (size_t i = 0; i < n; ++i) {
                candidate_nearest[i] = std::min(nearest[i], to_candidate[i]);
                // The total weighted error if this candidate became the next centre.
                potential += colours.weight[i] * candidate_nearest[i];
            }
            if (best_potential < 0 || potential < best_potential) {
                best_potential = potential;
                best_candidate = candidate;
                // Swapping saves a copy; the old contents left in candidate_nearest are fully
                // overwritten by the next draw.
                best_nearest.swap(candidate_nearest);
            }
        }
        chosen.push_back(best_candidate);
        // best_nearest was filled this round, since there are at least two draws and the first is
        // accepted.
        nearest.swap(best_nearest);
    }

    std::vector<OklabColour> centres;
    for (const size_t i : chosen) {
        centres.push_back(colours.colour[i]);
    }
    std::vector<int> label(n);
    for (size_t i = 0; i < n; ++i) {
        // `nearest` holds distances but not which centre they belong to, so the labels are worked
        // out here.
        label[i] = nearest_centre(centres, colours.colour[i]);
    }
    // The cluster count is that of the centres found, which an early stop can leave below `count`.
    return partition_from_labels(colours, std::move(label), static_cast<int>(centres.size()));
}
