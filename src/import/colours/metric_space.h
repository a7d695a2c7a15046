// The space the colours are chosen and matched in: Oklab with its lightness axis at half
// scale (the same as doubling a and b), whose distances follow the CIEDE2000 judgement of
// scans much more closely than plain Oklab's: the plain metric spends palette entries on
// lightness steps the eye barely tells apart, and lets chroma drift near the greys.
#pragma once

#include "oklab.h"

constexpr double METRIC_LIGHTNESS_SCALE = 0.5;

inline OklabColour to_metric(const SrgbColour& colour)
{
    const OklabColour lab = srgb_to_oklab(colour);
    return {lab.l * METRIC_LIGHTNESS_SCALE, lab.a, lab.b};
}

inline SrgbColour from_metric(const OklabColour& colour)
{
    return oklab_to_srgb({colour.l / METRIC_LIGHTNESS_SCALE, colour.a, colour.b});
}
