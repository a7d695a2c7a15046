/*
 * Looks for a low-error partition by letting candidates compete on their error. A search first
 * tries the caller's start, then an exact answer, which ends it at once; otherwise refined starts
 * follow, and then random swaps that work on the best partition so far. Each candidate passes
 * through the same comparison, which keeps the overall winner and, separately, the best one with
 * well separated centres. Merging close clusters is a step of its own that works on a finished
 * partition and does not refine it again.
 */
#include "partition_search.h"

#include "grey_partition.h"
#include "partition_starts.h"
#include "project_random.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

// Divides the work by colours times clusters and limits the quotient. With start_work 0.2e6, 256
// colours and 16 clusters give 200000 / 4096 = 48 starts; 80 clusters give 9.8, raised to
// min_starts, 24.
static int scaled_count(double work, size_t colours, int count, int least, int most)
{
    const double size = static_cast<double>(colours) * static_cast<double>(count > 0 ? count : 1);
    const double wanted = work / size;
    // The limits are applied while the value is still a double, so a huge or infinite quotient (no
    // colours) never reaches the cast to int.
    if (wanted <= least) {
        return least;
    }
    if (wanted >= most) {
        return most;
    }
    return static_cast<int>(wanted);
}

int seeded_starts(const SearchEffort& effort, size_t colours, int count)
{
    return scaled_count(effort.start_work, colours, count, effort.min_starts, effort.max_starts);
}

int random_swaps(const SearchEffort& effort, size_t colours, int count)
{
    return scaled_count(effort.swap_work, colours, count, effort.min_swaps, effort.max_swaps);
}

SearchEffort scaled_effort(const SearchEffort& effort, double share)
{
    SearchEffort scaled = effort;
    // Truncates, but never below 1: a share of 0.01 turns 24 into 0.24 and then 1. The seed stays
    // as it is.
    const auto scale = [share](int n) { return std::max(1, static_cast<int>(n * share)); };
    scaled.start_work *= share;
    scaled.min_starts = scale(effort.min_starts);
    scaled.max_starts = scale(effort.max_starts);
    scaled.swap_work *= share;
    scaled.min_swaps = scale(effort.min_swaps);
    scaled.max_swaps = scale(effort.max_swaps);
    return scaled;
}

bool centres_separated(const Partition& partition, double distance)
{
    const double limit = distance * distance;
    for (size_t p = 0; p < partition.centre.size(); ++p) {
        for (size_t q = p + 1; q < partition.centre.size(); ++q) {
            // Centres exactly the given distance apart count as separated, and so does a partition
            // with fewer than two centres.
            if (squared_distance(partition.centre[p], partition.centre[q]) < limit) {
                return false;
            }
        }
    }
    return true;
}

// Sets found to false only when no shortcut applies; the caller then has more colours than
// clusters and at least two clusters, as refinement needs.
static Partition exact_partition(const WeightedColours& colours, int count, bool on_grey_line, bool& found)
{
    const size_t n = colours.colour.size();
    found = true;
    if (n <= static_cast<size_t>(count)) {
        std::vector<int> label(n);
        std::iota(label.begin(), label.end(), 0);
        return partition_from_labels(colours, std::move(label), static_cast<int>(n));
    }
    if (count <= 1) {
        return partition_from_labels(colours, std::vector<int>(n, 0), 1);
    }
    if (on_grey_line) {
        return grey_optimum(colours, count);
    }
    found = false;
    return {};
}

SearchResult search_partitions(const WeightedColours& colours, int count, bool on_grey_line,
                               const SearchEffort& effort, const Partition* first_start, double separation)
{
    SearchResult result;
    bool have_best = false;
    const auto compete = [&](Partition candidate) {
        // Must come before the comparison below, which moves the candidate away. The separated
        // winner may have a higher error than the overall one.
        if (separation > 0 && centres_separated(candidate, separation) &&
            (!result.has_separated || candidate.error < result.best_separated.error)) {
            result.best_separated = candidate;
            result.has_separated = true;
        }
        // The strict comparison leaves the earlier candidate in place on a tie, so the order of
        // the calls is part of the result.
        if (!have_best || candidate.error < result.best.error) {
            result.best = std::move(candidate);
            have_best = true;
        }
    };
    const auto refine_and_compete = [&](Partition candidate) {
        refine_partition(colours, candidate);
        compete(std::move(candidate));
    };
    if (first_start != nullptr && first_start->count == count) {
        refine_and_compete(*first_start);
    }

    bool exact = false;
    Partition optimum = exact_partition(colours, count, on_grey_line, exact);
    if (exact) {
        compete(std::move(optimum));
        return result;
    }
    refine_and_compete(principal_split_start(colours, count));
    const size_t n = colours.colour.size();
    const int starts = seeded_starts(effort, n, count);
    const ColourDistances distances = colour_distances(colours);
    // Adding the count gives each number of clusters its own repeatable sequence, whatever was
    // searched before.
    ProjectRandom random(effort.seed + static_cast<uint64_t>(count));
    for (int start = 0; start < starts; ++start) {
        refine_and_compete(seeded_start(colours, distances, count, random));
    }

    // Restarts from scratch soon stop finding better partitions; moving one centre of the
    // best one elsewhere and refining again goes on finding them for much longer.
    const int swaps = random_swaps(effort, n, count);
    // Running totals of each colour's weighted squared distance to its centre, so that a colour is
    // drawn in proportion to its share of the error.
    std::vector<double> running(n);
    for (int swap = 0; swap < swaps; ++swap) {
        const Partition& best = result.best;
        double sum = 0;
        for (size_t i = 0; i < n; ++i) {
            sum += colours.weight[i] * squared_distance(colours.colour[i], best.centre[static_cast<size_t>(best.label[i])]);
            running[i] = sum;
        }
        const auto moved = static_cast<size_t>(random.below(static_cast<uint32_t>(count)));
        const double target = random.unit() * sum;
        // The first total above the target: costs 2, 0, 3 give totals 2, 2, 5, and a target of 2
        // picks the third colour. A colour of cost 0 is never drawn.
        const auto drawn = std::upper_bound(running.begin(), running.end(), target);
        if (sum <= 0 || drawn == running.end()) {
            break; // every colour sits on a centre: nothing left to improve
        }
        std::vector<OklabColour> centres = best.centre;
        const OklabColour& new_centre = colours.colour[static_cast<size_t>(drawn - running.begin())];
        centres[moved] = new_centre;
        // The best partition has every colour at its nearest centre, so only the moved
        // cluster's colours need a full look; the others only compare with the new centre.
        std::vector<int> label = best.label;
        for (size_t i = 0; i < n; ++i) {
            const OklabColour& x = colours.colour[i];
            if (label[i] == static_cast<int>(moved)) {
                label[i] = nearest_centre(centres, x);
            } else if (squared_distance(x, new_centre) < squared_distance(x, centres[static_cast<size_t>(label[i])])) {
                label[i] = static_cast<int>(moved);
            }
        }
        // The swap can leave a cluster without colours; refinement fills it before iterating. This
        // call may also replace result.best, so everything taken from it is copied beforehand.
        refine_and_compete(partition_from_labels(colours, std::move(label), count));
    }
    return result;
}

Partition merge_close_clusters(const WeightedColours& colours, const Partition& partition, double distance)
{
    Partition merged = partition;
    const double limit = distance * distance;
    for (;;) {
        int keep = -1;
        int drop = -1;
        double least_cost = 0;
        for (int p = 0; p < merged.count; ++p) {
            for (int q = p + 1; q < merged.count; ++q) {
                const auto pa = static_cast<size_t>(p);
                const auto qa = static_cast<size_t>(q);
                const double d = squared_distance(merged.centre[pa], merged.centre[qa]);
                // The same boundary as in centres_separated: a pair exactly at the limit stays
                // apart.
                if (d >= limit) {
                    continue;
                }
                const double cost = merged.mass[pa] * merged.mass[qa] / (merged.mass[pa] + merged.mass[qa]) * d;
                if (keep < 0 || cost < least_cost) {
                    least_cost = cost;
                    keep = p;
                    drop = q;
                }
            }
        }
        if (keep < 0) {
            return merged;
        }
        // As keep is below drop, closing the gap never shifts keep. Merging 1 and 3 of five
        // clusters turns label 3 into 1 and 4 into 3.
        for (int& label : merged.label) {
            if (label == drop) {
                label = keep;
            } else if (label > drop) {
                --label;
            }
        }
        // The merged centre lies elsewhere, which can bring other pairs under the limit or take
        // them out of it, so all pairs are examined again. Each round removes one cluster, so the
        // loop ends.
        merged = partition_from_labels(colours, std::move(merged.label), merged.count - 1);
    }
}
