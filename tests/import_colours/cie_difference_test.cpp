// The mapping's own CIEDE2000, made of series so that it is the same everywhere, against
// the maths library and the measuring one of the benchmark.
#include "cie_difference.h"
#include "ciede2000.h"
#include "project_random.h"
#include "sharma_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

TEST(CieDifference, SeriesAgreeWithTheMathsLibrary)
{
    for (double y = -3; y <= 3; y += 0.125) {
        for (double x = -3; x <= 3; x += 0.125) {
            if (x != 0 || y != 0) {
                ASSERT_NEAR(series_atan2(y, x), std::atan2(y, x), 2e-15) << y << " " << x;
            }
        }
    }
    EXPECT_EQ(series_atan2(0, 0), 0.0);
    EXPECT_NEAR(series_atan2(0, -1), std::atan2(0.0, -1.0), 1e-15); // the wrap at pi
    for (double x = -12; x <= 12; x += 0.01) {
        ASSERT_NEAR(series_sin(x), std::sin(x), 2e-15) << x;
        ASSERT_NEAR(series_cos(x), std::cos(x), 2e-15) << x;
    }
    for (double x = -130; x <= 1; x += 0.37)
        ASSERT_NEAR(series_exp(x), std::exp(x), 1e-12 * std::exp(x)) << x;
    // Across the halving points of the mantissa and far from 1 either way.
    for (double x = 1e-9; x < 1e9; x *= 1.0137)
        ASSERT_NEAR(series_log(x), std::log(x), 4e-16 * std::max(1.0, std::fabs(std::log(x)))) << x;
    EXPECT_EQ(series_log(1.0), 0.0);
}

TEST(CieDifference, MatchesThePublishedTestPairs)
{
    for (const auto& p : SHARMA_PAIRS) {
        const CieLabColour x{p.x[0], p.x[1], p.x[2]}, y{p.y[0], p.y[1], p.y[2]};
        EXPECT_NEAR(cie_de2000(x, y), p.expected, 5e-5) << p.x[0] << " " << p.x[1] << " " << p.x[2];
        EXPECT_NEAR(cie_de2000(y, x), p.expected, 5e-5) << "swapped " << p.x[0] << " " << p.x[1] << " " << p.x[2];
    }
}

// A random sRGB colour p and q within `spread` of it in each component.
static void random_pair(ProjectRandom& random, int spread, uint8_t p[3], uint8_t q[3])
{
    for (int c = 0; c < 3; ++c) {
        p[c] = uint8_t(random.below(256));
        q[c] = uint8_t(std::clamp(p[c] + random.between(-spread, spread), 0, 255));
    }
}

TEST(CieDifference, AgreesWithTheBenchmarksMeasureOnSrgbColours)
{
    // Pairs near each other, as a pixel and its palette colour are, and far apart.
    ProjectRandom random(77);
    for (int i = 0; i < 20000; ++i) {
        uint8_t p[3], q[3];
        random_pair(random, i % 2 ? 255 : 12, p, q);
        const CieLabColour x = cielab_of(p[0], p[1], p[2]), y = cielab_of(q[0], q[1], q[2]);
        const CieLab mx = srgb_to_cielab(p[0], p[1], p[2]), my = srgb_to_cielab(q[0], q[1], q[2]);
        ASSERT_NEAR(x.l, mx.l, 1e-10);
        ASSERT_NEAR(x.a, mx.a, 1e-10);
        ASSERT_NEAR(x.b, mx.b, 1e-10);
        ASSERT_NEAR(cie_de2000(x, y), ciede2000(mx, my), 1e-9)
            << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " / " << int(q[0]) << " " << int(q[1]) << " " << int(q[2]);
    }
}

// The floor the mapping skips finalists by: never above the difference itself (else a
// skipped colour could have won), on colours of the sRGB cube near and far apart and on
// CIELAB colours of every chroma up to far outside it, where the rotation term is at its
// largest; and a floor that says something, not zero, where the lightness differs.
TEST(CieDifference, FloorIsNeverAboveTheDifference)
{
    ProjectRandom random(91);
    auto check = [](const CieLabColour& x, const CieLabColour& y) {
        const double floor = cie_de2000_floor(x, y), d = cie_de2000(x, y);
        ASSERT_LE(floor, d) << x.l << " " << x.a << " " << x.b << " / " << y.l << " " << y.a << " " << y.b;
        ASSERT_LE(cie_de2000_floor(y, x), cie_de2000(y, x));
    };
    for (int i = 0; i < 50000; ++i) {
        uint8_t p[3], q[3];
        random_pair(random, i % 2 ? 255 : 6, p, q);
        check(cielab_of(p[0], p[1], p[2]), cielab_of(q[0], q[1], q[2]));
        const double chroma = random.between(0, 400), hue = random.between(0, 359) * (3.14159265358979 / 180);
        const CieLabColour x{double(random.between(0, 100)), chroma * std::cos(hue), chroma * std::sin(hue)};
        const CieLabColour y{x.l + random.between(-3, 3), x.a + random.between(-20, 20), x.b + random.between(-20, 20)};
        check(x, y);
        check(x, CieLabColour{x.l, -x.a, -x.b}); // opposite hues, the formula's branch points
    }
    const CieLabColour grey{50, 0, 0}, lighter{60, 0, 0};
    EXPECT_GT(cie_de2000_floor(grey, lighter), 0.99 * cie_de2000(grey, lighter));
}
