/*
 * Pins the random generator to known sequences, so that a seed keeps giving the same numbers, and
 * checks the range and spread of its helpers. The fixed seeds make each run draw the same values,
 * so the statistical checks cannot fail by chance.
 */
#include "project_random.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ProjectRandom, MatchesReferenceSequences)
{
    // splitmix64 from state 0, as published with the algorithm.
    uint64_t state = 0;
    EXPECT_EQ(splitmix64_next(state), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(splitmix64_next(state), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(splitmix64_next(state), 0x06C45D188009454FULL);

    // xoshiro256** from the state {1, 2, 3, 4}, stepped through by hand.
    ProjectRandom random(0);
    // Overwrites the seeded state. The first output is 2 * 5 = 10, rotated left by 7 to 1280,
    // times 9 = 11520; the step then turns the second word into 0, hence the 0 that follows.
    random.state = {1, 2, 3, 4};
    EXPECT_EQ(random.next(), 11520u);
    EXPECT_EQ(random.next(), 0u);
    EXPECT_EQ(random.next(), 1509978240u);
}

TEST(ProjectRandom, HelpersStayInRangeAndSpreadEvenly)
{
    ProjectRandom random(2024);
    std::vector<int> buckets(6, 0);
    constexpr int DRAWS = 60000;
    for (int i = 0; i < DRAWS; ++i) {
        const uint32_t value = random.below(6);
        ASSERT_LT(value, 6u);
        ++buckets[value];
    }
    for (const int count : buckets) {
        // Each bucket should hold about 10000 draws, give or take 1000.
        EXPECT_NEAR(count, DRAWS / 6, DRAWS / 60);
    }
    int lows = 0;
    int highs = 0;
    for (int i = 0; i < 10000; ++i) {
        const double u = random.unit();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        const int b = random.between(-3, 3);
        ASSERT_GE(b, -3);
        ASSERT_LE(b, 3);
        lows += b == -3;
        highs += b == 3;
        EXPECT_EQ(random.below(1), 0u);
    }
    // Both ends of between must turn up, as its range is inclusive.
    EXPECT_GT(lows, 0);
    EXPECT_GT(highs, 0);
    EXPECT_EQ(random.below(0), 0u);
    EXPECT_EQ(random.between(5, 5), 5);

    ProjectRandom a(77);
    ProjectRandom b(77);
    ProjectRandom c(78);
    const uint64_t first = a.next();
    EXPECT_EQ(first, b.next());
    EXPECT_NE(first, c.next());
}
