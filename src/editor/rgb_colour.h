#pragma once
// One colour as the editor and its files hold it, and its two ways into the
// hardware: a palette byte of the image file and a 6-bit colour register.
#include <cmath>
#include <cstdint>

struct RgbColour {
    float r = 0;  // 0..255 scale of 8-bit device components; fractions allowed
    float g = 0;
    float b = 0;
};

// The component truncated toward zero, its low 8 bits taken (two's
// complement, so -4 gives 252 and 260 gives 4). Values no integer can hold
// (NaN, infinities) give 0 instead of undefined behaviour.
inline uint8_t palette_byte(float component)
{
    if (!std::isfinite(component))
        return 0;
    // fmod of a whole number by 256 is exact, whatever its size.
    double low = std::fmod(std::trunc(static_cast<double>(component)), 256.0);
    if (low < 0)
        low += 256.0;
    return static_cast<uint8_t>(low);
}

// 6-bit colour register value 0x00BBGGRR: each palette byte shifted right
// by 2.
inline uint32_t register_value(const RgbColour& colour)
{
    return static_cast<uint32_t>(palette_byte(colour.r) >> 2) |
           static_cast<uint32_t>(palette_byte(colour.g) >> 2) << 8 |
           static_cast<uint32_t>(palette_byte(colour.b) >> 2) << 16;
}
