/*
 * Tests the search for the partition of weighted colours with the smallest error, and the steps it
 * can be built from: starts, refinement and the merging of close clusters. Where the sets are
 * small enough, the result is held against a brute-force optimum; elsewhere the tests check
 * properties such as no empty cluster, labels that agree with the nearest centre, and equal
 * results for equal seeds. The colours are either drawn from a seeded generator or placed by hand
 * on the lightness axis.
 */
#include "brute_force.h"
#include "grey_partition.h"
#include "partition.h"
#include "partition_search.h"
#include "partition_starts.h"
#include "project_random.h"

#include <gtest/gtest.h>

// Random display colours with heavy-tailed weights.
static WeightedColours random_colours(uint64_t seed, size_t n, bool grey)
{
    ProjectRandom random(seed);
    WeightedColours colours;
    for (size_t i = 0; i < n; ++i) {
        const double r = random.between(0, 63) * 4;
        // A grey set draws one number for the three channels where a coloured one draws three, so
        // the same seed gives unrelated sets for the two kinds.
        const double g = grey ? r : random.between(0, 63) * 4;
        const double b = grey ? r : random.between(0, 63) * 4;
        colours.colour.push_back(srgb_to_oklab({r, g, b}));
        const uint32_t tail = random.below(100);
        // Adding 1 keeps each weight above zero; squaring makes a few colours dominate, as a tail
        // of 3 gives 10 and a tail of 50 gives 2501.
        colours.weight.push_back(static_cast<double>(1 + tail * tail));
    }
    return colours;
}

// With a and b at 0, the distance between two colours is just the difference of their lightness,
// so expected results can be worked out by hand.
static WeightedColours on_lightness_axis(std::initializer_list<std::pair<double, double>> lightness_and_weight)
{
    WeightedColours colours;
    for (const auto& [l, w] : lightness_and_weight) {
        colours.colour.push_back({l, 0.0, 0.0});
        colours.weight.push_back(w);
    }
    return colours;
}

TEST(PartitionSearch, FindsTheBruteForceOptimumOnSmallColourSets)
{
    const struct {
        uint64_t seed;
        size_t colours;
        int count;
    } cases[] = {
        {1, 7, 2}, {2, 8, 3}, {3, 9, 3}, {4, 9, 4}, {5, 10, 4}, {6, 10, 5}, {7, 8, 6},
    };
    for (const auto& c : cases) {
        const WeightedColours colours = random_colours(c.seed, c.colours, false);
        const double optimum = brute_force_optimum(colours, c.count);
        const Partition found = search_partitions(colours, c.count, false, SearchEffort{}).best;
        EXPECT_EQ(found.count, c.count);
        // The tolerance scales with the optimum, so it allows for rounding but not for a partition
        // that is merely close to the best.
        EXPECT_NEAR(found.error, optimum, 1e-12 * optimum) << "seed " << c.seed << ", k " << c.count;
    }
}

TEST(GreyPartition, MatchesTheBruteForceOptimum)
{
    for (const uint64_t seed : {11u, 12u, 13u}) {
        const WeightedColours colours = random_colours(seed, 10, true);
        for (int count = 2; count <= 5; ++count) {
            const double optimum = brute_force_optimum(colours, count);
            EXPECT_NEAR(grey_optimum(colours, count).error, optimum, 1e-12 * optimum)
                << "seed " << seed << ", k " << count;
            // The same optimum must be reached by the general search with its third argument true,
            // not only by calling grey_optimum directly.
            EXPECT_NEAR(search_partitions(colours, count, true, SearchEffort{}).best.error, optimum, 1e-12 * optimum);
        }
    }
}

TEST(RefinePartition, NeverRaisesTheErrorFillsEmptyClustersAndEndsAtNearestCentres)
{
    for (const uint64_t seed : {21u, 22u, 23u}) {
        const WeightedColours colours = random_colours(seed, 60, false);
        // A poor start: everything in cluster 0 but two colours, cluster 3 empty.
        std::vector<int> labels(colours.colour.size(), 0);
        labels[5] = 1;
        labels[6] = 2;
        // Of the 60 colours, 58 are in cluster 0 and one each in clusters 1 and 2, while the count
        // of 4 leaves cluster 3 without a member.
        Partition partition = partition_from_labels(colours, labels, 4);
        const double start_error = partition.error;
        refine_partition(colours, partition);
        EXPECT_LT(partition.error, start_error);
        // Recomputes the error from the finished partition, so a stored value that drifted from
        // the labels and centres would show.
        EXPECT_NEAR(partition.error, partition_error(colours, partition), 1e-12);
        for (const int members : partition.members) {
            EXPECT_GE(members, 1);
        }
        for (size_t i = 0; i < colours.colour.size(); ++i) {
            // Refinement may stop only when no colour has a nearer centre than its own.
            EXPECT_EQ(partition.label[i], nearest_centre(partition.centre, colours.colour[i])) << i;
        }
    }
}

TEST(PartitionStarts, PrincipalSplitSeparatesWellApartGroups)
{
    // Three tight groups along the lightness axis; k = 3 must find them exactly.
    const WeightedColours colours = on_lightness_axis(
        {{0.10, 5}, {0.11, 1}, {0.12, 2}, {0.50, 7}, {0.51, 1}, {0.90, 1}, {0.91, 3}, {0.92, 1}});
    const Partition split = principal_split_start(colours, 3);
    ASSERT_EQ(split.count, 3);
    // Labels are compared with each other and not with fixed numbers, since the order in which
    // clusters are numbered does not matter here. The colours at 0 to 2, 3 to 4 and 5 to 7 form
    // the groups; the error check at the end covers the pairs not compared.
    EXPECT_EQ(split.label[0], split.label[2]);
    EXPECT_EQ(split.label[3], split.label[4]);
    EXPECT_EQ(split.label[5], split.label[7]);
    EXPECT_NE(split.label[0], split.label[3]);
    EXPECT_NE(split.label[3], split.label[5]);
    EXPECT_NEAR(split.error, brute_force_optimum(colours, 3), 1e-15);
}

TEST(PartitionStarts, SeededStartsAreReproducibleAndUseEveryCluster)
{
    const WeightedColours colours = random_colours(31, 80, false);
    const ColourDistances distances = colour_distances(colours);
    // Two generators with one seed must stay in step over all five rounds. That also requires each
    // start to draw the same amount of numbers from both.
    ProjectRandom first(99);
    ProjectRandom second(99);
    for (int round = 0; round < 5; ++round) {
        const Partition a = seeded_start(colours, distances, 12, first);
        const Partition b = seeded_start(colours, distances, 12, second);
        EXPECT_EQ(a.label, b.label);
        ASSERT_EQ(a.count, 12);
        for (const int members : a.members) {
            EXPECT_GE(members, 1);
        }
    }
}

TEST(MergeCloseClusters, MergesTheCheapestPairByWardCostUntilCentresAreApart)
{
    const struct {
        const char* what;
        WeightedColours colours;
        double distance;
        std::vector<int> expected;
    } cases[] = {
        // A-B is the nearest pair, but B-C is cheaper to merge (C is light); after that A
        // lies close to the merged centre as well. Merging the nearest pair first would
        // stop with C on its own.
        {"ward order", on_lightness_axis({{0.5000, 100}, {0.5100, 100}, {0.5215, 1}}), 0.0125, {0, 0, 0}},
        // Equal costs (the values are exact in binary): the first pair goes first, and then
        // C is 0.0234 from the merged centre, so it stays.
        {"tie and stop", on_lightness_axis({{0.5, 1}, {0.515625, 1}, {0.53125, 1}}), 0.02, {0, 0, 1}},
        {"nothing close", on_lightness_axis({{0.2, 1}, {0.3, 1}, {0.4, 1}}), 0.02, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        std::vector<int> own(c.colours.colour.size());
        for (size_t i = 0; i < own.size(); ++i) {
            // Each colour starts as a cluster of its own, so the merging alone decides the
            // outcome.
            own[i] = static_cast<int>(i);
        }
        const Partition start = partition_from_labels(c.colours, own, static_cast<int>(own.size()));
        const Partition merged = merge_close_clusters(c.colours, start, c.distance);
        // Exact labels are expected, so clusters must be numbered without gaps after a merge: in
        // the tie case the third colour goes from 2 to 1.
        EXPECT_EQ(merged.label, c.expected) << c.what;
        EXPECT_TRUE(centres_separated(merged, c.distance)) << c.what;
    }
}
