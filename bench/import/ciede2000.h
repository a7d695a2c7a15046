// The CIEDE2000 colour difference (CIE 142-2001) between 8-bit sRGB colours, through
// CIELAB under D65. Only for measuring: it uses the maths library freely.
#pragma once

#include <cstdint>

struct CieLab {
    double l = 0, a = 0, b = 0;
};

CieLab srgb_to_cielab(uint8_t red, uint8_t green, uint8_t blue);

// kL = kC = kH = 1.
double ciede2000(const CieLab& x, const CieLab& y);
