// The best partition of weighted colours into a given number of clusters that the
// categoriser can find: exact where an exact answer is cheap, otherwise the lowest error
// over many refined starts.
#pragma once

#include "partition.h"

#include <cstddef>
#include <cstdint>

// How hard a search tries. Both numbers grow with the work asked for and shrink with the
// size of the problem (colours times clusters), within their limits; they depend on the
// input only, never on the clock, so results are reproducible. A start costs about ten and
// a swap about five passes over colours times clusters.
struct SearchEffort {
    double start_work = 0.2e6; // k-means++ starts besides the principal-axis split
    int min_starts = 24;
    int max_starts = 400;
    double swap_work = 4e6; // random swaps tried on the best partition afterwards
    int min_swaps = 50;
    int max_swaps = 300;
    uint64_t seed = 0x5EEDCA7E; // the random numbers come from this seed and the count
};

int seeded_starts(const SearchEffort& effort, size_t colours, int count);
int random_swaps(const SearchEffort& effort, size_t colours, int count);

// The same effort scaled by `share` (at least one start and one swap).
SearchEffort scaled_effort(const SearchEffort& effort, double share);

// Whether every two centres lie at least `distance` apart.
bool centres_separated(const Partition& partition, double distance);

struct SearchResult {
    Partition best;           // the lowest error found
    bool has_separated = false;
    Partition best_separated; // the lowest error among partitions whose centres lie apart
};

// Exact answers: every colour its own cluster when there are no more colours than `count`
// (the result then has as many clusters as colours), one cluster when `count` is 1, and the
// line optimum when `on_grey_line` says that the colours are greys. Otherwise `first_start`
// (if given, with `count` clusters), the principal-axis split and the seeded starts are each
// refined, and the lowest error wins; on a tie the earlier start. Then random swaps: one
// cluster's centre is moved to a colour drawn as k-means++ draws a new centre, the result
// refined, and kept if its error is lower.
//
// Alongside, the best of the partitions whose centres all lie at least `separation` apart
// (when `separation` is above 0 and there is one).
SearchResult search_partitions(const WeightedColours& colours, int count, bool on_grey_line,
                               const SearchEffort& effort, const Partition* first_start = nullptr,
                               double separation = 0);

// Merges clusters whose centres lie closer than `distance` (in Oklab units), always the pair
// whose merge raises the error least (Ward's cost M1 M2 / (M1 + M2) times the squared
// distance of the centres), until no such pair is left. Cluster numbers keep their order.
Partition merge_close_clusters(const WeightedColours& colours, const Partition& partition, double distance);
