// The space the palette is chosen in: one whose straight distances follow CIEDE2000, the
// difference the scans are judged by, as closely as a flat space can. Each of its three
// weightings is undone by a stretch of CIELAB: lightness is measured along the integral
// of 1 / S_L (steps far from mid-grey count less, as S_L grows there); the a axis is
// widened by CIEDE2000's own G of the colour (near the greys by half); chroma is
// compressed as S_C = 1 + 0.045 C compresses it, to ln(1 + 0.045 C) / 0.045, which also
// shortens the hue arcs about as S_H does. Units are a hundredth of CIEDE2000's.
// Measured on the quality benchmark's scans against the matching space's Oklab: 0.3 to
// 1.5 % lower mean error, 1 to 4 % lower 95th percentile, in the same time.
// Only + - * /, square roots and the series of cie_difference.h: the same on every machine.
#pragma once

#include "oklab.h"

// The coordinates are carried in an OklabColour, as l, a, b.
OklabColour to_choice_space(const SrgbColour& colour);
// Back to sRGB, each component clamped to 0..255.
SrgbColour from_choice_space(const OklabColour& colour);
