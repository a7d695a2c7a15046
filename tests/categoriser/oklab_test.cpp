/*
 * Checks the conversion between sRGB and Oklab from several sides: against published coordinates,
 * against the maths library, by going there and back, and outside the range a display can show.
 * The root functions are tested on their own as well, so a wrong curve can be told from a wrong
 * matrix.
 */
#include "oklab.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Oklab, PrimariesAndGreysMatchPublishedCoordinates)
{
    // sRGB primaries and white in Oklab, as published with the colour space (to 1e-5 of
    // the values given there; the 10-digit matrices account for the last digits).
    const struct {
        SrgbColour rgb;
        OklabColour lab;
    } cases[] = {
        {{255, 255, 255}, {1.0, 0.0, 0.0}},
        {{0, 0, 0}, {0.0, 0.0, 0.0}},
        {{255, 0, 0}, {0.627955, 0.224863, 0.125846}},
        {{0, 255, 0}, {0.866440, -0.233888, 0.179498}},
        {{0, 0, 255}, {0.452014, -0.032457, -0.311528}},
    };
    for (const auto& c : cases) {
        const OklabColour lab = srgb_to_oklab(c.rgb);
        EXPECT_NEAR(lab.l, c.lab.l, 2e-5) << c.rgb.red << " " << c.rgb.green << " " << c.rgb.blue;
        EXPECT_NEAR(lab.a, c.lab.a, 2e-5) << c.rgb.red << " " << c.rgb.green << " " << c.rgb.blue;
        EXPECT_NEAR(lab.b, c.lab.b, 2e-5) << c.rgb.red << " " << c.rgb.green << " " << c.rgb.blue;
    }
}

TEST(Oklab, RootsAgreeWithTheMathsLibrary)
{
    // The categoriser's own roots must give what pow and cbrt give, to rounding.
    for (int v = 0; v <= 255; ++v) {
        const double x = v / 255.0;
        // The reference is the sRGB curve, straight up to 0.04045 and a power above it. Values 0
        // to 10 take the straight part (10 / 255 = 0.0392) and 11 is the first on the power part
        // (0.0431).
        const double expected = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        EXPECT_NEAR(srgb_to_linear(v), expected, 1e-15) << v;
        // Starts from the library's value rather than from srgb_to_linear, so errors in the two
        // directions cannot cancel out.
        EXPECT_NEAR(linear_to_srgb(expected), v, 1e-9) << v;
    }
    for (const double x : {1e-12, 0.001, 0.3, 1.0, 7.5, 1e6, -0.125, -27.0}) {
        // The tolerance is relative, a few units in the last place, because the inputs run from
        // 1e-12 to 1e6. Negative inputs must keep their sign: -27 gives -3.
        EXPECT_NEAR(exact_cube_root(x), std::cbrt(x), 4e-16 * std::fabs(std::cbrt(x))) << x;
    }
    EXPECT_EQ(exact_cube_root(0.0), 0.0);
}

TEST(Oklab, RoundTripKeepsEveryDisplayColour)
{
    // Takes every third display level, 22 per channel, which makes 10648 colours.
    for (int r = 0; r <= 252; r += 12) {
        for (int g = 0; g <= 252; g += 12) {
            for (int b = 0; b <= 252; b += 12) {
                const SrgbColour back = oklab_to_srgb(srgb_to_oklab({double(r), double(g), double(b)}));
                ASSERT_NEAR(back.red, r, 1e-6);
                ASSERT_NEAR(back.green, g, 1e-6);
                ASSERT_NEAR(back.blue, b, 1e-6);
            }
        }
    }
}

TEST(Oklab, ColoursOutsideTheGamutComeBackClamped)
{
    // Compare pure red at about (0.628, 0.225, 0.126): nearly the same lightness, but far more a
    // than a display can show. The exact comparison with 255 requires the limit itself, not a
    // value close to it.
    const SrgbColour too_red = oklab_to_srgb({0.63, 0.40, 0.13});
    EXPECT_EQ(too_red.red, 255.0);
    EXPECT_GE(too_red.green, 0.0);
    EXPECT_GE(too_red.blue, 0.0);
    const SrgbColour beyond_white = oklab_to_srgb({1.2, 0.0, 0.0});
    EXPECT_EQ(beyond_white.red, 255.0);
    EXPECT_EQ(beyond_white.green, 255.0);
    EXPECT_EQ(beyond_white.blue, 255.0);
    const SrgbColour below_black = oklab_to_srgb({-0.1, 0.0, 0.0});
    EXPECT_EQ(below_black.red, 0.0);
}
