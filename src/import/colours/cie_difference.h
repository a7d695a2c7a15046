// CIEDE2000, the colour difference the scans' quality is judged by, computed the same to
// the last bit on every machine: the trigonometry and the exponential are series of
// + - * / written out here (to about 1e-15), the roots those of oklab.h, so no maths
// library enters. The mapping uses it to settle between the few palette colours nearest
// a pixel in the matching space.
#pragma once

#include <cstdint>

struct CieLabColour {
    double l = 0, a = 0, b = 0;
};

struct SrgbColour;

// 8-bit sRGB to CIELAB under D65.
CieLabColour cielab_of(uint8_t red, uint8_t green, uint8_t blue);
// The same for components on the 0..255 scale that need not be whole.
CieLabColour cielab_of(const SrgbColour& colour);
// And back, each component clamped to 0..255.
SrgbColour srgb_of(const CieLabColour& colour);

// kL = kC = kH = 1.
double cie_de2000(const CieLabColour& x, const CieLabColour& y);
// A floor under it, never above cie_de2000(x, y) as computed, from the lightness and
// chroma terms alone (a few roots, no trigonometry): a colour whose floor is above the
// best difference found so far cannot win.
double cie_de2000_floor(const CieLabColour& x, const CieLabColour& y);
// Two of its weights, for the space that follows it: G, by which a is widened
// at a (mean) chroma C*ab, and S_L at a (mean) lightness.
double cie_a_widening(double chroma);
double cie_lightness_weight(double lightness);

// The series themselves, for the tests: angles in radians.
double series_atan2(double y, double x); // in (-pi, pi]
double series_sin(double x);
double series_cos(double x);
double series_exp(double x);
double series_log(double x); // x > 0
