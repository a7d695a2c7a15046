// The space pixels are matched and dithered in: Oklab with its lightness axis at 0.4
// of its scale (as if a and b were stretched 2.5 times), whose distances follow the
// CIEDE2000 judgement of scans much more closely than plain Oklab's: the plain metric
// spends palette entries on lightness steps the eye barely tells apart, and lets chroma
// drift near the greys. Measured on the quality benchmark's scans: plain Oklab costs
// 10 to 30 % more mean CIEDE2000; 0.35 to 0.5 are all near the best. The palette itself
// is chosen in a space closer still to CIEDE2000 (choice_space.h); matching in that one
// too gave means within 0.1 % of these, and this one is quicker to reach
// for each of a scan's millions of colours and even enough for the error diffusion.
#pragma once

#include "oklab.h"

constexpr double METRIC_LIGHTNESS_SCALE = 0.4;

inline OklabColour to_metric(const SrgbColour& colour)
{
    const OklabColour lab = srgb_to_oklab(colour);
    return {lab.l * METRIC_LIGHTNESS_SCALE, lab.a, lab.b};
}

// The same of whole bytes, their light taken from the table.
inline OklabColour to_metric(uint8_t red, uint8_t green, uint8_t blue)
{
    const OklabColour lab =
        linear_to_oklab(srgb_byte_to_linear(red), srgb_byte_to_linear(green), srgb_byte_to_linear(blue));
    return {lab.l * METRIC_LIGHTNESS_SCALE, lab.a, lab.b};
}

inline SrgbColour from_metric(const OklabColour& colour)
{
    return oklab_to_srgb({colour.l / METRIC_LIGHTNESS_SCALE, colour.a, colour.b});
}
