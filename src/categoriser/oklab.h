// Conversions between 8-bit sRGB components and the Oklab colour space, in which the
// Euclidean distance follows the perceived difference between two colours.
//
// Only +, -, *, / and sqrt are used (all correctly rounded by IEEE 754), with cube and
// fifth roots found by Newton's method, so that the results do not depend on the maths
// library of the machine: the categoriser's output has to be byte-identical everywhere.
#pragma once

#include <cstdint>

struct OklabColour {
    double l = 0; // lightness, 0 for black and 1 for white
    double a = 0; // green (negative) to red (positive)
    double b = 0; // blue (negative) to yellow (positive)
};

struct SrgbColour {
    double red = 0; // 0..255 scale, not necessarily integral
    double green = 0;
    double blue = 0;
};

// Real cube root, also of negative numbers.
double exact_cube_root(double x);

// The sRGB component value 0..255 (clamped) as linear light 0..1.
double srgb_to_linear(double component);
// The same of a whole byte, from a table of those values: the same bits, no roots.
double srgb_byte_to_linear(uint8_t component);
// Linear light (clamped to 0..1) back to the 0..255 scale.
double linear_to_srgb(double linear);

OklabColour srgb_to_oklab(const SrgbColour& colour);
// Linear light, each component 0..1 (not clamped), to Oklab: light mixes linearly, so a
// mixture of two colours is computed here and then looked at in Oklab.
OklabColour linear_to_oklab(double red, double green, double blue);
// Colours outside the sRGB gamut come back with each component clamped to 0..255.
SrgbColour oklab_to_srgb(const OklabColour& colour);

inline double squared_distance(const OklabColour& p, const OklabColour& q)
{
    const double dl = p.l - q.l;
    const double da = p.a - q.a;
    const double db = p.b - q.b;
    return dl * dl + da * da + db * db;
}
