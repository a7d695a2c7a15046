#pragma once
// Colour register values: 6 bits per component, packed as 0x00BBGGRR.
#include <cstdint>

struct Rgb666 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    constexpr uint32_t packed() const
    {
        return static_cast<uint32_t>(r & 0x3F) | static_cast<uint32_t>(g & 0x3F) << 8 |
               static_cast<uint32_t>(b & 0x3F) << 16;
    }
    static constexpr Rgb666 unpack(uint32_t value)
    {
        return {static_cast<uint8_t>(value & 0x3F), static_cast<uint8_t>(value >> 8 & 0x3F),
                static_cast<uint8_t>(value >> 16 & 0x3F)};
    }
};

// A 6-bit DAC level widened to 8 bits: the top bits are repeated into the
// bottom so that 63 becomes 255 and 0 stays 0.
constexpr uint8_t widen_6_to_8(uint8_t level)
{
    return static_cast<uint8_t>((level & 0x3F) << 2 | (level & 0x3F) >> 4);
}
