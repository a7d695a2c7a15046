/*
 * Holds ciede2000 to reference pairs in both argument orders, since the difference has to be
 * symmetric, and srgb_to_cielab to fixed values for white, black, red and a grey. Each converted
 * colour is then measured against itself.
 */
#include "ciede2000.h"
#include "sharma_pairs.h"

#include <gtest/gtest.h>

TEST(Ciede2000, MatchesThePublishedTestPairs)
{
    for (const auto& p : SHARMA_PAIRS) {
        // The tolerance is half a unit in the fourth decimal, so a result has to round to the
        // expected figure.
        EXPECT_NEAR(ciede2000({p.x[0], p.x[1], p.x[2]}, {p.y[0], p.y[1], p.y[2]}), p.expected, 5e-5) << p.x[0] << " " << p.x[1] << " " << p.x[2];
        EXPECT_NEAR(ciede2000({p.y[0], p.y[1], p.y[2]}, {p.x[0], p.x[1], p.x[2]}), p.expected, 5e-5) << "swapped " << p.x[0];
    }
}

TEST(Ciede2000, SrgbWhiteBlackAndRedLandOnTheirCielabValues)
{
    const struct {
        uint8_t r, g, b;
        CieLab lab;
    } cases[] = {
        {255, 255, 255, {100, 0, 0}},
        {0, 0, 0, {0, 0, 0}},
        {255, 0, 0, {53.2408, 80.0925, 67.2032}},
        {128, 128, 128, {53.5850, 0, 0}},
    };
    for (const auto& c : cases) {
        const CieLab lab = srgb_to_cielab(c.r, c.g, c.b);
        EXPECT_NEAR(lab.l, c.lab.l, 0.01) << int(c.r) << " " << int(c.g) << " " << int(c.b);
        EXPECT_NEAR(lab.a, c.lab.a, 0.02) << int(c.r) << " " << int(c.g) << " " << int(c.b);
        EXPECT_NEAR(lab.b, c.lab.b, 0.02) << int(c.r) << " " << int(c.g) << " " << int(c.b);
        // Exact zero, not merely near it: equal inputs may leave no rounding residue.
        EXPECT_EQ(ciede2000(lab, lab), 0.0);
    }
}
